/*
 * Opens a base's header file, then polls for a lock on its byte 0 until it is granted or the
 * deadline passes. The locked descriptor moves into the caller's optional, whose lifetime is then
 * the lock's.
 */
#include "plugins/areabase/jam_lock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/bytes.h"
#include "plugins/areabase/jam_format.h"

namespace korvina::jam {

namespace {

using platform::File;

JamBaseLock::Status StatusOf(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return JamBaseLock::Status::Missing;
        case EACCES:
        case EPERM:
        case EROFS:
            return JamBaseLock::Status::ReadOnly;
        default:
            return JamBaseLock::Status::Failed;
    }
}

}  // namespace

JamBaseLock::Status JamBaseLock::Acquire(std::string_view basePath, Need need,
                                         std::optional<JamBaseLock>& out,
                                         std::chrono::milliseconds patience) {
    // Emptied before the open: closing an older descriptor of the same file later would drop the
    // new lock.
    out.reset();
    const std::string path = std::string(basePath) + kHeaderExtension;
    int error = 0;
    bool exclusive = true;
    std::optional<File> file = File::Open(path, File::Mode::ReadWrite, &error);
    if (!file && need == Need::WriteOtherFiles && StatusOf(error) == Status::ReadOnly) {
        // POSIX grants a write lock only through a writable descriptor, so this one asks for a
        // shared lock.
        file = File::Open(path, File::Mode::Read, &error);
        exclusive = false;
    }
    if (!file)
        return StatusOf(error);

    constexpr auto kStep = std::chrono::milliseconds(10);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!file->TryLock(0, 1, exclusive)) {
        // These two errors mean another process holds the lock; others end the wait at once.
        if (errno != EACCES && errno != EAGAIN)
            return Status::Failed;
        // Checked after a failed try, so zero patience still tries once; 25 ms gives tries at
        // about 0, 10, 20 and 30.
        if (std::chrono::steady_clock::now() >= deadline)
            return Status::Busy;
        std::this_thread::sleep_for(kStep);
    }
    out.emplace(JamBaseLock(std::move(*file)));
    return Status::Ok;
}

JamBaseLock::~JamBaseLock() {
    if (header_)
        header_->Unlock(0, 1);
}

}  // namespace korvina::jam
