// The areabase plug-in's open bases: up to five, and no more than 64 MB of
// them, the least recently used making room; the current base always stays.
// Switching among the bases held costs a look at each one's 1 KB header. A
// base that leaves without having been entered leaves what opening read
// (its counts, its 1 KB header, the user's last-read record, about 1 KB in
// all), so that selecting it again costs the same look as a base held: the
// host probes every area and then asks each for its counts. A base entered
// and evicted is opened afresh, from the count cache until it is entered.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "korvina/plugin.h"
#include "plugins/areabase/jam_base.h"
#include "plugins/areabase/jam_count_cache.h"

namespace korvina::jam {

class CJamBaseCache {
  public:
    static constexpr int kSlotCount = 5;
    static constexpr size_t kDefaultByteBound = size_t{64} << 20;

    // `userName` names the user whose last-read records the bases keep; it
    // is asked each time a base is opened, so a name changed in the
    // preferences counts from the next base on. `countFile` is where the
    // count cache is kept (CountCache::DefaultFile(); empty: in memory only);
    // `threadBytes`, how much must wait to be walked before its threads
    // start.
    explicit CJamBaseCache(std::function<std::string()> userName = {}, std::string countFile = {},
                           size_t byteBound = kDefaultByteBound,
                           uint64_t threadBytes = CountCache::kThreadBytes)
        : userName_(std::move(userName)),
          counts_(std::move(countFile), threadBytes),
          byteBound_(byteBound) {}

    // Makes the area current, opening its base unless it is current already
    // or held in a slot; a base held is read again when a tosser changed it
    // (CJamBase::Refresh). False (and nothing changes) when echo is null or
    // its base cannot be opened.
    bool SetCurrentEcho(const EchoInfo* echo);

    // The base of the current area, or null.
    CJamBase* Current() const { return current_; }
    // For tests: the base held in slot i, or null.
    const CJamBase* Slot(int i) const { return slots_[i].get(); }
    // The memory the bases held take.
    size_t Bytes() const;
    // For tests: whether what opening the base of `name` read is kept.
    bool Parked(std::string_view name) const;

    CountCache& Counts() { return counts_; }

  private:
    // Drops the least recently used bases other than the current one while
    // more than the bound is held.
    void Bound();
    // Empties a slot, keeping what its base's opening read.
    void Evict(int slot);

    // How many bases left without being entered are remembered at most.
    static constexpr size_t kMaxParked = 4096;

    std::function<std::string()> userName_;
    CountCache counts_;
    size_t byteBound_;
    EchoInfo currentEcho_{};
    std::array<std::unique_ptr<CJamBase>, kSlotCount> slots_;
    std::array<std::string, kSlotCount> keys_;  // each slot's area name, lower-cased
    std::array<uint64_t, kSlotCount> used_{};
    uint64_t clock_ = 0;
    CJamBase* current_ = nullptr;
    std::unordered_map<std::string, ParkedBase> parked_;  // by lower-cased area name
};

}  // namespace korvina::jam
