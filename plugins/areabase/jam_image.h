// A header file's message part as one block of memory: the 1 KB base header
// and every message header up to the first one without the signature.
//
// The block is read into storage that is not cleared first, since every
// byte of it is read over at once, and grows as the headers go on: a file
// whose apparent size is far beyond what was written (sparse, or
// zero-filled) costs no more than its real headers. The file is read, not
// mapped: a tosser may cut or rewrite it while the reader holds it, and a
// mapping would then fault on the pages that went.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "platform/bytes.h"
#include "platform/files.h"
#include "plugins/areabase/jam_format.h"

namespace korvina::jam {

class HeaderImage {
  public:
    HeaderImage() = default;
    HeaderImage(HeaderImage&&) noexcept = default;
    HeaderImage& operator=(HeaderImage&&) noexcept = default;

    const uint8_t* data() const { return data_.get(); }
    uint8_t* data() { return data_.get(); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    uint8_t& operator[](size_t i) { return data_.get()[i]; }
    const uint8_t& operator[](size_t i) const { return data_.get()[i]; }
    // The memory it takes.
    size_t Bytes() const { return capacity_; }

    // Makes room for n bytes, keeping those held; false when there is none.
    bool Reserve(size_t n);
    // n must not exceed what Reserve made room for; new bytes are not cleared.
    void SetSize(size_t n) { size_ = n; }
    // Gives back the room beyond the bytes held.
    void Fit();
    // Maps the memory of [from, from + n) ahead of a read into it.
    void Prefault(size_t from, size_t n);

  private:
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, Free> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// Lists the message headers of an image as opening a base lists them, in
// file order, as far as the bytes known to belong to the image reach: a walk
// can follow the reading of the file piece by piece, over bytes still in the
// processor's cache, and gives exactly what one walk over the whole image
// gives.
class ImageWalker {
  public:
    // Calls visit(header offset, end of its last complete subfield) for each
    // header not visited yet whose reads all lie below `bound`; with `final`,
    // the image is whole and the walk goes to its end. Every read is checked
    // against the bound.
    template <typename Visit>
    void Advance(const HeaderImage& image, size_t bound, bool final, Visit&& visit) {
        const uint64_t limit = final ? image.size() : std::min(bound, image.size());
        const uint8_t* data = image.data();
        while (!done_) {
            const uint64_t header = next_;
            if (header + kMessageHeaderSize > limit) {
                done_ = final;
                return;
            }
            // Without the signature this is no header, and what follows
            // cannot be trusted to be one either.
            if (std::memcmp(data + header, "JAM\0", 4) != 0) {
                done_ = true;
                return;
            }
            const uint32_t length = platform::LoadU32(data + header + kSubfieldLengthOffset);
            uint64_t pos = header + kMessageHeaderSize;
            uint64_t end = pos;
            uint64_t total = 0;
            bool torn = false;
            while (total < length) {
                if (pos + kSubfieldHeadSize > limit) {
                    torn = true;
                    break;
                }
                const uint32_t dataLength =
                    platform::LoadU32(data + pos + kSubfieldDataLengthOffset);
                if (pos + kSubfieldHeadSize + dataLength > limit) {
                    torn = true;
                    break;
                }
                pos += kSubfieldHeadSize + uint64_t{dataLength};
                end = pos;
                total += kSubfieldHeadSize + uint64_t{dataLength};
            }
            // Bytes beyond the bound may still come.
            if (torn && !final)
                return;
            visit(static_cast<size_t>(header), static_cast<size_t>(end));
            // A subfield running past the end of the file is a torn tail: what
            // follows cannot be trusted to be a header.
            if (torn) {
                done_ = true;
                return;
            }
            next_ = end;
        }
    }

  private:
    uint64_t next_ = kFixedHeaderSize;
    bool done_ = false;
};

using HeaderVisit = std::function<void(const HeaderImage&, size_t header, size_t end)>;

// The image of a header file, read in bounded pieces; nothing when it
// cannot be read. What follows a header without the signature is damage, as
// a torn tail is, and is not read. `visit`, when given, is called for every
// message header (as WalkImage calls it) while the file is read; when the
// read fails, what it was told is void.
std::optional<HeaderImage> ReadHeaderImage(const platform::File& jhr,
                                           const HeaderVisit& visit = {});
// The same of a header file held in memory.
std::optional<HeaderImage> ReadHeaderImage(const uint8_t* data, size_t size,
                                           const HeaderVisit& visit = {});

// Calls visit(header offset, end of its last complete subfield) for every
// message header of the image, in file order: the list of messages a base
// shows.
template <typename Visit>
void WalkImage(const HeaderImage& image, Visit&& visit) {
    ImageWalker walker;
    walker.Advance(image, image.size(), true, visit);
}

}  // namespace korvina::jam
