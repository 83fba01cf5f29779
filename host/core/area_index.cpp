#include "host/core/area_index.h"

#include "platform/strings.h"

namespace korvina {

void AreaNameIndex::Build(const AreaRecords& areas) {
    std::unordered_map<std::string, std::vector<int>> positions;
    positions.reserve(areas.size());
    for (size_t i = 0; i < areas.size(); ++i) {
        const EchoInfo& area = areas[i];
        // A plug-in that filled the whole field without a terminator does
        // not make the index read past it.
        const std::string_view name = platform::FieldText(area.name, sizeof area.name);
        positions[platform::ToLower(name)].push_back(static_cast<int>(i));
    }
    positions_ = std::move(positions);
}

const std::vector<int>& AreaNameIndex::Find(std::string_view name) const {
    static const std::vector<int> none;
    const auto found = positions_.find(platform::ToLower(name));
    return found != positions_.end() ? found->second : none;
}

}  // namespace korvina
