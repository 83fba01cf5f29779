#include "plugins/tossersetup/fastecho_config.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/strings.h"
#include "plugins/tossersetup/fastecho_format.h"

namespace korvina::fastecho {

void FastEchoConfig::Clear() {
    loaded_ = false;
    areaCount_ = 0;
    damage_.clear();
    table_.clear();
    table_.shrink_to_fit();
}

namespace {

struct Layout {
    int areaCount;
    uint64_t tableAt;
    uint64_t available;  // bytes of the area table that the file holds
};

Layout LayoutOf(const uint8_t* header, uint64_t fileSize) {
    const uint64_t areaCount = platform::LoadU16(header + kAreaCountOffset);
    const uint64_t areaSize = platform::LoadU16(header + kAreaRecordSizeOffset);
    const uint64_t nodeCount = platform::LoadU16(header + kNodeCountOffset);
    const uint64_t nodeSize = platform::LoadU16(header + kNodeRecordSizeOffset);
    const uint64_t extension = platform::LoadU32(header + kExtensionSizeOffset);
    // In 64 bits none of these can overflow; the header may still promise
    // far more than the file holds, so only what is really there is taken.
    const uint64_t tableAt = kHeaderSize + extension + nodeCount * nodeSize;
    const uint64_t wanted = areaCount * areaSize;
    const uint64_t available = tableAt < fileSize ? std::min(wanted, fileSize - tableAt) : 0;
    return {static_cast<int>(areaCount), tableAt, available};
}

}  // namespace

bool FastEchoConfig::Load(std::string_view path) {
    Clear();
    auto file = platform::File::Open(path, platform::File::Mode::Read);
    if (!file)
        return false;
    uint8_t header[kHeaderSize];
    if (file->Read(header, sizeof header) != static_cast<int64_t>(sizeof header))
        return false;
    const int64_t fileSize = file->Size();
    const Layout layout = LayoutOf(header, fileSize > 0 ? static_cast<uint64_t>(fileSize) : 0);
    table_.resize(static_cast<size_t>(layout.available));
    if (!table_.empty()) {
        const int64_t got =
            file->ReadAt(static_cast<int64_t>(layout.tableAt), table_.data(), table_.size());
        table_.resize(got > 0 ? static_cast<size_t>(got) : 0);
    }
    SetCount(layout.areaCount);
    loaded_ = true;
    return true;
}

void FastEchoConfig::SetCount(int headerCount) {
    // A count beyond the records that the file holds is damage (two wrong
    // bytes can promise 65,535 areas): only records that begin within the
    // table are areas, and a record cut short gives what it has.
    const uint64_t held = (table_.size() + kAreaStride - 1) / kAreaStride;
    areaCount_ = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(headerCount), held));
    damage_.clear();
    if (areaCount_ < headerCount) {
        damage_ = "the header lists " + std::to_string(headerCount) + " areas, the file holds " +
                  std::to_string(areaCount_) + "; the rest is not listed";
    }
}

bool FastEchoConfig::Parse(const uint8_t* data, size_t size) {
    Clear();
    if (size < kHeaderSize)
        return false;
    const Layout layout = LayoutOf(data, size);
    if (layout.available > 0) {
        const uint8_t* from = data + layout.tableAt;
        table_.assign(from, from + layout.available);
    }
    SetCount(layout.areaCount);
    loaded_ = true;
    return true;
}

bool FastEchoConfig::Fill(int index, EchoInfo* out) const {
    if (!out || index < 0 || index >= AreaCount())
        return false;
    const uint64_t start = static_cast<uint64_t>(index) * kAreaStride;
    // A field's text ends at its first NUL, at the next field, or at the
    // end of what was read of the table, whichever comes first.
    auto field = [&](size_t begin, size_t end) -> std::string_view {
        const uint64_t from = start + begin;
        if (from >= table_.size())
            // Not {}: a null data() must not reach memcpy, even for 0 bytes.
            return std::string_view("");
        const size_t width =
            static_cast<size_t>(std::min<uint64_t>(end - begin, table_.size() - from));
        return platform::FieldText(reinterpret_cast<const char*>(&table_[from]), width);
    };
    platform::CopyToField(out->description, sizeof out->description,
                          field(kDescriptionOffset, kAreaStride));
    platform::CopyToField(out->name, sizeof out->name, field(kNameOffset, kPathOffset));
    platform::CopyToField(out->path, sizeof out->path, field(kPathOffset, kDescriptionOffset));
    return true;
}

}  // namespace korvina::fastecho
