// Reads a JAM message base the way JAM-001 lays it out, independently of
// every reader and writer of the project, and says what breaks the rules.
// Tests use it to judge a base that something wrote: after a save, after a
// fault in the middle of one, after a tosser added to it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace korvina::fixtures {

struct CheckedJamMessage {
    uint32_t number = 0;
    uint32_t headerOffset = 0;
    uint32_t attribute = 0;
    uint32_t replyTo = 0, reply1st = 0, replyNext = 0;
    uint32_t dateWritten = 0, dateProcessed = 0;
    uint32_t msgidCrc = 0, replyCrc = 0;
    uint32_t indexCrc = 0;  // ToCRC of its index record
    bool indexed = false;   // an index record points at this header
    // Subfields in file order: id and data.
    std::vector<std::pair<uint16_t, std::string>> subfields;
    std::string text;  // TxtLen bytes at TxtOffset of the text file

    // The data of the first subfield `id`, "" when there is none.
    std::string Field(uint16_t id) const;
    std::vector<std::string> Fields(uint16_t id) const;
    bool Deleted() const { return attribute & 0x80000000u; }
};

struct CheckedJamBase {
    uint32_t baseMessageNumber = 0;
    uint32_t activeMessages = 0;
    uint32_t modCounter = 0;
    std::vector<CheckedJamMessage> messages;  // in header file order
    // Every rule the files break, in words; empty for a sound base.
    std::vector<std::string> problems;

    const CheckedJamMessage* Number(uint32_t number) const;
};

// JAM-001's CRC-32 of a text, ASCII letters lower-cased first (the bitwise
// NOT of the common CRC-32).
uint32_t JamCrc32(const std::string& text);

// Reads `base` + ".jhr", ".jdt", ".jdx". With `standardCrcs`, ToCRC, MSGIDcrc
// and REPLYcrc of every header must be JAM-001's (a tosser that computes
// them its own way fails that; pass false for its bases).
CheckedJamBase CheckJamBase(const std::string& base, bool standardCrcs = true);

}  // namespace korvina::fixtures
