// The panel's two dialogs, both modal through the platform's dialog seam.
#pragma once

class QWidget;

namespace korvina::areapanel {

// "About": what the panel is for, with an OK button.
void ShowAboutDialog(QWidget* parent);
// "Dialog": the configuration dialog. The panel has nothing to configure
// yet, so it holds only OK and Cancel and neither changes anything.
void ShowConfigDialog(QWidget* parent);

}  // namespace korvina::areapanel
