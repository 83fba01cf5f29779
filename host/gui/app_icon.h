// Icon 128: the application's icon, for the frame and the About box.
#pragma once

#include <QIcon>

namespace korvina::gui {

// A letter in front of a blue disc, drawn in code at the usual icon sizes.
QIcon AppIcon();

}  // namespace korvina::gui
