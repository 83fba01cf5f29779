// Small helpers for the contract's 8-bit texts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvina::platform {

// ASCII case, whatever the locale says: under an 8-bit locale the C library
// would fold bytes from 0x80 up too, and two places that fold differently
// would find different files. Everything in the system folds through these.
constexpr char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}
constexpr char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}
constexpr bool IsAsciiLetter(char c) {
    return AsciiLower(c) >= 'a' && AsciiLower(c) <= 'z';
}

// `s` without the spaces and tabs at either end.
constexpr std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Byte-wise comparison with ASCII letters folded, as echo tags and file names
// are compared; bytes from 0x80 up compare as they are.
bool EqualsNoCase(std::string_view a, std::string_view b);
int CompareNoCase(std::string_view a, std::string_view b);
std::string ToLower(std::string_view text);

// The text of a zero-terminated field of at most `capacity` bytes: up to the
// first NUL, or the whole field when it holds none.
std::string_view FieldText(const char* field, size_t capacity);

// Copies `text` into a fixed field of `capacity` bytes, cut to capacity - 1
// bytes, with a NUL behind it. Bytes behind the NUL are left as they were.
void CopyToField(char* field, size_t capacity, std::string_view text);

}  // namespace korvina::platform
