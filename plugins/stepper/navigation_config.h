// "Stepper Configuration": the choice of when the navigation window shows.
#pragma once

#include <optional>

#include "plugins/stepper/navigation_mode.h"

class QWidget;

namespace korvina::stepper {

// Runs the dialog modally. Returns the mode of the last radio button clicked
// when it ends with OK; nothing on Cancel, or on OK before any click, since
// the dialog opens with no choice made.
std::optional<NavigationMode> RunNavigationConfig(QWidget* parent);

}  // namespace korvina::stepper
