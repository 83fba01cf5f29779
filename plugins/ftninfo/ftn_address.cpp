/*
 * Turns FidoNet address text into numbers and back, and picks addresses out of message text.
 * ParseAddress holds the grammar: Part and Expect move one shared position through the text, and a
 * piece that does not fit ends the parse with no address. MsgidAddress and OriginAddress cut out a
 * slice and hand it to ParseAddress, while ApplyNetmailKludges overwrites fields of addresses the
 * caller has already filled.
 */
#include "plugins/ftninfo/ftn_address.h"

#include <cstdint>

#include "platform/strings.h"
#include "plugins/ftninfo/kludges.h"

namespace korvina::ftn {

namespace {

// Reads a number of 1 to 5 digits no greater than 65535 at `at`.
std::optional<uint16_t> Part(std::string_view text, size_t& at) {
    // Counting the digits keeps the value at 99999 or less, so it cannot wrap before the range
    // check. Leading zeros count too: 00001 passes, 000001 does not. On failure the position may
    // already have moved, so callers give up instead of retrying from it.
    size_t digits = 0;
    uint32_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        if (++digits > 5)
            return std::nullopt;
        value = value * 10 + static_cast<uint32_t>(text[at] - '0');
        ++at;
    }
    if (digits == 0 || value > 0xFFFF)
        return std::nullopt;
    return static_cast<uint16_t>(value);
}

bool Expect(std::string_view text, size_t& at, char c) {
    if (at >= text.size() || text[at] != c)
        return false;
    ++at;
    return true;
}

// The lines of a text that ends at its first NUL; lines end with CR (a LF
// after it, as some writers add, belongs to the line end).
template <typename Visit>
void ForEachLine(std::string_view text, Visit&& visit) {
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos)
        text = text.substr(0, nul);
    while (!text.empty()) {
        size_t end = text.find('\r');
        std::string_view line = text.substr(0, end);
        // The split is at CR alone, so the LF of a CR LF pair turns up at the front of the next
        // line and is dropped there.
        if (!line.empty() && line.front() == '\n')
            line.remove_prefix(1);
        if (!visit(line))
            return;
        if (end == std::string_view::npos)
            return;
        text.remove_prefix(end + 1);
    }
}

}  // namespace

std::optional<FtnAddress> ParseAddress(std::string_view text) {
    text = platform::TrimBlanks(text);
    size_t at = 0;
    FtnAddress a{};
    const auto zone = Part(text, at);
    if (!zone || *zone == 0 || !Expect(text, at, ':'))
        return std::nullopt;
    const auto net = Part(text, at);
    if (!net || !Expect(text, at, '/'))
        return std::nullopt;
    const auto node = Part(text, at);
    if (!node)
        return std::nullopt;
    a.zone = *zone;
    a.net = *net;
    a.node = *node;
    // Without a dot the point keeps the 0 it was initialised with. A dot with no number behind it
    // is refused, not read as point 0.
    if (at < text.size() && text[at] == '.') {
        ++at;
        const auto point = Part(text, at);
        if (!point)
            return std::nullopt;
        a.point = *point;
    }
    if (at < text.size()) {
        // A domain: letters, digits and a few marks, no blanks.
        if (text[at] != '@' || at + 1 == text.size())
            return std::nullopt;
        for (size_t i = at + 1; i < text.size(); ++i) {
            const char c = text[i];
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
            if (!ok)
                return std::nullopt;
        }
    }
    return a;
}

std::string FormatAddress(const FtnAddress& a) {
    std::string out =
        std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
    if (a.point != 0)
        out += "." + std::to_string(a.point);
    return out;
}

std::optional<FtnAddress> MsgidAddress(std::string_view msgid) {
    msgid = platform::TrimBlanks(msgid);
    const size_t blank = msgid.find(' ');
    return ParseAddress(blank == std::string_view::npos ? msgid : msgid.substr(0, blank));
}

std::optional<FtnAddress> OriginAddress(std::string_view body) {
    static constexpr std::string_view kOrigin = " * Origin:";
    std::optional<FtnAddress> found;
    ForEachLine(body, [&](std::string_view line) {
        if (line.substr(0, kOrigin.size()) != kOrigin)
            return true;
        const std::string_view rest = platform::TrimBlanks(line);
        // The last bracket counts, as the free text may hold its own: "Home (BBS) (2:5020/1)"
        // gives 2:5020/1. With ')' as the last character, the bracket is at most at size - 2, so
        // the length computed below cannot wrap.
        const size_t open = rest.rfind('(');
        if (rest.empty() || rest.back() != ')' || open == std::string_view::npos)
            return true;
        // A later origin line (a quoted one comes first) wins.
        if (auto a = ParseAddress(rest.substr(open + 1, rest.size() - open - 2)))
            found = a;
        return true;
    });
    return found;
}

void ApplyNetmailKludges(std::string_view text, FtnAddress& from, FtnAddress& to) {
    if (auto intl = FindKludge(text, "INTL")) {
        // "INTL <destination> <origin>", each zone:net/node.
        const std::string_view s = *intl;
        const size_t gap = s.find(' ');
        if (gap != std::string_view::npos) {
            auto dest = ParseAddress(s.substr(0, gap));
            auto orig = ParseAddress(s.substr(gap + 1));
            // Both addresses must parse before either is written, so a half-readable INTL changes
            // nothing. A point written inside INTL is not copied.
            if (dest && orig) {
                to.zone = dest->zone;
                to.net = dest->net;
                to.node = dest->node;
                from.zone = orig->zone;
                from.net = orig->net;
                from.node = orig->node;
            }
        }
    }
    auto point = [&](std::string_view name, uint16_t& out) {
        if (auto p = FindKludge(text, name)) {
            const std::string_view s = platform::TrimBlanks(*p);
            size_t at = 0;
            const auto value = Part(s, at);
            // The number must fill the whole value: "5" sets the point, while "5x" or an empty
            // value leaves the caller's point as it was.
            if (value && at == s.size())
                out = *value;
        }
    };
    point("FMPT", from.point);
    point("TOPT", to.point);
}

}  // namespace korvina::ftn
