#include "plugins/areabase/jam_source.h"

#include <algorithm>
#include <vector>

#include "platform/bytes.h"
#include "plugins/areabase/jam_format.h"

namespace korvina::jam {

namespace {

struct SpareBuffer {
    std::unique_ptr<uint8_t[]> bytes;
    size_t room = 0;
};

// A walk has at most a header file's and an index's window open at once.
constexpr size_t kMaxSpares = 4;
constexpr size_t kSpareRoom = 256 * 1024;

std::vector<SpareBuffer>& Spares() {
    thread_local std::vector<SpareBuffer> spares;
    return spares;
}

}  // namespace

FileWindow::~FileWindow() {
    auto& spares = Spares();
    if (buffer_ && spares.size() < kMaxSpares)
        spares.push_back({std::move(buffer_), room_});
}

FileWindow::FileWindow(const platform::File& file, int64_t size, size_t window)
    : file_(file), window_(std::max(window, kMaxSpan)) {
    size_ = size > 0 ? static_cast<uint64_t>(size) : 0;
}

const uint8_t* FileWindow::Load(uint64_t offset, size_t n) {
    if (n > kMaxSpan || offset > size_ || n > size_ - offset)
        return nullptr;
    if (!buffer_) {
        // Not cleared: only what a read fills is ever looked at. A small
        // file gets a buffer of its own size.
        window_ = static_cast<size_t>(std::min<uint64_t>(window_, std::max<uint64_t>(size_, n)));
        auto& spares = Spares();
        for (size_t i = 0; i < spares.size(); ++i) {
            if (spares[i].room >= window_) {
                buffer_ = std::move(spares[i].bytes);
                room_ = spares[i].room;
                spares.erase(spares.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
        if (!buffer_) {
            // A small file's window is as big as a big one's would be, so
            // that it can serve one later.
            room_ = std::max(window_, kSpareRoom);
            buffer_.reset(new uint8_t[room_]);
        }
        data_ = buffer_.get();
    }
    const size_t want = static_cast<size_t>(std::min<uint64_t>(window_, size_ - offset));
    const int64_t got = file_.ReadAt(static_cast<int64_t>(offset), buffer_.get(), want);
    start_ = offset;
    held_ = got > 0 ? static_cast<size_t>(got) : 0;
    if (got < 0)
        failed_ = true;
    // The file is shorter than it was: what is not there now never was.
    if (held_ < want)
        size_ = offset + held_;
    return n <= held_ ? buffer_.get() : nullptr;
}

const uint8_t* IndexRecord(ByteSource& index, uint32_t baseNumber, uint32_t number) {
    if (number < baseNumber)
        return nullptr;
    return index.At(uint64_t{number - baseNumber} * kIndexRecordSize, kIndexRecordSize);
}

bool IndexRecordEmpty(ByteSource& index, uint32_t baseNumber, uint32_t number) {
    const uint8_t* record = IndexRecord(index, baseNumber, number);
    return record && platform::LoadU32(record + kIndexHeaderOffsetOffset) == kNoHeader;
}

}  // namespace korvina::jam
