// Help → Keys: the reader's and the editor's keys in one list, the mapped
// ones as the Keyboard mapping page has them now.
#pragma once

#include <string>

namespace korvina::gui {

std::string KeysHelpText();

}  // namespace korvina::gui
