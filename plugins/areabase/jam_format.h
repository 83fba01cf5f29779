// The JAM message base files as this reader uses them. All integers are
// little-endian.
//
// <base>.jhr, the header file:
//   0     1024  fixed header:
//                  0  4    signature "JAM\0"
//                  8  u32  modification counter, raised by every change
//                 12  u32  active (not deleted) messages
//                 20  u32  base message number: the number of index record 0
//   1024  ...   message headers back to back, each:
//           0   76   fixed part:
//                      0  4    signature "JAM\0"
//                      8  u32  length in bytes of the subfields that follow
//                     48  u32  message number
//                     52  u32  attributes; 0x80000000 marks a deleted message
//                     60  u32  offset of the text in <base>.jdt
//                     64  u32  length of the text in bytes
//          76   ...  subfields while their running total is below that length:
//                      0  u16  id
//                      2  u16  second id word (ignored)
//                      4  u32  data length
//                      8  ...  data
// <base>.jdt, the text file: message texts, lines ended by CR.
// <base>.jdx, the index file: one 8-byte record per message number from the
//   base message number on: u32 CRC of the receiver, u32 offset of the
//   message's header in <base>.jhr; an offset of 0xFFFFFFFF marks a record
//   with no message behind it (deleted).
// <base>.jlr, the last-read file: one 16-byte record per user: u32 CRC of
//   the lower-cased user name, u32 user id (readers put the same CRC there),
//   u32 last message read, u32 highest message read (message numbers).
//
// Every change to a base's files is made under a POSIX write lock on byte 0
// of <base>.jhr, the lock tossers take (jam_lock.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvina::jam {

inline constexpr const char* kHeaderExtension = ".jhr";
inline constexpr const char* kTextExtension = ".jdt";
inline constexpr const char* kIndexExtension = ".jdx";
inline constexpr const char* kLastReadExtension = ".jlr";

inline constexpr size_t kFixedHeaderSize = 1024;
inline constexpr size_t kModCounterOffset = 8;
inline constexpr size_t kActiveMessagesOffset = 12;
inline constexpr size_t kBaseMessageNumberOffset = 20;

inline constexpr size_t kMessageHeaderSize = 76;
inline constexpr size_t kSubfieldLengthOffset = 8;
inline constexpr size_t kMessageNumberOffset = 48;
inline constexpr size_t kAttributeOffset = 52;
inline constexpr size_t kTextOffsetOffset = 60;
inline constexpr size_t kTextLengthOffset = 64;

// Read for MessageInfo only (jam_message_info.cpp): the reply links (JAM
// message numbers, 0 none), the dates (seconds since 1970 of a local clock
// reading: written is the writer's, processed the tossing system's, when it
// stored the message).
inline constexpr size_t kReplyToOffset = 24;
inline constexpr size_t kReply1stOffset = 28;
inline constexpr size_t kReplyNextOffset = 32;
inline constexpr size_t kDateWrittenOffset = 36;
inline constexpr size_t kDateProcessedOffset = 44;

inline constexpr uint32_t kDeletedAttribute = 0x80000000u;

inline constexpr size_t kSubfieldHeadSize = 8;
inline constexpr size_t kSubfieldDataLengthOffset = 4;

inline constexpr size_t kIndexRecordSize = 8;
inline constexpr size_t kIndexHeaderOffsetOffset = 4;
inline constexpr uint32_t kNoHeader = 0xFFFFFFFFu;

inline constexpr size_t kLastReadRecordSize = 16;
inline constexpr size_t kLastReadUserCrcOffset = 0;
inline constexpr size_t kLastReadUserIdOffset = 4;
inline constexpr size_t kLastReadLastOffset = 8;
inline constexpr size_t kLastReadHighOffset = 12;

enum SubfieldId : uint16_t {
    kOriginAddress = 0,
    kDestAddress = 1,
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
