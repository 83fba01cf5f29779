// The panel's two dialogs, both modal through the platform's dialog seam.
#pragma once

class QWidget;

namespace korvina::areapanel {

// "About": what the panel is for, with an OK button.
void ShowAboutDialog(QWidget* parent);
// "Echo list": the configuration dialog, with the one setting of the list:
// areas with unread mail first. True when the user chose OK; `unreadFirst`
// then holds the choice.
bool ShowConfigDialog(QWidget* parent, bool& unreadFirst);

}  // namespace korvina::areapanel
