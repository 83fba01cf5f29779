// How the panel writes an address and settles the line ends of a decoded text.
#pragma once

#include <string>
#include <string_view>

#include "korvina/plugin.h"

namespace korvina::letterpad {

// "  (zone:net/node.point)", every part as an unsigned 16-bit value.
std::string FormatAddress(const FtnAddress& address);

// Turns every CR that is followed by something other than LF into LF, so
// that CR, CR LF and LF line ends all reach the view as LF. A CR at the very
// end stays (the view drops it).
void TurnLoneCarriageReturnsIntoLineFeeds(std::string& text);

}  // namespace korvina::letterpad
