// The areabase plug-in's open bases: up to five, the least recently used
// one making room for a sixth. Switching among the bases held costs a look at
// each one's 1 KB header; a base evicted and selected again is read afresh.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "korvina/plugin.h"
#include "plugins/areabase/jam_base.h"

namespace korvina::jam {

class CJamBaseCache {
  public:
    static constexpr int kSlotCount = 5;

    // `userName` names the user whose last-read records the bases keep; it
    // is asked each time a base is opened, so a name changed in the
    // preferences counts from the next base on.
    explicit CJamBaseCache(std::function<std::string()> userName = {})
        : userName_(std::move(userName)) {}

    // Makes the area current, opening its base unless it is current already
    // or held in a slot; a base held is read again when a tosser changed it
    // (CJamBase::Refresh). False (and nothing changes) when echo is null or
    // its base cannot be opened.
    bool SetCurrentEcho(const EchoInfo* echo);

    // The base of the current area, or null.
    CJamBase* Current() const { return current_; }
    // For tests: the base held in slot i, or null.
    const CJamBase* Slot(int i) const { return slots_[i].get(); }

  private:
    std::function<std::string()> userName_;
    EchoInfo currentEcho_{};
    std::array<std::unique_ptr<CJamBase>, kSlotCount> slots_;
    CJamBase* current_ = nullptr;
};

}  // namespace korvina::jam
