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
    out.reset();
    const std::string path = std::string(basePath) + kHeaderExtension;
    int error = 0;
    bool exclusive = true;
    std::optional<File> file = File::Open(path, File::Mode::ReadWrite, &error);
    if (!file && need == Need::WriteOtherFiles && StatusOf(error) == Status::ReadOnly) {
        file = File::Open(path, File::Mode::Read, &error);
        exclusive = false;
    }
    if (!file)
        return StatusOf(error);

    constexpr auto kStep = std::chrono::milliseconds(10);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!file->TryLock(0, 1, exclusive)) {
        if (errno != EACCES && errno != EAGAIN)
            return Status::Failed;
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

std::optional<std::vector<uint8_t>> ReadHeaderImage(const platform::File& jhr) {
    const int64_t size = jhr.Size();
    if (size < 0)
        return std::nullopt;
    const uint64_t fileSize = static_cast<uint64_t>(size);
    // Big enough that a large base is read in few calls, small enough that
    // reading past the last real header costs little.
    constexpr uint64_t kPiece = 64 * 1024;
    std::vector<uint8_t> image;
    bool readError = false;
    // Makes the image hold [0, end) or as much of it as the file has; false
    // when it could not.
    auto load = [&](uint64_t end) {
        while (image.size() < end) {
            const uint64_t loaded = image.size();
            const uint64_t piece = std::min(std::max(end - loaded, kPiece), fileSize - loaded);
            if (piece == 0)
                return false;
            image.resize(static_cast<size_t>(loaded + piece));
            const int64_t got =
                jhr.ReadAt(static_cast<int64_t>(loaded), image.data() + loaded, piece);
            if (got <= 0) {
                image.resize(static_cast<size_t>(loaded));
                readError = got < 0;
                return false;
            }
            image.resize(static_cast<size_t>(loaded + static_cast<uint64_t>(got)));
        }
        return true;
    };
    if (!load(kFixedHeaderSize)) {
        if (readError)
            return std::nullopt;
        return image;
    }
    uint64_t at = kFixedHeaderSize;
    while (load(at + kMessageHeaderSize)) {
        if (std::memcmp(&image[at], "JAM\0", 4) != 0) {
            image.resize(static_cast<size_t>(at));
            break;
        }
        const uint64_t end =
            at + kMessageHeaderSize + platform::LoadU32(&image[at + kSubfieldLengthOffset]);
        if (!load(end))
            break;
        at = end;
    }
    if (readError)
        return std::nullopt;
    return image;
}

std::optional<std::vector<uint8_t>> JamBaseLock::ReadHeaderFile() {
    const int64_t size = header_->Size();
    if (size < 0)
        return std::nullopt;
    std::vector<uint8_t> data(static_cast<size_t>(size));
    const int64_t got = header_->ReadAt(0, data.data(), data.size());
    if (got < 0)
        return std::nullopt;
    data.resize(static_cast<size_t>(got));
    return data;
}

}  // namespace korvina::jam
