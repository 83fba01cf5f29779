#include "plugins/ftninfo/kludges.h"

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
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.front() == '\x01')
            if (auto value = KludgeValue(line.substr(1), name))
                return value;
        pos = end + 1;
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
