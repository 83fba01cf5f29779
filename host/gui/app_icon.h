// Icon 128: the application's icon, for the frame and the About box.
#pragma once

#include <QIcon>

namespace korvina::gui {

// A letter in front of a blue disc, drawn in code at the usual icon sizes.
QIcon AppIcon();

// The same picture drawn at `size` pixels square, for the icon files that
// the desktop shows in its menus.
QPixmap AppIconPixmap(int size);

}  // namespace korvina::gui
