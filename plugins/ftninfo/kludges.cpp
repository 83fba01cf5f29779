#include "plugins/ftninfo/kludges.h"

#include <algorithm>

#include "platform/strings.h"

namespace korvina::ftn {

namespace {

constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<std::string_view> KludgeValue(std::string_view line, std::string_view name) {
    if (line.size() < name.size() || !platform::EqualsNoCase(line.substr(0, name.size()), name))
        return std::nullopt;
    std::string_view rest = line.substr(name.size());
    if (!rest.empty() && rest.front() == ':')
        rest.remove_prefix(1);
    else if (!rest.empty() && !IsBlank(rest.front()))
        return std::nullopt;  // "CHRSX" is another kludge
    return Trim(rest);
}

std::optional<std::string_view> FindKludge(std::string_view text, std::string_view name) {
    // Only the lines that start with ^A are looked at, found by memchr, and
    // the next CR and LF are remembered: a long text is not walked a line at
    // a time, nor a character at a time.
    size_t cr = text.find('\r'), lf = text.find('\n');
    for (size_t at = text.find('\x01'); at != std::string_view::npos;
         at = text.find('\x01', at + 1)) {
        if (at != 0 && text[at - 1] != '\r' && text[at - 1] != '\n')
            continue;  // inside a line
        if (cr < at)
            cr = text.find('\r', at);
        if (lf < at)
            lf = text.find('\n', at);
        const size_t end = std::min({cr, lf, text.size()});
        if (auto value = KludgeValue(text.substr(at + 1, end - at - 1), name))
            return value;
    }
    return std::nullopt;
}

std::optional<int> ParseTzutc(std::string_view value) {
    int sign = 1;
    if (!value.empty() && (value.front() == '-' || value.front() == '+')) {
        sign = value.front() == '-' ? -1 : 1;
        value.remove_prefix(1);
    }
    if (value.size() != 4)
        return std::nullopt;
    for (char c : value)
        if (c < '0' || c > '9')
            return std::nullopt;
    const int hours = (value[0] - '0') * 10 + (value[1] - '0');
    const int minutes = (value[2] - '0') * 10 + (value[3] - '0');
    if (hours > 14 || minutes > 59)
        return std::nullopt;
    return sign * (hours * 60 + minutes);
}

}  // namespace korvina::ftn
