/*
 * Checks a text against the address form in a single pass from left to right. The helpers share
 * one position and move it past what they accept; the optional parts are tried only where their
 * sign, a dot or an at sign, stands. The text passes only when the position ends exactly at its
 * end, so a trailing blank or a second point fails.
 */
#include "host/prefs/ftn_address.h"

namespace korvina::prefs {

namespace {

// Reads a decimal number of 1 to 5 digits up to 65535 at `pos`.
bool Number(std::string_view text, size_t& pos, unsigned min) {
    const size_t start = pos;
    unsigned value = 0;
    // Stopping after five digits keeps the value at 99999 or less, so it cannot overflow. A sixth
    // digit is caught by moreDigits below: "123456" fails though "12345" was read.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 5) {
        value = value * 10 + unsigned(text[pos] - '0');
        ++pos;
    }
    const bool moreDigits = pos < text.size() && text[pos] >= '0' && text[pos] <= '9';
    return pos > start && !moreDigits && value >= min && value <= 65535;
}

bool Expect(std::string_view text, size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

bool DomainChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

}  // namespace

bool IsFtnAddress(std::string_view text) {
    size_t pos = 0;
    if (!Number(text, pos, 1) || !Expect(text, pos, ':') || !Number(text, pos, 0) ||
        !Expect(text, pos, '/') || !Number(text, pos, 0))
        return false;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        if (!Number(text, pos, 0))
            return false;
    }
    if (pos < text.size() && text[pos] == '@') {
        ++pos;
        const size_t start = pos;
        while (pos < text.size() && DomainChar(text[pos]))
            ++pos;
        if (pos == start)
            return false;
    }
    return pos == text.size();
}

}  // namespace korvina::prefs
