// The "Navigation" bar: five buttons that move through the current echo and
// leave it, all through the host's services.
#pragma once

#include <QDockWidget>

#include "korvina/plugin.h"
#include "plugins/stepper/navigation_mode.h"

namespace korvina::stepper {

// In a main window (the host's frame) the bar starts docked below the menu
// bar, floats when the user drags it out and docks again when dragged back;
// its place is whatever the frame kept of it from the last run. Beside any
// other owner it floats as a tool window over the owner's top-left corner.
// Its close button hides it until ShowAgain; the mode decides the rest.
class NavigationWindow : public QDockWidget {
  public:
    // `services` must outlive the window. Created hidden.
    NavigationWindow(const HostServices& services, QWidget* owner);

    NavigationMode Mode() const { return mode_; }
    void SetMode(NavigationMode mode) { mode_ = mode; }
    // Shows or hides the bar as the mode and the host's current echo say.
    void ApplyVisibility();
    // Undoes the close button: the mode decides again.
    void ShowAgain();
    bool ClosedByUser() const { return closedByUser_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void MakeButtons();
    void KeepKeyboardAway();

    const HostServices& services_;
    NavigationMode mode_ = NavigationMode::MailReadOnly;
    bool docked_ = false;
    bool placed_ = false;
    bool closedByUser_ = false;
    bool applying_ = false;
};

}  // namespace korvina::stepper
