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

size_t FastEchoAreaTableOffset(const FastEchoSpec& spec) {
    return kFastEchoHeaderSize + spec.extensionSize +
           static_cast<size_t>(spec.nodeCount) * spec.nodeRecordSize;
}

std::vector<uint8_t> BuildFastEchoConfig(const FastEchoSpec& spec) {
    std::vector<uint8_t> out(kFastEchoHeaderSize, 0);
    platform::StoreU16(&out[0], 0x0006);  // revision
    platform::StoreU16(&out[kFastEchoNodeCountOffset],
                       spec.nodeCountOverride.value_or(spec.nodeCount));
    platform::StoreU16(&out[kFastEchoAreaCountOffset],
                       spec.areaCountOverride.value_or(static_cast<uint16_t>(spec.areas.size())));
    platform::StoreU16(&out[kFastEchoAreaRecordSizeOffset], spec.areaRecordSize);
    platform::StoreU16(&out[kFastEchoNodeRecordSizeOffset], spec.nodeRecordSize);
    platform::StoreU32(&out[kFastEchoExtensionSizeOffset], spec.extensionSize);

    out.insert(out.end(), spec.extensionSize, 0xDD);
    out.insert(out.end(), static_cast<size_t>(spec.nodeCount) * spec.nodeRecordSize, 0xEE);

    // The records follow one another at the header's record size; the
    // fields sit at the same offsets whatever that size is.
    const size_t recordSize = spec.areaRecordSize;
    const size_t tableAt = out.size();
    out.resize(tableAt + spec.areas.size() * recordSize, 0);
    std::vector<uint8_t> record(std::max<size_t>(recordSize, kFastEchoAreaRecordStride));
    for (size_t i = 0; i < spec.areas.size(); ++i) {
        std::fill(record.begin(), record.end(), 0);
        PutField(record.data(), kFastEchoNameOffset, kFastEchoPathOffset, spec.areas[i].name);
        PutField(record.data(), kFastEchoPathOffset, kFastEchoDescriptionOffset,
                 spec.areas[i].path);
        PutField(record.data(), kFastEchoDescriptionOffset, kFastEchoAreaRecordStride,
                 spec.areas[i].description);
        std::memcpy(&out[tableAt + i * recordSize], record.data(), recordSize);
    }
    return out;
}

bool WriteFastEchoConfig(const std::string& path, const FastEchoSpec& spec) {
    return edit::Save(path, BuildFastEchoConfig(spec));
}

}  // namespace korvina::fixtures
