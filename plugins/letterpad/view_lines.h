// The message view's line model: how a message text becomes coloured lines.
//
// Window-free on purpose, so that splitting, classifying and the tearline and
// origin marking are tested without widgets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvina::letterpad {

// COLORREF values: red in the low byte, then green, then blue.
inline constexpr uint32_t kBackgroundColour = 0x800000;  // navy
inline constexpr uint32_t kNormalColour = 0xFFFF00;      // cyan
inline constexpr uint32_t kQuoteColour = 0x00FFFF;       // yellow
inline constexpr uint32_t kKludgeColour = 0xB0B0B0;      // grey
inline constexpr uint32_t kTearlineColour = 0x00FF00;    // green, tearline and origin

struct ViewLine {
    uint32_t colour = kNormalColour;
    std::string text;  // without CR or LF

    bool operator==(const ViewLine&) const = default;
};

// Splits `text` at LF (a CR never shows and never ends a line), drops the
// kludge lines (first byte 0x01) unless `showKludges` (then they are grey),
// colours quoted lines yellow and marks the tearline and origin line green.
//
// Runs in time linear in the length of the text.
std::vector<ViewLine> BuildViewLines(std::string_view text, bool showKludges);

}  // namespace korvina::letterpad
