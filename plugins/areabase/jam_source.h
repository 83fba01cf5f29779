// Bytes of a base file read where they are needed: through one window of a
// fixed size over an open file, or straight from memory. A walk over a big
// header file or index then costs the window, never the file's size, and
// the same walk runs over bytes a test or a fuzz target holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/files.h"

namespace korvina::jam {

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // The bytes there are; less than first told when reading found the
    // file shorter.
    virtual uint64_t Size() const = 0;
    // n bytes at `offset`, or null when fewer than n are there. n is at
    // most kMaxSpan; the bytes stay valid until the next call.
    virtual const uint8_t* At(uint64_t offset, size_t n) = 0;
    // Whether a read failed (as opposed to the bytes ending).
    virtual bool Failed() const { return false; }

    static constexpr size_t kMaxSpan = 64 * 1024;
};

class MemorySource final : public ByteSource {
  public:
    MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint64_t Size() const override { return size_; }
    const uint8_t* At(uint64_t offset, size_t n) override {
        if (offset > size_ || n > size_ - offset)
            return nullptr;
        return data_ + offset;
    }

  private:
    const uint8_t* data_;
    size_t size_;
};

// Reads [offset, offset + window) at once whenever a span outside what it
// holds is asked for, so a walk from front to back reads the file once in
// window-sized pieces.
class FileWindow final : public ByteSource {
  public:
    // `size`: the file's size as taken when it was opened.
    FileWindow(const platform::File& file, int64_t size, size_t window = 256 * 1024);
    uint64_t Size() const override { return size_; }
    const uint8_t* At(uint64_t offset, size_t n) override;
    bool Failed() const override { return failed_; }

  private:
    const platform::File& file_;
    uint64_t size_;
    size_t window_;
    std::unique_ptr<uint8_t[]> buffer_;
    uint64_t start_ = 0;
    size_t held_ = 0;
    bool failed_ = false;
};

// Whether the index record of message `number` is there and empty: a
// message deleted by whoever emptied it. A number below the base number
// has no record to ask.
bool IndexRecordEmpty(ByteSource& index, uint32_t baseNumber, uint32_t number);

// The header offset in message `number`'s index record, or nothing when
// there is no such record.
const uint8_t* IndexRecord(ByteSource& index, uint32_t baseNumber, uint32_t number);

}  // namespace korvina::jam
