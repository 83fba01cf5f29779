#include "plugins/areabase/jam_base_cache.h"

#include <cstring>

#include "platform/strings.h"

namespace korvina::jam {

namespace {

std::string_view NameOf(const EchoInfo& echo) {
    return platform::FieldText(echo.name, sizeof echo.name);
}

}  // namespace

bool CJamBaseCache::SetCurrentEcho(const EchoInfo* echo) {
    if (!echo)
        return false;
    const std::string_view name = NameOf(*echo);
    // A base held is read again only when a tosser changed it: the counts
    // asked for an area then see what was tossed.
    if (platform::EqualsNoCase(name, NameOf(currentEcho_))) {
        if (current_)
            current_->Refresh();
        return true;
    }

    for (auto& slot : slots_) {
        if (slot && platform::EqualsNoCase(slot->Name(), name)) {
            std::memcpy(&currentEcho_, echo, sizeof currentEcho_);
            current_ = slot.get();
            current_->Refresh();
            return true;
        }
    }

    auto base = std::make_unique<CJamBase>();
    if (!base->Open(echo, userName_ ? userName_() : std::string()))
        return false;
    std::memcpy(&currentEcho_, echo, sizeof currentEcho_);
    current_ = base.get();

    int target = -1;
    for (int i = 0; i < kSlotCount && target < 0; ++i) {
        if (!slots_[i])
            target = i;
    }
    if (target < 0) {
        target = 0;
        for (int i = 1; i < kSlotCount; ++i) {
            if (slots_[i]->LastUsed() < slots_[target]->LastUsed())
                target = i;
        }
    }
    slots_[target] = std::move(base);
    return true;
}

}  // namespace korvina::jam
