// Cutting a nodelist line into its fields without copying: what
// SplitNodelistLine, the compiler's store and the listing writer build on.
//
// The five texts (bbs, place, name, phone, other) stand in the line one
// after the other, separated by single commas, so they are kept as one run
// of bytes with the offsets where each text ends. Text i begins one byte
// behind the end of text i - 1 (behind its comma), or at the end of the run
// when the line had no more commas.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/nodelist/nodelist_compiler.h"

namespace korvina::nodelist {

inline constexpr size_t kTextFields = 5;
// bbs, place and name get spaces for underscores; they come first.
inline constexpr size_t kSpacedFields = 3;

using TextEnds = size_t[kTextFields];

inline std::string_view TextField(std::string_view texts, const TextEnds& end, size_t i) {
    const size_t begin = i == 0 ? 0 : std::min(end[i - 1] + 1, texts.size());
    return texts.substr(begin, end[i] - begin);
}

struct LineFields {
    NodelistEntryKind kind = NodelistEntryKind::Node;
    int32_t number = 0;
    std::string_view texts;  // from the start of bbs to the end of the line, as read
    TextEnds end = {0, 0, 0, 0, 0};
};

NodelistEntryKind KindOfKeyword(std::string_view keyword);

// The number field's value: see SplitNodelistLine.
int32_t ParseNumber(std::string_view field);

LineFields SplitFields(std::string_view line);

// Reads "zone:net/node" from the front of a Boss line's address as far as it
// matches, each number read like ParseNumber but needing at least one digit,
// and with underscores in front of it skipped like spaces (they are spaces
// in the entry's bbs). A counter whose number is not matched keeps its value.
void ScanBossAddress(std::string_view text, int32_t& zone, int32_t& net, int32_t& node);

// Turns every underscore of the first `size` bytes into a space.
void UnderscoresToSpaces(char* text, size_t size);
// The same, faster, for a text with at least 15 writable bytes behind it
// that the caller fills afterwards: they may be rewritten too.
void UnderscoresToSpacesPadded(char* text, size_t size);

}  // namespace korvina::nodelist
