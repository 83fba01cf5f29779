// The user's record in a JAM base's last-read file (<base>.jlr).
//
// Every reader of a base keeps one 16-byte record per user, found by the CRC
// of the lower-cased user name, so that readers sharing a base and a user
// name share the record. A record is only ever written whole and in place,
// under the base's lock; a record that is not there yet is appended once.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace korvina::jam {

struct LastReadRecord {
    uint32_t userCrc = 0;
    uint32_t userId = 0;
    uint32_t lastRead = 0;  // message numbers, not positions
    uint32_t highRead = 0;
    bool operator==(const LastReadRecord&) const = default;
};

// A last-read file with more records than this is taken as damaged: no
// system has that many users, and looking further would read without end.
inline constexpr int64_t kMaxLastReadRecords = 1 << 16;

// The record of the user whose name has the CRC `userCrc`, or nothing when
// the file is missing, unreadable or has no such record.
// When `stamp` is given, it is set to the file's size and time of its last
// change (nanoseconds since 1970) as the file was read, or to nothing;
// `missing`, when given, tells whether there was no file at all.
std::optional<LastReadRecord> ReadLastRead(
    std::string_view basePath, uint32_t userCrc,
    std::optional<std::pair<int64_t, int64_t>>* stamp = nullptr, bool* missing = nullptr);

// The same from the bytes of a last-read file.
std::optional<LastReadRecord> FindLastRead(const uint8_t* data, size_t size, uint32_t userCrc);

enum class LastReadWrite {
    Written,
    Busy,    // the base was locked for the whole wait: try again later
    Failed,  // cannot be written (read-only, damaged, gone): do not retry
};

// Writes `record` (found by its userCrc) into the last-read file under the
// base's lock, in place when the file holds the user's record, else as one
// new record behind the last whole one; the file is created when missing.
// A user id already stored is kept. Waits up to `patience` for the lock.
LastReadWrite WriteLastRead(std::string_view basePath, const LastReadRecord& record,
                            std::chrono::milliseconds patience);

}  // namespace korvina::jam
