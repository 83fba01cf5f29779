// "Stepper Configuration": the choice of when the navigation window shows.
#pragma once

#include <optional>

#include "plugins/stepper/navigation_mode.h"

class QWidget;

namespace korvina::stepper {

// Runs the dialog modally, opened on `current`. Returns the mode chosen when
// it ends with OK (the current one when nothing was clicked), nothing on
// Cancel.
std::optional<NavigationMode> RunNavigationConfig(QWidget* parent, NavigationMode current);

}  // namespace korvina::stepper
