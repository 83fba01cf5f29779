// How the panel turns a message record's 8-bit fields into display texts.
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

// A name or subject field of the record, converted from the OEM code page,
// as UTF-8. Reads no further than the field's own bytes.
std::string FieldForDisplay(const char* field, size_t capacity);

// The message body (null counts as empty) converted from the OEM code page
// with its line ends settled, as UTF-8.
std::string TextForDisplay(const char* text);

}  // namespace korvina::letterpad
