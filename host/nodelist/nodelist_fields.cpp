#include "host/nodelist/nodelist_fields.h"

#include "platform/strings.h"

namespace korvina::nodelist {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads an optionally signed decimal from the front of `text` and moves past
// it. Arithmetic is modulo 2^32, so no length of digits is undefined.
// False when no digit follows the sign.
bool ReadDecimal(std::string_view& text, int32_t& value) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t digits = i;
    uint32_t v = 0;
    while (i < text.size() && IsDigit(text[i])) {
        v = v * 10u + static_cast<uint32_t>(text[i] - '0');
        ++i;
    }
    if (i == digits)
        return false;
    if (negative)
        v = 0u - v;
    value = static_cast<int32_t>(v);  // two's complement, as C++20 defines it
    text.remove_prefix(i);
    return true;
}

// The text up to the next comma; `rest` moves behind that comma, or becomes
// empty when there is none.
std::string_view NextField(std::string_view& rest) {
    const size_t length = rest.find(',');
    if (length == std::string_view::npos) {
        const std::string_view field = rest;
        rest = std::string_view();
        return field;
    }
    const std::string_view field = rest.substr(0, length);
    rest.remove_prefix(length + 1);
    return field;
}

}  // namespace

NodelistEntryKind KindOfKeyword(std::string_view keyword) {
    struct Keyword {
        std::string_view text;
        NodelistEntryKind kind;
    };
    static constexpr Keyword kKeywords[] = {
        {"zone", NodelistEntryKind::Zone}, {"region", NodelistEntryKind::Region},
        {"host", NodelistEntryKind::Host}, {"hub", NodelistEntryKind::Hub},
        {"hold", NodelistEntryKind::Hold}, {"pvt", NodelistEntryKind::Pvt},
        {"boss", NodelistEntryKind::Boss}, {"point", NodelistEntryKind::Point},
    };
    if (keyword.empty())
        return NodelistEntryKind::Node;
    for (const Keyword& k : kKeywords) {
        if (platform::EqualsNoCase(keyword, k.text))
            return k.kind;
    }
    return NodelistEntryKind::Other;
}

int32_t ParseNumber(std::string_view field) {
    int32_t value = 0;
    return ReadDecimal(field, value) ? value : 0;
}

LineFields SplitFields(std::string_view line) {
    LineFields fields;
    std::string_view rest = line;
    const bool hasComma = line.find(',') != std::string_view::npos;
    fields.kind = KindOfKeyword(NextField(rest));
    if (!hasComma)
        return fields;
    if (fields.kind == NodelistEntryKind::Boss) {
        fields.text[0] = rest;
        return fields;
    }
    fields.number = ParseNumber(NextField(rest));
    for (size_t i = 0; i + 1 < kTextFields; ++i)
        fields.text[i] = NextField(rest);
    fields.text[kTextFields - 1] = rest;
    return fields;
}

void ScanBossAddress(std::string_view text, int32_t& zone, int32_t& net, int32_t& node) {
    if (!ReadDecimal(text, zone))
        return;
    if (text.empty() || text.front() != ':')
        return;
    text.remove_prefix(1);
    if (!ReadDecimal(text, net))
        return;
    if (text.empty() || text.front() != '/')
        return;
    text.remove_prefix(1);
    ReadDecimal(text, node);
}

}  // namespace korvina::nodelist
