/*
 * Compares, folds and copies 8-bit text with ASCII-only case rules, and moves it in and out of
 * fixed-size, zero-terminated fields.
 */
#include "platform/strings.h"

#include <algorithm>
#include <cstring>

namespace korvina::platform {

int CompareNoCase(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Unsigned, so that bytes from 0x80 up sort after the ASCII ones even where char is
        // signed.
        const auto x = static_cast<unsigned char>(AsciiLower(a[i]));
        const auto y = static_cast<unsigned char>(AsciiLower(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    // One is a prefix of the other, and the shorter sorts first: "abc" comes before "ABCD".
    return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

std::string ToLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = AsciiLower(c);
    return out;
}

std::string_view FieldText(const char* field, size_t capacity) {
    const void* nul = std::memchr(field, 0, capacity);
    return std::string_view(field, nul ? static_cast<const char*>(nul) - field : capacity);
}

void CopyToField(char* field, size_t capacity, std::string_view text) {
    // There is no room even for the NUL, and capacity - 1 would wrap round to a huge size.
    if (capacity == 0)
        return;
    const size_t n = std::min(text.size(), capacity - 1);
    if (n > 0)
        std::memcpy(field, text.data(), n);  // an empty view may carry a null pointer
    field[n] = '\0';
}

}  // namespace korvina::platform
