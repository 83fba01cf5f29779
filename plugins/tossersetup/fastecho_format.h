// The FastEcho configuration file as this reader uses it. All integers are
// little-endian; every byte not listed is ignored, signature and revision
// included.
//
//   0      4644  header:
//                    6  u16  number of node records
//                    8  u16  number of area records
//                 4630  u16  size of one area record
//                 4638  u16  size of one node record
//                 4640  u32  size of the extension block
//   4644   ...   extension block (skipped)
//   ...    ...   node records: count x size bytes (skipped)
//   ...    ...   area records: count x size bytes
//
// Area records are taken at a fixed stride of 190 bytes from the start of
// the area table, whatever size the header gives. Texts in a record end at
// their first NUL or at the start of the next field:
//     0  ..  81  area name (echo tag)
//    82  .. 137  path: JAM base name without extension, or a directory
//   138  .. 189  description
#pragma once

#include <cstddef>

namespace korvina::fastecho {

inline constexpr size_t kHeaderSize = 4644;
inline constexpr size_t kNodeCountOffset = 6;
inline constexpr size_t kAreaCountOffset = 8;
inline constexpr size_t kAreaRecordSizeOffset = 4630;
inline constexpr size_t kNodeRecordSizeOffset = 4638;
inline constexpr size_t kExtensionSizeOffset = 4640;

inline constexpr size_t kAreaStride = 190;
inline constexpr size_t kNameOffset = 0;
inline constexpr size_t kPathOffset = 82;
inline constexpr size_t kDescriptionOffset = 138;

}  // namespace korvina::fastecho
