#include "plugins/areabase/jam_lastread.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/files.h"
#include "plugins/areabase/jam_format.h"
#include "plugins/areabase/jam_lock.h"

namespace korvina::jam {

namespace {

using platform::File;

LastReadRecord Decode(const uint8_t* p) {
    return {platform::LoadU32(p + kLastReadUserCrcOffset),
            platform::LoadU32(p + kLastReadUserIdOffset),
            platform::LoadU32(p + kLastReadLastOffset), platform::LoadU32(p + kLastReadHighOffset)};
}

struct Found {
    std::optional<LastReadRecord> record;
    int64_t offset = -1;  // where the user's record is, or where a new one goes; -1: nowhere
};

// Looks through the whole records of the file for the user's. A record cut
// short at the end is no record: a new one takes its place.
Found Find(const File& file, uint32_t userCrc, int64_t size) {
    Found found;
    if (size < 0)
        return found;
    const int64_t records = size / static_cast<int64_t>(kLastReadRecordSize);
    const int64_t scanned = records < kMaxLastReadRecords ? records : kMaxLastReadRecords;
    constexpr int64_t kChunk = 256;
    std::vector<uint8_t> buffer(static_cast<size_t>(kChunk) * kLastReadRecordSize);
    for (int64_t first = 0; first < scanned; first += kChunk) {
        const int64_t count = scanned - first < kChunk ? scanned - first : kChunk;
        const size_t bytes = static_cast<size_t>(count) * kLastReadRecordSize;
        const int64_t at = first * static_cast<int64_t>(kLastReadRecordSize);
        if (file.ReadAt(at, buffer.data(), bytes) != static_cast<int64_t>(bytes))
            return found;
        for (int64_t i = 0; i < count; ++i) {
            const LastReadRecord r = Decode(&buffer[static_cast<size_t>(i) * kLastReadRecordSize]);
            if (r.userCrc == userCrc) {
                found.record = r;
                found.offset = at + i * static_cast<int64_t>(kLastReadRecordSize);
                return found;
            }
        }
    }
    if (records < kMaxLastReadRecords)
        found.offset = records * static_cast<int64_t>(kLastReadRecordSize);
    return found;
}

}  // namespace

std::optional<LastReadRecord> ReadLastRead(std::string_view basePath, uint32_t userCrc,
                                           std::optional<std::pair<int64_t, int64_t>>* stamp,
                                           bool* missing) {
    if (stamp)
        stamp->reset();
    int error = 0;
    auto file = File::Open(std::string(basePath) + kLastReadExtension, File::Mode::Read, &error);
    if (missing)
        *missing = !file && error == ENOENT;
    if (!file)
        return std::nullopt;
    // Opening's look gives the size the records are read by and the time
    // that tells later whether the file changed since.
    int64_t size = -1;
    int64_t time = 0;
    file->OpenedStamp(size, time);
    if (stamp)
        stamp->emplace(size, time);
    return Find(*file, userCrc, size).record;
}

std::optional<LastReadRecord> FindLastRead(const uint8_t* data, size_t size, uint32_t userCrc) {
    const size_t records = std::min<size_t>(size / kLastReadRecordSize, kMaxLastReadRecords);
    for (size_t i = 0; i < records; ++i) {
        const LastReadRecord r = Decode(data + i * kLastReadRecordSize);
        if (r.userCrc == userCrc)
            return r;
    }
    return std::nullopt;
}

LastReadWrite WriteLastRead(std::string_view basePath, const LastReadRecord& record,
                            std::chrono::milliseconds patience) {
    std::optional<JamBaseLock> lock;
    switch (JamBaseLock::Acquire(basePath, JamBaseLock::Need::WriteOtherFiles, lock, patience)) {
        case JamBaseLock::Status::Ok:
            break;
        case JamBaseLock::Status::Busy:
            return LastReadWrite::Busy;
        default:
            return LastReadWrite::Failed;
    }
    auto file = File::Open(std::string(basePath) + kLastReadExtension, File::Mode::Update);
    if (!file)
        return LastReadWrite::Failed;
    // Looked up again under the lock: another reader may have appended a
    // record since the base was opened. Opened under it, the file is as
    // big as opening saw.
    const Found found = Find(*file, record.userCrc, file->OpenedSize());
    if (found.offset < 0)
        return LastReadWrite::Failed;
    LastReadRecord stored = record;
    if (found.record) {
        stored.userId = found.record->userId;
        if (*found.record == stored)
            return LastReadWrite::Written;
    }
    uint8_t bytes[kLastReadRecordSize];
    platform::StoreU32(bytes + kLastReadUserCrcOffset, stored.userCrc);
    platform::StoreU32(bytes + kLastReadUserIdOffset, stored.userId);
    platform::StoreU32(bytes + kLastReadLastOffset, stored.lastRead);
    platform::StoreU32(bytes + kLastReadHighOffset, stored.highRead);
    return file->WriteAt(found.offset, bytes, sizeof bytes) ? LastReadWrite::Written
                                                            : LastReadWrite::Failed;
}

}  // namespace korvina::jam
