// The JAM message base files as this reader uses them. All integers are
// little-endian.
//
// <base>.jhr, the header file:
//   0     1024  fixed header; only the base message number at offset 20 is used
//   1024  ...   message headers back to back, each:
//           0   76   fixed part:
//                      8  u32  length in bytes of the subfields that follow
//                     48  u32  message number
//                     60  u32  offset of the text in <base>.jdt
//                     64  u32  length of the text in bytes
//          76   ...  subfields while their running total is below that length:
//                      0  u16  id
//                      2  u16  second id word (ignored)
//                      4  u32  data length
//                      8  ...  data
// <base>.jdt, the text file: message texts, lines ended by CR.
// <base>.jlr, the last-read file: 16-byte records; only the first record's
//   u32 at offset 8 (last message read) is used.
// Signatures, attributes (the deleted flag included) and the index file are
// not interpreted: every header in the file is a message, in file order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvina::jam {

inline constexpr const char* kHeaderExtension = ".jhr";
inline constexpr const char* kTextExtension = ".jdt";
inline constexpr const char* kLastReadExtension = ".jlr";

inline constexpr size_t kFixedHeaderSize = 1024;
inline constexpr size_t kBaseMessageNumberOffset = 20;

inline constexpr size_t kMessageHeaderSize = 76;
inline constexpr size_t kSubfieldLengthOffset = 8;
inline constexpr size_t kMessageNumberOffset = 48;
inline constexpr size_t kTextOffsetOffset = 60;
inline constexpr size_t kTextLengthOffset = 64;

// Read for MessageInfo only (jam_message_info.cpp): the reply links (JAM
// message numbers, 0 none), the dates (seconds since 1970 of a local clock
// reading: written is the writer's, processed the tossing system's, when it
// stored the message) and the attribute word.
inline constexpr size_t kReplyToOffset = 24;
inline constexpr size_t kReply1stOffset = 28;
inline constexpr size_t kReplyNextOffset = 32;
inline constexpr size_t kDateWrittenOffset = 36;
inline constexpr size_t kDateProcessedOffset = 44;
inline constexpr size_t kAttributeOffset = 52;

inline constexpr size_t kSubfieldHeadSize = 8;
inline constexpr size_t kSubfieldDataLengthOffset = 4;

inline constexpr size_t kLastReadRecordSize = 16;
inline constexpr size_t kLastReadValueOffset = 8;

enum SubfieldId : uint16_t {
    kSenderName = 2,
    kReceiverName = 3,
    kMsgId = 4,
    kReplyId = 5,
    kSubject = 6,
    kPid = 7,
    kKludge = 2000,
    kSeenBy = 2001,
    kPath = 2002,
};

}  // namespace korvina::jam
