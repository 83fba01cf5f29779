// Lists the message headers of a header file as the reader shows them,
// reading it through a source (a window of fixed size over the file, or
// bytes in memory) and holding none of it.
//
// Two things decide what is listed. The headers' own chain (each header's
// stated subfield length leads to the next) ends at the first header
// without the signature, or where the file ends; nothing behind that end is
// read. Within it, the headers are walked by their subfields, as a message
// is read: each header ends after its last subfield, and a subfield that
// runs past the end is a torn tail after which nothing is trusted. Both
// move forward only, over the same bytes in a base a tosser wrote, so one
// pass through one window serves them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/bytes.h"
#include "plugins/areabase/jam_format.h"
#include "plugins/areabase/jam_source.h"

namespace korvina::jam {

// The end of the headers' chain, found as far as it is asked.
class HeaderChain {
  public:
    explicit HeaderChain(ByteSource& jhr) : jhr_(jhr) {}

    // Everything before this lies inside the chain.
    uint64_t Covered() const { return at_; }
    // Whether the chain stands at `offset`, not having looked at it yet.
    bool At(uint64_t offset) const { return !ended_ && at_ == offset; }
    // Goes on to `offset` from where it stands, over headers the caller
    // found with the signature and wholly inside the file.
    void Passed(uint64_t offset) { at_ = offset; }
    // Whether the bytes before `offset` lie inside the chain's end.
    bool Covers(uint64_t offset) {
        if (offset <= at_)
            return true;
        return Reach(offset);
    }

  private:
    bool Reach(uint64_t offset) {
        while (!ended_ && at_ < offset) {
            const uint8_t* fixed = at_ + kMessageHeaderSize <= jhr_.Size()
                                       ? jhr_.At(at_, kMessageHeaderSize)
                                       : nullptr;
            if (!fixed) {
                at_ = jhr_.Size();
                ended_ = true;
            } else if (std::memcmp(fixed, "JAM\0", 4) != 0) {
                ended_ = true;
            } else {
                at_ += kMessageHeaderSize + platform::LoadU32(fixed + kSubfieldLengthOffset);
                if (at_ > jhr_.Size()) {
                    at_ = jhr_.Size();
                    ended_ = true;
                }
            }
        }
        return offset <= at_;
    }

    ByteSource& jhr_;
    // Everything before at_ lies inside the chain; once it ended, at_ is
    // where it ended.
    uint64_t at_ = kFixedHeaderSize;
    bool ended_ = false;
};

// Whether the subfields of two headers fill [a, endA) and [b, endB) of
// `bytes` exactly, the way a tosser writes them: each header then ends
// where the next one begins. The two are walked side by side, since each
// step of a walk waits for the length read before it.
inline bool SubfieldsFillBoth(const uint8_t* bytes, uint64_t a, uint64_t endA, uint64_t b,
                              uint64_t endB) {
    auto step = [bytes](uint64_t& pos, uint64_t end) {
        if (end - pos < kSubfieldHeadSize)
            return false;
        const uint64_t length =
            kSubfieldHeadSize +
            uint64_t{platform::LoadU32(bytes + pos + kSubfieldDataLengthOffset)};
        if (length > end - pos)
            return false;
        pos += length;
        return true;
    };
    while (a < endA && b < endB)
        if (!step(a, endA) || !step(b, endB))
            return false;
    while (a < endA)
        if (!step(a, endA))
            return false;
    while (b < endB)
        if (!step(b, endB))
            return false;
    return true;
}

// Two headers side by side at the start of the `held` bytes at `p`, each
// with the signature and with subfields that fill it exactly: where the
// second begins and where both end, relative to `p`. What a walk one
// header at a time would find there, found at once.
struct HeaderPair {
    uint64_t second = 0;
    uint64_t end = 0;
};

inline std::optional<HeaderPair> HeldHeaderPair(const uint8_t* p, size_t held) {
    if (!p || held < kMessageHeaderSize || std::memcmp(p, "JAM\0", 4) != 0)
        return std::nullopt;
    const uint64_t second =
        kMessageHeaderSize + uint64_t{platform::LoadU32(p + kSubfieldLengthOffset)};
    if (second + kMessageHeaderSize > held || std::memcmp(p + second, "JAM\0", 4) != 0)
        return std::nullopt;
    const uint64_t end =
        second + kMessageHeaderSize + platform::LoadU32(p + second + kSubfieldLengthOffset);
    if (end > held ||
        !SubfieldsFillBoth(p, kMessageHeaderSize, second, second + kMessageHeaderSize, end))
        return std::nullopt;
    return HeaderPair{second, end};
}

// Calls visit(header offset, end of its last complete subfield, message
// number, attribute) for every message header, in file order. False when a
// read failed: what visit was told is then void.
template <typename Visit>
bool WalkHeaders(ByteSource& jhr, Visit&& visit) {
    // Without the whole base header there are no messages.
    if (jhr.Size() < kFixedHeaderSize)
        return !jhr.Failed();
    HeaderChain chain(jhr);
    uint64_t header = kFixedHeaderSize;
    for (;;) {
        // Two regular headers side by side in the bytes held, the chain
        // standing at the first: what the walk below would find, found at
        // once.
        size_t held = 0;
        const uint8_t* p = chain.At(header) ? jhr.HeldFrom(header, held) : nullptr;
        if (const auto pair = HeldHeaderPair(p, held)) {
            const uint64_t second = pair->second, end = pair->end;
            const uint32_t number = platform::LoadU32(p + kMessageNumberOffset);
            const uint32_t attribute = platform::LoadU32(p + kAttributeOffset);
            const uint32_t number2 = platform::LoadU32(p + second + kMessageNumberOffset);
            const uint32_t attribute2 = platform::LoadU32(p + second + kAttributeOffset);
            chain.Passed(header + end);
            visit(header, header + second, number, attribute);
            visit(header + second, header + end, number2, attribute2);
            header += end;
            continue;
        }
        if (!chain.Covers(header + kMessageHeaderSize))
            break;
        const uint8_t* fixed = jhr.At(header, kMessageHeaderSize);
        // Without the signature this is no header, and what follows cannot
        // be trusted to be one either.
        if (!fixed || std::memcmp(fixed, "JAM\0", 4) != 0)
            break;
        const uint32_t length = platform::LoadU32(fixed + kSubfieldLengthOffset);
        const uint32_t number = platform::LoadU32(fixed + kMessageNumberOffset);
        const uint32_t attribute = platform::LoadU32(fixed + kAttributeOffset);
        uint64_t pos = header + kMessageHeaderSize;
        uint64_t total = 0;
        bool torn = false;
        // The subfields that lie in the bytes held and inside the chain, as
        // the loop below would take them, without asking for each.
        size_t after = 0;
        if (const uint8_t* bytes = total < length ? jhr.HeldFrom(pos, after) : nullptr) {
            const uint64_t room =
                std::min<uint64_t>(after, chain.Covered() - std::min(chain.Covered(), pos));
            uint64_t at = 0;
            while (total < length && room - at >= kSubfieldHeadSize) {
                const uint64_t step =
                    kSubfieldHeadSize +
                    uint64_t{platform::LoadU32(bytes + at + kSubfieldDataLengthOffset)};
                if (step > room - at)
                    break;
                at += step;
                total += step;
            }
            pos += at;
        }
        while (total < length) {
            const uint8_t* head =
                chain.Covers(pos + kSubfieldHeadSize) ? jhr.At(pos, kSubfieldHeadSize) : nullptr;
            const uint64_t step =
                head ? kSubfieldHeadSize +
                           uint64_t{platform::LoadU32(head + kSubfieldDataLengthOffset)}
                     : 0;
            if (!head || !chain.Covers(pos + step)) {
                torn = true;
                break;
            }
            pos += step;
            total += step;
        }
        visit(header, pos, number, attribute);
        // A subfield running past the end is a torn tail: what follows
        // cannot be trusted to be a header.
        if (torn)
            break;
        header = pos;
    }
    return !jhr.Failed();
}

// Whether the bytes of one header, [0, size), hold its fixed part with the
// signature and `number`, and subfields that end exactly at `size`: what a
// walk listed is still there.
inline bool HeaderStillThere(const uint8_t* bytes, uint64_t size, uint32_t number) {
    if (size < kMessageHeaderSize || std::memcmp(bytes, "JAM\0", 4) != 0 ||
        platform::LoadU32(bytes + kMessageNumberOffset) != number)
        return false;
    uint64_t pos = kMessageHeaderSize;
    while (pos < size) {
        if (size - pos < kSubfieldHeadSize)
            return false;
        const uint64_t length = platform::LoadU32(bytes + pos + kSubfieldDataLengthOffset);
        if (length > size - pos - kSubfieldHeadSize)
            return false;
        pos += kSubfieldHeadSize + length;
    }
    return true;
}

}  // namespace korvina::jam
