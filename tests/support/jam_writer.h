// Writes JAM message bases for tests, benchmarks, fuzz seeds and the sample
// tree, from a short description of their messages.
//
// What comes out looks like what a real tosser leaves on disk: base message
// number 1, message numbers counting up from 1, text lines ended by CR
// alone, an empty body stored as one NUL byte, a text made only of kludges
// stored at offset 0 with length 0, and SEEN-BY and PATH lines as subfields
// 2001 and 2002. Every field can be overridden, and the built bytes can be
// cut, flipped or stretched before they are written, to make damaged bases.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvina/plugin.h"

namespace korvina::fixtures {

// Subfield ids of the JAM header file.
enum JamSubfieldId : uint16_t {
    kJamOriginAddress = 0,
    kJamDestAddress = 1,
    kJamSenderName = 2,
    kJamReceiverName = 3,
    kJamMsgId = 4,
    kJamReplyId = 5,
    kJamSubject = 6,
    kJamPid = 7,
    kJamKludge = 2000,
    kJamSeenBy = 2001,
    kJamPath = 2002,
    kJamTimeZone = 2004,
};

struct JamSubfieldLayout {
    uint16_t id = 0;
    std::string data;
    // Written as the subfield's data length instead of data.size().
    std::optional<uint32_t> lengthOverride;
};

struct JamMessageLayout {
    std::vector<JamSubfieldLayout> subfields;
    // The body as stored in the text file. Lines should end with "\r".
    std::string text;
    // How an empty text is stored: true writes one NUL byte (as tossers do
    // for an empty body), false writes nothing with offset 0 and length 0
    // (as they do for a message made only of kludges).
    bool emptyAsNul = true;
    uint32_t attribute = 0;  // 0x80000000 marks a deleted message
    // Overrides of the stored fixed-part fields.
    std::optional<uint32_t> messageNumber;
    std::optional<uint32_t> subfieldLength;
    std::optional<uint32_t> textOffset;
    std::optional<uint32_t> textLength;
};

// One user's last-read record, made by the JAM rules: UserCRC and UserID
// both the JAM CRC of the lower-cased name, then the last and the highest
// message number read.
struct JamLastReadLayout {
    std::string user;
    uint32_t lastRead = 0;
    uint32_t highRead = 0;
};

struct JamBaseLayout {
    uint32_t baseMessageNumber = 1;
    std::vector<JamMessageLayout> messages;
    // The last-read record's "last read" and "highest read" value for the
    // user "Sysop"; nullopt (and no lastReads) writes an empty (0-byte) .jlr
    // file, as tossers leave it before anyone has read.
    std::optional<uint32_t> lastRead;
    // Records written after that one, in order.
    std::vector<JamLastReadLayout> lastReads;
};

// The CRC-32 that JAM stores for names and MSGIDs: over the text with ASCII
// letters lower-cased, from 0xFFFFFFFF, without the final inversion. Worked
// bit by bit here, apart from the reader's own table.
uint32_t JamCrc(std::string_view text);

// The 16 bytes of a last-read record.
std::vector<uint8_t> JamLastReadRecord(const JamLastReadLayout& record);

// A message as a tosser stores an echomail message: sender, receiver and
// subject subfields, a MSGID, the given extra kludges (each a whole line
// without the 0x01 and CR, stored as subfield 2000), one SEEN-BY and one PATH.
JamMessageLayout JamEchoMessage(std::string_view from, std::string_view to,
                                std::string_view subject, std::string_view body,
                                std::string_view msgid = {},
                                const std::vector<std::string>& kludges = {});

// The area record the host hands a base plug-in for the base at `path`
// (its file name without extension), every other byte zero.
EchoInfo JamEcho(const std::string& name, const std::string& path);

// The bytes of the four files of a base.
struct JamFiles {
    std::vector<uint8_t> jhr;  // header file
    std::vector<uint8_t> jdt;  // text file
    std::vector<uint8_t> jdx;  // index file
    std::vector<uint8_t> jlr;  // last-read file
    // Offset in jhr of each message's 76-byte fixed part, in message order.
    std::vector<size_t> headerOffsets;
};

JamFiles BuildJamBase(const JamBaseLayout& layout);

// Writes basePath + ".jhr", ".jdt", ".jdx" and ".jlr". Returns false when a
// file could not be written.
bool WriteJamFiles(const std::string& basePath, const JamFiles& files);
bool WriteJamBase(const std::string& basePath, const JamBaseLayout& layout);

// Offsets inside a message's fixed part, for patching built bytes.
inline constexpr size_t kJamFixedHeaderSize = 1024;
inline constexpr size_t kJamMessageHeaderSize = 76;
inline constexpr size_t kJamSubfieldLengthOffset = 8;
inline constexpr size_t kJamMessageNumberOffset = 48;
inline constexpr size_t kJamTextOffsetOffset = 60;
inline constexpr size_t kJamTextLengthOffset = 64;

// Editing built bytes. Each one works on a copy and keeps within the buffer:
// offsets past the end are ignored (Cut to a longer size is a no-op).
namespace edit {

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size);
std::vector<uint8_t> Flip(std::vector<uint8_t> bytes, size_t offset, uint8_t mask = 0xFF);
std::vector<uint8_t> Stretch(std::vector<uint8_t> bytes, size_t extra, uint8_t fill = 0);
std::vector<uint8_t> SetU16(std::vector<uint8_t> bytes, size_t offset, uint16_t value);
std::vector<uint8_t> SetU32(std::vector<uint8_t> bytes, size_t offset, uint32_t value);

// Writes bytes to a file (through the path layer), replacing it.
bool Save(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace edit

}  // namespace korvina::fixtures
