// What counting a base needs, without its message headers held: the
// numbers of the messages that are not deleted, in file order, as runs of
// consecutive numbers (a base a tosser keeps has a few runs, however many
// messages it holds).
#pragma once

#include <cstdint>
#include <vector>

#include "plugins/areabase/jam_source.h"

namespace korvina::jam {

struct NumberRun {
    uint32_t first = 0;
    uint32_t count = 0;
    bool operator==(const NumberRun&) const = default;
};

class NumberRuns {
  public:
    void Add(uint32_t number);
    // Adds first, first + 1, ... first + count - 1.
    void AddRun(uint32_t first, uint32_t count);
    // Drops the last number added.
    void DropLast();
    void Clear() { runs_.clear(); }

    uint32_t Count() const;
    // The numbers above `highRead`.
    uint32_t Above(uint32_t highRead) const;
    // The 1-based place of the first number above `highRead`; the last
    // place when there is none, 0 when there are no numbers.
    uint32_t FirstAbove(uint32_t highRead) const;
    // The numbers whose index record is there and empty left out.
    NumberRuns WithoutEmptied(ByteSource& index, uint32_t baseNumber) const;

    const std::vector<NumberRun>& Runs() const { return runs_; }
    std::vector<NumberRun>& MutableRuns() { return runs_; }
    size_t Bytes() const { return runs_.capacity() * sizeof(NumberRun); }
    bool operator==(const NumberRuns&) const = default;

  private:
    std::vector<NumberRun> runs_;
};

// Where a walk of the header file stands: the last header it reached, so
// that one over a file a tosser only appended to goes on from there.
struct WalkEnd {
    uint64_t lastHeader = 0;  // 0: no header
    uint32_t lastNumber = 0;
    bool lastLive = false;  // its number is in the walk's runs
};

enum class WalkOutcome {
    Done,
    // The subfields of a header do not fill its stated length exactly: the
    // layout needs the walk entering lists by (jam_walk.h), from the start.
    Irregular,
    Failed,  // a read error
};

// Walks the message headers of a header file from `from` (1024, or the
// last header of an earlier walk) exactly as opening the base lists them,
// adding the numbers of those not marked deleted to `live`. Each header is
// read through the source and not kept. `headers`, when given, is counted
// up by every header walked, deleted or not.
WalkOutcome WalkForCount(ByteSource& jhr, uint64_t from, NumberRuns& live, WalkEnd& end,
                         uint64_t* headers = nullptr);

}  // namespace korvina::jam
