// The stored message (*.msg) as this driver reads it.
//
// One message per file, named by its decimal number ("12.msg"): a 190-byte
// header, then the raw text (kludge lines, CR line ends, a NUL at its end).
// All integers are little-endian; every field is decoded from a byte buffer,
// never by laying a struct over the file.
//
//   offset  size  field
//        0    36  sender name, NUL-terminated unless it fills the field
//       36    36  receiver name
//       72    72  subject
//      144    20  date and time text            (MessageInfo only)
//      164     2  times read                    (not used)
//      166     2  destination node
//      168     2  origin node
//      170     2  cost                          (not used)
//      172     2  origin net
//      174     2  destination net
//      176     8  reserved (zones and points in some writers; not used)
//      184     2  reply to                      (MessageInfo only)
//      186     2  attributes                    (MessageInfo only)
//      188     2  next reply                    (MessageInfo only)
//      190     -  message text, up to the end of the file
//
// The "lastread" file beside the messages holds the highest message number
// read in its first two bytes (unsigned, little-endian); further bytes belong
// to whoever wrote them and are never touched.
//
// Zones and points travel in the text's kludges: "\x01INTL <dest z:n/f>
// <orig z:n/f>", "\x01FMPT <origin point>", "\x01TOPT <destination point>".
//
// A tosser may keep its high-water mark as 1.msg: a message with an empty
// text and the subject "HighWater mark". It is no message to read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvina::postbox {

inline constexpr size_t kFromAt = 0;
inline constexpr size_t kFromSize = 36;
inline constexpr size_t kToAt = 36;
inline constexpr size_t kToSize = 36;
inline constexpr size_t kSubjectAt = 72;
inline constexpr size_t kSubjectSize = 72;
inline constexpr size_t kDestNodeAt = 166;
inline constexpr size_t kOrigNodeAt = 168;
inline constexpr size_t kOrigNetAt = 172;
inline constexpr size_t kDestNetAt = 174;
inline constexpr size_t kDateAt = 144;
inline constexpr size_t kDateSize = 20;
inline constexpr size_t kReplyToAt = 184;
inline constexpr size_t kAttributesAt = 186;
inline constexpr size_t kNextReplyAt = 188;
inline constexpr size_t kHeaderSize = 190;

// Longer texts are cut; the buffer keeps one byte more for the final NUL.
inline constexpr size_t kMaxText = 66000;
inline constexpr size_t kTextBufferSize = kMaxText + 1;

inline constexpr char kHighWaterSubject[] = "HighWater mark";

inline constexpr char kLastReadName[] = "lastread";
inline constexpr size_t kLastReadSize = 2;
// The lastread file cannot remember a higher number.
inline constexpr int kMaxStoredNumber = 0xFFFF;

}  // namespace korvina::postbox
