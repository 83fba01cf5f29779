#include "tests/support/fastecho_writer.h"

#include <algorithm>
#include <cstring>

#include "platform/bytes.h"

namespace korvina::fixtures {

namespace {

// Copies text into [begin, end) of a record; longer texts are cut, and a
// text that fills the field has no NUL inside it.
void PutField(uint8_t* record, size_t begin, size_t end, const std::string& text) {
    const size_t n = std::min(text.size(), end - begin);
    std::memcpy(record + begin, text.data(), n);
}

}  // namespace

size_t FastEchoAreaTableOffset(const FastEchoLayout& layout) {
    return kFastEchoHeaderSize + layout.extensionSize +
           static_cast<size_t>(layout.nodeCount) * layout.nodeRecordSize;
}

std::vector<uint8_t> BuildFastEchoConfig(const FastEchoLayout& layout) {
    std::vector<uint8_t> out(kFastEchoHeaderSize, 0);
    platform::StoreU16(&out[0], 0x0006);  // revision
    platform::StoreU16(&out[kFastEchoNodeCountOffset],
                       layout.nodeCountOverride.value_or(layout.nodeCount));
    platform::StoreU16(
        &out[kFastEchoAreaCountOffset],
        layout.areaCountOverride.value_or(static_cast<uint16_t>(layout.areas.size())));
    platform::StoreU16(&out[kFastEchoAreaRecordSizeOffset], layout.areaRecordSize);
    platform::StoreU16(&out[kFastEchoNodeRecordSizeOffset], layout.nodeRecordSize);
    platform::StoreU32(&out[kFastEchoExtensionSizeOffset], layout.extensionSize);

    out.insert(out.end(), layout.extensionSize, 0xDD);
    out.insert(out.end(), static_cast<size_t>(layout.nodeCount) * layout.nodeRecordSize, 0xEE);

    // The records follow one another at the header's record size; the
    // fields sit at the same offsets whatever that size is.
    const size_t recordSize = layout.areaRecordSize;
    const size_t tableAt = out.size();
    out.resize(tableAt + layout.areas.size() * recordSize, 0);
    std::vector<uint8_t> record(std::max<size_t>(recordSize, kFastEchoAreaRecordStride));
    for (size_t i = 0; i < layout.areas.size(); ++i) {
        std::fill(record.begin(), record.end(), 0);
        PutField(record.data(), kFastEchoNameOffset, kFastEchoPathOffset, layout.areas[i].name);
        PutField(record.data(), kFastEchoPathOffset, kFastEchoDescriptionOffset,
                 layout.areas[i].path);
        PutField(record.data(), kFastEchoDescriptionOffset, kFastEchoAreaRecordStride,
                 layout.areas[i].description);
        std::memcpy(&out[tableAt + i * recordSize], record.data(), recordSize);
    }
    return out;
}

bool WriteFastEchoConfig(const std::string& path, const FastEchoLayout& layout) {
    return edit::Save(path, BuildFastEchoConfig(layout));
}

}  // namespace korvina::fixtures
