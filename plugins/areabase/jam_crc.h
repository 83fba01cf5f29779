// The CRC-32 that JAM keeps of names and MSGIDs (UserCRC of the last-read
// records, ToCRC of the index, MSGIDcrc and REPLYcrc of the headers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvina::jam {

// The usual CRC-32 polynomial over the text with ASCII letters lower-cased,
// starting from 0xFFFFFFFF and with no final inversion: the bitwise NOT of
// the common CRC-32. JamCrc("All") is 0xC4E78E22.
uint32_t JamCrc(std::string_view text);

// The common CRC-32 of bytes, as a check of files this reader writes.
uint32_t Crc32(const uint8_t* data, size_t size);

}  // namespace korvina::jam
