// Kludge lines of FidoNet messages, as the bases hand them out: a line that
// begins with the byte 0x01, then the kludge name, an optional colon and the
// value, ended by CR (or LF, or the end of the text).
#pragma once

#include <optional>
#include <string_view>

namespace korvina::ftn {

// The value of kludge `name` in one line without its 0x01 (as a JAM
// subfield holds it): "TZUTC: 0300" gives "0300" for "TZUTC". Names match
// without regard to case and must be followed by a colon or a blank; the
// value loses the blanks around it.
std::optional<std::string_view> KludgeValue(std::string_view line, std::string_view name);

// The first kludge line called `name` anywhere in a message text.
std::optional<std::string_view> FindKludge(std::string_view text, std::string_view name);

// The value of the charset kludge: CHRS, else CHARSET, else CODEPAGE.
// `lookup(name)` finds one kludge by name.
template <typename Lookup>
std::optional<std::string_view> CharsetKludge(Lookup&& lookup) {
    for (std::string_view name : {"CHRS", "CHARSET", "CODEPAGE"})
        if (auto value = lookup(name))
            return value;
    return std::nullopt;
}

// TZUTC's offset in minutes east of UTC: "0300" 180, "-0500" -300, "+0100"
// 60 (the plus sign is wrong but written), "0530" 330. Hours up to 14,
// minutes below 60, exactly four digits; anything else is no offset.
std::optional<int> ParseTzutc(std::string_view value);

}  // namespace korvina::ftn
