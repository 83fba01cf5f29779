#include "plugins/areabase/jam_summary.h"

#include <algorithm>
#include <cstring>

#include "platform/bytes.h"
#include "plugins/areabase/jam_format.h"
#include "plugins/areabase/jam_walk.h"

namespace korvina::jam {

void NumberRuns::Add(uint32_t number) {
    if (!runs_.empty()) {
        NumberRun& last = runs_.back();
        if (uint64_t{last.first} + last.count == number) {
            ++last.count;
            return;
        }
    }
    runs_.push_back({number, 1});
}

void NumberRuns::DropLast() {
    if (runs_.empty())
        return;
    if (--runs_.back().count == 0)
        runs_.pop_back();
}

uint32_t NumberRuns::Count() const {
    uint64_t n = 0;
    for (const NumberRun& r : runs_)
        n += r.count;
    return static_cast<uint32_t>(std::min<uint64_t>(n, UINT32_MAX));
}

uint32_t NumberRuns::Above(uint32_t highRead) const {
    uint64_t n = 0;
    for (const NumberRun& r : runs_) {
        const uint64_t last = uint64_t{r.first} + r.count - 1;
        if (last > highRead)
            n += last - std::max<uint64_t>(r.first, uint64_t{highRead} + 1) + 1;
    }
    return static_cast<uint32_t>(std::min<uint64_t>(n, UINT32_MAX));
}

uint32_t NumberRuns::FirstAbove(uint32_t highRead) const {
    uint64_t before = 0;
    for (const NumberRun& r : runs_) {
        const uint64_t last = uint64_t{r.first} + r.count - 1;
        if (last > highRead) {
            const uint64_t skip = r.first > highRead ? 0 : uint64_t{highRead} + 1 - r.first;
            return static_cast<uint32_t>(before + skip + 1);
        }
        before += r.count;
    }
    return static_cast<uint32_t>(before);
}

void NumberRuns::AddRun(uint32_t first, uint32_t count) {
    if (count == 0)
        return;
    if (!runs_.empty()) {
        NumberRun& last = runs_.back();
        if (uint64_t{last.first} + last.count == first) {
            last.count += count;
            return;
        }
    }
    runs_.push_back({first, count});
}

NumberRuns NumberRuns::WithoutEmptied(ByteSource& index, uint32_t baseNumber) const {
    NumberRuns out;
    out.runs_.reserve(runs_.size());
    for (const NumberRun& r : runs_) {
        const uint64_t end = uint64_t{r.first} + r.count;
        uint64_t n = r.first;
        // Below the base number there is no record to empty.
        if (n < baseNumber) {
            const uint64_t below = std::min<uint64_t>(end, baseNumber);
            out.AddRun(static_cast<uint32_t>(n), static_cast<uint32_t>(below - n));
            n = below;
        }
        while (n < end) {
            // The records held from here on are looked at in place, a run of
            // those not emptied added at once: a big base's index has tens
            // of thousands of them after every toss.
            const uint64_t at = (n - baseNumber) * kIndexRecordSize;
            size_t held = 0;
            const uint8_t* p = index.At(at, kIndexRecordSize) ? index.HeldFrom(at, held) : nullptr;
            if (!p) {
                // No record: nothing emptied it.
                out.AddRun(static_cast<uint32_t>(n), 1);
                ++n;
                continue;
            }
            const uint64_t records = std::min<uint64_t>(held / kIndexRecordSize, end - n);
            uint64_t kept = n;  // the first of the records not emptied in a row
            for (uint64_t i = 0; i < records; ++i) {
                if (platform::LoadU32(p + i * kIndexRecordSize + kIndexHeaderOffsetOffset) ==
                    kNoHeader) {
                    out.AddRun(static_cast<uint32_t>(kept), static_cast<uint32_t>(n + i - kept));
                    kept = n + i + 1;
                }
            }
            n += records;
            out.AddRun(static_cast<uint32_t>(kept), static_cast<uint32_t>(n - kept));
        }
    }
    return out;
}

WalkOutcome WalkForCount(ByteSource& jhr, uint64_t from, NumberRuns& live, WalkEnd& end,
                         uint64_t* headers) {
    // Opening lists nothing from a file without the whole base header.
    if (jhr.Size() < kFixedHeaderSize)
        return jhr.Failed() ? WalkOutcome::Failed : WalkOutcome::Done;
    uint64_t at = std::max<uint64_t>(from, kFixedHeaderSize);
    auto take = [&](uint64_t header, uint32_t number, uint32_t attribute) {
        const bool deleted = attribute & kDeletedAttribute;
        if (!deleted)
            live.Add(number);
        end = {header, number, !deleted};
        if (headers)
            ++*headers;
    };
    for (;;) {
        // Two headers side by side in the bytes held whose subfields fill
        // them exactly, as the loop below would find them, at once.
        size_t held = 0;
        const uint8_t* p = jhr.HeldFrom(at, held);
        if (const auto pair = HeldHeaderPair(p, held)) {
            take(at, platform::LoadU32(p + kMessageNumberOffset),
                 platform::LoadU32(p + kAttributeOffset));
            take(at + pair->second, platform::LoadU32(p + pair->second + kMessageNumberOffset),
                 platform::LoadU32(p + pair->second + kAttributeOffset));
            at += pair->end;
            continue;
        }
        const uint8_t* fixed = jhr.At(at, kMessageHeaderSize);
        // Without the signature this is no header, and what follows cannot
        // be trusted to be one either.
        if (!fixed || std::memcmp(fixed, "JAM\0", 4) != 0)
            break;
        const uint32_t length = platform::LoadU32(fixed + kSubfieldLengthOffset);
        // Taken now: the bytes held change as the subfields are read.
        const uint32_t number = platform::LoadU32(fixed + kMessageNumberOffset);
        const uint32_t attribute = platform::LoadU32(fixed + kAttributeOffset);
        const uint64_t stated = at + kMessageHeaderSize + length;
        // A header whose stated length runs past the end of the file is a
        // torn tail: its subfields end where the file ends. Otherwise they
        // must end exactly where the next header begins.
        const bool tail = stated > jhr.Size();
        const uint64_t limit = tail ? jhr.Size() : stated;
        uint64_t pos = at + kMessageHeaderSize;
        bool torn = false;
        while (pos < stated) {
            const uint8_t* head =
                pos + kSubfieldHeadSize <= limit ? jhr.At(pos, kSubfieldHeadSize) : nullptr;
            const uint64_t next =
                head ? pos + kSubfieldHeadSize + platform::LoadU32(head + kSubfieldDataLengthOffset)
                     : 0;
            if (!head || next > limit) {
                if (!tail)
                    return jhr.Failed() ? WalkOutcome::Failed : WalkOutcome::Irregular;
                torn = true;
                break;
            }
            pos = next;
        }
        take(at, number, attribute);
        if (torn)
            break;
        at = pos;
    }
    return jhr.Failed() ? WalkOutcome::Failed : WalkOutcome::Done;
}

}  // namespace korvina::jam
