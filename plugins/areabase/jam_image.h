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

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

  private:
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, Free> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// The image of a header file, read in bounded pieces; nothing when it
// cannot be read. What follows a header without the signature is damage, as
// a torn tail is, and is not read.
std::optional<HeaderImage> ReadHeaderImage(const platform::File& jhr);
// The same of a header file held in memory.
std::optional<HeaderImage> ReadHeaderImage(const uint8_t* data, size_t size);

// Calls visit(header offset, end of its last complete subfield) for every
// message header of the image, in file order: the list of messages a base
// shows. Every read goes through the cursor, which refuses to run past the
// end of the image.
template <typename Visit>
void WalkImage(const HeaderImage& image, Visit&& visit) {
    platform::ByteReader reader(image.data(), image.size());
    if (!reader.Seek(kFixedHeaderSize))
        return;
    while (reader.CanRead(kMessageHeaderSize)) {
        const size_t header = reader.position();
        // Without the signature this is no header, and what follows cannot
        // be trusted to be one either.
        if (std::memcmp(&image[header], "JAM\0", 4) != 0)
            break;
        uint32_t subfieldLength = 0;
        reader.Skip(kSubfieldLengthOffset);
        reader.ReadU32(subfieldLength);
        reader.Seek(header + kMessageHeaderSize);
        size_t end = reader.position();
        uint64_t total = 0;
        bool torn = false;
        while (total < subfieldLength) {
            uint32_t dataLength = 0;
            if (!reader.Skip(kSubfieldDataLengthOffset) || !reader.ReadU32(dataLength) ||
                !reader.Skip(dataLength)) {
                torn = true;
                break;
            }
            end = reader.position();
            total += kSubfieldHeadSize + uint64_t{dataLength};
        }
        visit(header, end);
        // A subfield running past the end of the file is a torn tail: what
        // follows cannot be trusted to be a header.
        if (torn)
            break;
    }
}

}  // namespace korvina::jam
