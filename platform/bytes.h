// Little-endian decoding over byte buffers.
//
// Binary formats are read through a ByteReader: a cursor over a span that
// reports an overrun instead of reading past its end. Never lay a struct over
// file data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace korvina::platform {

inline uint16_t LoadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t LoadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void StoreU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

class ByteReader {
  public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t position() const { return pos_; }
    size_t remaining() const { return size_ - pos_; }
    bool CanRead(uint64_t n) const { return n <= remaining(); }

    // Each read fails (returns false and leaves the cursor) when fewer bytes
    // remain than it needs.
    bool ReadU16(uint16_t& out) {
        if (!CanRead(2))
            return false;
        out = LoadU16(data_ + pos_);
        pos_ += 2;
        return true;
    }
    bool ReadU32(uint32_t& out) {
        if (!CanRead(4))
            return false;
        out = LoadU32(data_ + pos_);
        pos_ += 4;
        return true;
    }
    // Points `out` at the next n bytes inside the buffer and skips them.
    bool ReadSpan(uint64_t n, const uint8_t*& out) {
        if (!CanRead(n))
            return false;
        out = data_ + pos_;
        pos_ += static_cast<size_t>(n);
        return true;
    }
    bool Skip(uint64_t n) {
        if (!CanRead(n))
            return false;
        pos_ += static_cast<size_t>(n);
        return true;
    }
    bool Seek(uint64_t position) {
        if (position > size_)
            return false;
        pos_ = static_cast<size_t>(position);
        return true;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace korvina::platform
