/*
 * Packs fixed-size area records into one byte block and finds areas by case-folded name. Add trims
 * each field's trailing zeros and notes the lengths; Get walks those lengths to rebuild the
 * record. Build reads names back through Name, so the index matches the list only until the list
 * changes.
 */
#include "host/core/area_index.h"

#include <cstddef>
#include <cstring>

#include "platform/strings.h"

namespace korvina {

namespace {

struct Field {
    size_t offset;
    size_t size;
};
constexpr Field kRecordFields[] = {
    {offsetof(EchoInfo, name), sizeof(EchoInfo::name)},
    {offsetof(EchoInfo, path), sizeof(EchoInfo::path)},
    {offsetof(EchoInfo, description), sizeof(EchoInfo::description)},
    {offsetof(EchoInfo, reserved), sizeof(EchoInfo::reserved)},
};
// Padding between fields would be lost, since only the listed fields are copied.
static_assert(sizeof(EchoInfo) == sizeof(EchoInfo::name) + sizeof(EchoInfo::path) +
                                      sizeof(EchoInfo::description) + sizeof(EchoInfo::reserved),
              "the fields are the whole record");
static_assert(sizeof(EchoInfo::name) <= UINT16_MAX && sizeof(EchoInfo::path) <= UINT16_MAX &&
              sizeof(EchoInfo::description) <= UINT16_MAX);

// How many bytes of a field come before the zeros that end it: its text,
// unless a plug-in left something after the text's end.
size_t UsedBytes(const char* field, size_t size) {
    static const char zeros[KORVINA_ECHO_FIELD] = {};
    size_t used = strnlen(field, size);
    // Bytes after the first NUL must survive too: for "ab\0\0x\0" in a 6-byte field, strnlen gives
    // 2, the tail is not all zero, and the backward scan stops at 5.
    if (used < size && std::memcmp(field + used, zeros, size - used) != 0) {
        used = size;
        while (used > 0 && field[used - 1] == 0)
            --used;
    }
    return used;
}

}  // namespace

void AreaRecords::clear() {
    entries_.clear();
    bytes_.clear();
}

void AreaRecords::Add(const EchoInfo& record) {
    const char* p = reinterpret_cast<const char*>(&record);
    // Taken before any append, so it marks where the first field starts; later fields are found by
    // adding up lengths.
    Entry entry{bytes_.size(), {}};
    for (size_t f = 0; f < kFields; ++f) {
        const Field& field = kRecordFields[f];
        const size_t used = UsedBytes(p + field.offset, field.size);
        entry.used[f] = static_cast<uint16_t>(used);
        bytes_.append(p + field.offset, used);
    }
    entries_.push_back(entry);
}

void AreaRecords::Get(size_t i, EchoInfo& out) const {
    const Entry& entry = entries_[i];
    char* p = reinterpret_cast<char*>(&out);
    // Supplies the zeros that Add dropped, whatever `out` held before.
    std::memset(p, 0, sizeof out);
    size_t at = entry.at;
    for (size_t f = 0; f < kFields; ++f) {
        std::memcpy(p + kRecordFields[f].offset, bytes_.data() + at, entry.used[f]);
        at += entry.used[f];
    }
}

// The view points into bytes_, so a later Add or clear can invalidate it. The length is capped at
// used[0] because the path follows with no NUL between.
std::string_view AreaRecords::Name(size_t i) const {
    const Entry& entry = entries_[i];
    const char* name = bytes_.data() + entry.at;
    // Up to its first NUL, as a field read where it lies would be.
    return std::string_view(name, strnlen(name, entry.used[0]));
}

void AreaNameIndex::Build(const AreaRecords& areas) {
    std::unordered_map<std::string, std::vector<int>> positions;
    positions.reserve(areas.size());
    for (size_t i = 0; i < areas.size(); ++i)
        positions[platform::ToLower(areas.Name(i))].push_back(static_cast<int>(i));
    positions_ = std::move(positions);
}

// The reference holds until the next Build or Clear; a miss returns the shared empty vector.
const std::vector<int>& AreaNameIndex::Find(std::string_view name) const {
    static const std::vector<int> none;
    const auto found = positions_.find(platform::ToLower(name));
    return found != positions_.end() ? found->second : none;
}

}  // namespace korvina
