// Writes FastEcho configuration files for tests and the sample tree: the
// header with its counts and record sizes, an extension block, node records
// and 190-byte area records, all other bytes zero. Sizes and counts can be
// overridden to describe files whose header promises more than they hold;
// the edit helpers of jam_writer.h cut, flip or stretch the built bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/jam_writer.h"

namespace korvina::fixtures {

struct FastEchoArea {
    std::string name;         // echo tag, record bytes 0..81
    std::string path;         // JAM base name without extension, or a directory; 82..137
    std::string description;  // 138..189
};

struct FastEchoLayout {
    std::vector<FastEchoArea> areas;
    uint16_t nodeCount = 0;
    uint16_t nodeRecordSize = 0;
    uint32_t extensionSize = 0;
    uint16_t areaRecordSize = 190;
    // Written to the header instead of areas.size(); the table still holds
    // only the areas given.
    std::optional<uint16_t> areaCountOverride;
    std::optional<uint16_t> nodeCountOverride;
};

inline constexpr size_t kFastEchoHeaderSize = 4644;
inline constexpr size_t kFastEchoNodeCountOffset = 6;
inline constexpr size_t kFastEchoAreaCountOffset = 8;
inline constexpr size_t kFastEchoAreaRecordSizeOffset = 4630;
inline constexpr size_t kFastEchoNodeRecordSizeOffset = 4638;
inline constexpr size_t kFastEchoExtensionSizeOffset = 4640;
inline constexpr size_t kFastEchoAreaRecordStride = 190;
inline constexpr size_t kFastEchoNameOffset = 0;
inline constexpr size_t kFastEchoPathOffset = 82;
inline constexpr size_t kFastEchoDescriptionOffset = 138;

// Node records are filled with the byte 0xEE and the extension block with
// 0xDD, so that a reader that fails to skip them shows it.
std::vector<uint8_t> BuildFastEchoConfig(const FastEchoLayout& layout);

// Offset of the area table in a file built from layout.
size_t FastEchoAreaTableOffset(const FastEchoLayout& layout);

bool WriteFastEchoConfig(const std::string& path, const FastEchoLayout& layout);

}  // namespace korvina::fixtures
