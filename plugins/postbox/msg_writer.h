// Writing a new stored message (*.msg) into a netmail directory.
//
// The message takes the next free number (the highest number there + 1, and
// never 1, which tossers keep as their high-water mark) and
// appears whole or not at all: it is written to a hidden temporary file in
// the same directory and then linked to its name, which fails rather than
// replace a file that another writer made meanwhile (the next number is
// tried then). A failure at any step leaves the directory as it was.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "korvina/plugin.h"

namespace korvina::postbox {

// The attribute word of a stored message for the JAM attribute bits of a
// new message (KORVINA_MSG_*): local always, and private when `mode` is 0.
uint16_t StoredAttributes(uint32_t mode);

// "DD Mon YY  HH:MM:SS" of a local time.
std::string StoredDate(const std::tm& local);

// INTL, and FMPT and TOPT for points, as kludge lines (0x01, CR) that carry
// the zones and points the header has no room for.
std::string AddressKludges(const FtnAddress& from, const FtnAddress& to);

// The bytes of the file: the 190-byte header and the text, the address
// kludges in front of it, a NUL at its end.
std::vector<uint8_t> BuildStoredMessage(const MessageRecord& record, uint32_t mode,
                                        const std::tm& local);

// The highest number of the *.msg files in `directory`, 0 when none.
int HighestNumber(const std::string& directory);

struct SaveResult {
    int number = 0;     // the new message's number; 0 when not saved
    std::string error;  // what failed, for the user; empty when saved
};

// Writes the message into `directory` (a DOS or host path). `beforeLink`
// is for tests: it is called with each number just before it is taken.
SaveResult SaveStoredMessage(const std::string& directory, const MessageRecord& record,
                             uint32_t mode, std::time_t now,
                             const std::function<void(int)>& beforeLink = {});

}  // namespace korvina::postbox
