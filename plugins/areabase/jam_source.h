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
    uint64_t Size() const { return size_; }
    // n bytes at `offset`, or null when fewer than n are there. n is at
    // most kMaxSpan; the bytes stay valid until the next call.
    const uint8_t* At(uint64_t offset, size_t n) {
        // What is held already is answered without a call: a walk asks for
        // a few bytes at a time.
        if (offset >= start_ && offset - start_ <= held_ && n <= held_ - (offset - start_))
            return data_ + (offset - start_);
        return Load(offset, n);
    }
    // The bytes held from `offset` on, without a read; n is how many (0,
    // and null, when the offset lies outside what is held).
    const uint8_t* HeldFrom(uint64_t offset, size_t& n) const {
        if (offset < start_ || offset - start_ >= held_) {
            n = 0;
            return nullptr;
        }
        n = held_ - static_cast<size_t>(offset - start_);
        return data_ + (offset - start_);
    }
    // Whether a read failed (as opposed to the bytes ending).
    bool Failed() const { return failed_; }

    static constexpr size_t kMaxSpan = 64 * 1024;

  protected:
    // Makes [offset, offset + n) held, when it is there; its start or null.
    virtual const uint8_t* Load(uint64_t offset, size_t n) = 0;

    const uint8_t* data_ = nullptr;
    uint64_t start_ = 0;
    size_t held_ = 0;
    uint64_t size_ = 0;
    bool failed_ = false;
};

class MemorySource final : public ByteSource {
  public:
    MemorySource(const uint8_t* data, size_t size) {
        data_ = data;
        held_ = data ? size : 0;
        size_ = held_;
    }

  protected:
    const uint8_t* Load(uint64_t, size_t) override { return nullptr; }
};

// Reads [offset, offset + window) at once whenever a span outside what it
// holds is asked for, so a walk from front to back reads the file once in
// window-sized pieces.
class FileWindow final : public ByteSource {
  public:
    // `size`: the file's size as taken when it was opened.
    FileWindow(const platform::File& file, int64_t size, size_t window = 256 * 1024);
    ~FileWindow() override;
    FileWindow(const FileWindow&) = delete;
    FileWindow& operator=(const FileWindow&) = delete;

  protected:
    const uint8_t* Load(uint64_t offset, size_t n) override;

  private:
    const platform::File& file_;
    size_t window_;
    // Taken from the few this thread used before and given back: a walk
    // over every base at start-up then reads into memory already mapped and
    // in the cache, not into fresh pages each time.
    std::unique_ptr<uint8_t[]> buffer_;
    size_t room_ = 0;
};

// Whether the index record of message `number` is there and empty: a
// message deleted by whoever emptied it. A number below the base number
// has no record to ask.
bool IndexRecordEmpty(ByteSource& index, uint32_t baseNumber, uint32_t number);

// The header offset in message `number`'s index record, or nothing when
// there is no such record.
const uint8_t* IndexRecord(ByteSource& index, uint32_t baseNumber, uint32_t number);

}  // namespace korvina::jam
