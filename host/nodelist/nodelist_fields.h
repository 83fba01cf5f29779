// Cutting a nodelist line into its fields, without copying: the pieces that
// SplitNodelistLine and the compiler's store both build on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/nodelist/nodelist_compiler.h"

namespace korvina::nodelist {

// bbs, place, name, phone, other; the first three get spaces for underscores.
inline constexpr size_t kTextFields = 5;
inline constexpr size_t kSpacedFields = 3;

struct LineFields {
    NodelistEntryKind kind = NodelistEntryKind::Node;
    int32_t number = 0;
    std::string_view text[kTextFields];  // views into the line, as read
};

NodelistEntryKind KindOfKeyword(std::string_view keyword);

// The number field's value: see SplitNodelistLine.
int32_t ParseNumber(std::string_view field);

LineFields SplitFields(std::string_view line);

// Reads "zone:net/node" from the front of a Boss line's address as far as it
// matches, each number read like ParseNumber but needing at least one digit.
// A counter whose number is not matched keeps its value.
void ScanBossAddress(std::string_view text, int32_t& zone, int32_t& net, int32_t& node);

}  // namespace korvina::nodelist
