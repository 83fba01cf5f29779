// Telling an FTN address from other text, for the AKAs the user types.
#pragma once

#include <string_view>

namespace korvina::prefs {

// zone:net/node, optionally .point and @domain (2:5020/1234, 2:5020/1234.5,
// 2:5020/1234@fidonet); numbers in 0..65535, the zone from 1; no blanks.
bool IsFtnAddress(std::string_view text);

// What the user is told when an AKA is not an address.
inline constexpr char kTextAkaFormat[] =
    "An AKA is an FTN address: zone:net/node, or zone:net/node.point for a "
    "point, optionally followed by @domain.\n\n"
    "For example 2:5020/1234, 2:5020/1234.5 or 2:5020/1234@fidonet.";

}  // namespace korvina::prefs
