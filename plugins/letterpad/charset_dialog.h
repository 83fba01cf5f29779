// "Charset of this message": the per-message override of the charset.
#pragma once

#include <optional>
#include <string>

class QWidget;

namespace korvina::letterpad {

// Runs the modal dialog (object name "charsetDialog") with a list
// ("charsetList") whose first entry reads the message as it says itself
// and the others name charsets; `current` is selected when it opens ("" the
// first entry). The identifier chosen, "" for the first entry, or nothing
// when cancelled.
std::optional<std::string> ChooseMessageCharset(QWidget* parent, const std::string& current);

}  // namespace korvina::letterpad
