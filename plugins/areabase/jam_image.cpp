#include "plugins/areabase/jam_image.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace korvina::jam {

bool HeaderImage::Reserve(size_t n) {
    if (n <= capacity_)
        return true;
    // realloc moves a big block by remapping its pages, not by copying them.
    void* grown = std::realloc(data_.get(), n);
    if (!grown)
        return false;
    (void)data_.release();
    data_.reset(static_cast<uint8_t*>(grown));
    capacity_ = n;
    return true;
}

void HeaderImage::Prefault(size_t from, size_t n) {
    // One call maps the pages a read is about to fill, where a fault each
    // would cost far more; only for what is read, so a sparse file's
    // apparent size still costs nothing.
    constexpr size_t kPage = 4096;
    if (n < 16 * kPage)
        return;
    const auto begin = reinterpret_cast<uintptr_t>(data_.get()) + from;
    const uintptr_t first = (begin + kPage - 1) & ~uintptr_t{kPage - 1};
    const uintptr_t last = (begin + n) & ~uintptr_t{kPage - 1};
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
}

void HeaderImage::Fit() {
    // A little room is not worth a call that may copy.
    if (capacity_ - size_ <= 64 * 1024)
        return;
    if (size_ == 0) {
        data_.reset();
        capacity_ = 0;
        return;
    }
    if (void* fitted = std::realloc(data_.get(), size_)) {
        (void)data_.release();
        data_.reset(static_cast<uint8_t*>(fitted));
        capacity_ = size_;
    }
}

namespace {

// Reads the image through `read(offset, buffer, n)` (bytes read, -1 on an
// error) from a file of `fileSize` bytes.
template <typename Read>
std::optional<HeaderImage> ReadImage(uint64_t fileSize, Read&& read, const HeaderVisit& visit) {
    // What a base holds is mostly its whole file, so that much is asked for
    // at once, up to a bound: past it the image grows as its headers go on.
    constexpr uint64_t kFirstRoom = 64ull << 20;
    // Big enough that a large base is read in few calls, small enough that
    // reading past the last real header costs little.
    constexpr uint64_t kPiece = 1ull << 20;
    HeaderImage image;
    if (!image.Reserve(static_cast<size_t>(std::min(fileSize, kFirstRoom))))
        return std::nullopt;
    bool readError = false;
    bool noRoom = false;
    // Makes the image hold [0, end) or as much of it as the file has; false
    // when it could not.
    auto load = [&](uint64_t end) {
        while (image.size() < end) {
            const uint64_t loaded = image.size();
            const uint64_t piece = std::min(std::max(end - loaded, kPiece), fileSize - loaded);
            if (piece == 0)
                return false;
            if (loaded + piece > image.Bytes() &&
                !image.Reserve(static_cast<size_t>(
                    std::min(fileSize, std::max(loaded + piece, uint64_t{image.Bytes()} * 2))))) {
                noRoom = true;
                return false;
            }
            image.Prefault(static_cast<size_t>(loaded), static_cast<size_t>(piece));
            const int64_t got = read(loaded, image.data() + loaded, static_cast<size_t>(piece));
            if (got <= 0) {
                readError = got < 0;
                return false;
            }
            image.SetSize(static_cast<size_t>(loaded + static_cast<uint64_t>(got)));
        }
        return true;
    };
    // The walk follows the reading in steps of this much, over bytes that
    // are still in the cache.
    constexpr uint64_t kWalkStep = 256 * 1024;
    ImageWalker walker;
    uint64_t walked = 0;
    auto follow = [&](size_t header, size_t end) { visit(image, header, end); };
    if (load(kFixedHeaderSize)) {
        uint64_t at = kFixedHeaderSize;
        while (load(at + kMessageHeaderSize)) {
            if (std::memcmp(&image[at], "JAM\0", 4) != 0) {
                image.SetSize(static_cast<size_t>(at));
                break;
            }
            const uint64_t end =
                at + kMessageHeaderSize + platform::LoadU32(&image[at + kSubfieldLengthOffset]);
            if (!load(end))
                break;
            at = end;
            // Whatever else happens, the image holds everything before `at`.
            if (visit && at >= walked + kWalkStep) {
                walker.Advance(image, static_cast<size_t>(at), false, follow);
                walked = at;
            }
        }
    }
    if (readError || noRoom)
        return std::nullopt;
    if (visit)
        walker.Advance(image, image.size(), true, follow);
    image.Fit();
    return image;
}

}  // namespace

std::optional<HeaderImage> ReadHeaderImage(const platform::File& jhr, const HeaderVisit& visit) {
    const int64_t size = jhr.Size();
    if (size < 0)
        return std::nullopt;
    return ReadImage(
        static_cast<uint64_t>(size),
        [&](uint64_t at, uint8_t* out, size_t n) {
            return jhr.ReadAt(static_cast<int64_t>(at), out, n);
        },
        visit);
}

std::optional<HeaderImage> ReadHeaderImage(const uint8_t* data, size_t size,
                                           const HeaderVisit& visit) {
    return ReadImage(
        size,
        [&](uint64_t at, uint8_t* out, size_t n) -> int64_t {
            if (at >= size)
                return 0;
            const size_t got = std::min(n, size - static_cast<size_t>(at));
            std::memcpy(out, data + at, got);
            return static_cast<int64_t>(got);
        },
        visit);
}

}  // namespace korvina::jam
