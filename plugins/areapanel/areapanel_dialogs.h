// The panel's two dialogs, both modal through the platform's dialog seam.
#pragma once

class QWidget;

namespace korvina::areapanel {

// "About": what the panel is for, with an OK button.
void ShowAboutDialog(QWidget* parent);
// "Echo list": the configuration dialog. The list keeps no settings of its
// own, and the dialog says so and where its areas come from.
void ShowConfigDialog(QWidget* parent);

}  // namespace korvina::areapanel
