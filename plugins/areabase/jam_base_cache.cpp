#include "plugins/areabase/jam_base_cache.h"

#include <cstring>

#include "platform/dir_names.h"
#include "platform/strings.h"

namespace korvina::jam {

namespace {

std::string_view NameOf(const EchoInfo& echo) {
    return platform::FieldText(echo.name, sizeof echo.name);
}

std::string KeyOf(std::string_view name) {
    std::string key(name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

}  // namespace

bool CJamBaseCache::Parked(std::string_view name) const {
    return parked_.count(KeyOf(name)) != 0;
}

void CJamBaseCache::Evict(int slot) {
    if (!slots_[slot])
        return;
    if (auto parked = std::move(*slots_[slot]).Park()) {
        if (parked_.size() >= kMaxParked)
            parked_.clear();
        parked_[std::move(keys_[slot])] = std::move(*parked);
    }
    slots_[slot].reset();
    keys_[slot].clear();
}

size_t CJamBaseCache::Bytes() const {
    size_t total = 0;
    for (const auto& slot : slots_)
        if (slot)
            total += slot->Bytes();
    return total;
}

void CJamBaseCache::Bound() {
    while (Bytes() > byteBound_) {
        int oldest = -1;
        for (int i = 0; i < kSlotCount; ++i) {
            if (slots_[i] && slots_[i].get() != current_ &&
                (oldest < 0 || used_[i] < used_[oldest]))
                oldest = i;
        }
        if (oldest < 0)
            return;
        Evict(oldest);
    }
}

bool CJamBaseCache::SetCurrentEcho(const EchoInfo* echo) {
    if (!echo)
        return false;
    // A base's files lie in one directory: a path spelt in another case
    // than the files costs one check of that directory for all of them.
    const platform::LookUpBatch batch;
    const std::string_view name = NameOf(*echo);
    // A base held is read again only when a tosser changed it: the counts
    // asked for an area then see what was tossed.
    if (platform::EqualsNoCase(name, NameOf(currentEcho_))) {
        if (current_)
            current_->Refresh();
        return true;
    }

    // The base left may have been entered since it was made current.
    std::string key = KeyOf(name);
    for (int i = 0; i < kSlotCount; ++i) {
        if (slots_[i] && keys_[i] == key) {
            std::memcpy(&currentEcho_, echo, sizeof currentEcho_);
            current_ = slots_[i].get();
            used_[i] = ++clock_;
            current_->Refresh();
            Bound();
            return true;
        }
    }

    auto base = std::make_unique<CJamBase>();
    bool unparked = false;
    const auto parked = parked_.find(key);
    if (parked != parked_.end()) {
        if (parked->second.path == platform::FieldText(echo->path, sizeof echo->path)) {
            base->Unpark(echo, std::move(parked->second), userName_ ? userName_() : std::string(),
                         &counts_);
            base->Refresh();
            // A base whose files went away is opened as any other, and fails.
            unparked = !base->HeaderFileGone();
        }
        parked_.erase(parked);
    }
    if (!unparked && !base->Open(echo, userName_ ? userName_() : std::string(), &counts_))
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
            if (used_[i] < used_[target])
                target = i;
        }
    }
    Evict(target);
    slots_[target] = std::move(base);
    keys_[target] = std::move(key);
    used_[target] = ++clock_;
    Bound();
    return true;
}

}  // namespace korvina::jam
