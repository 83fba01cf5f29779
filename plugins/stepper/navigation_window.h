// The floating "Navigation" window: five buttons that move through the
// current echo and leave it, all through the host's services.
#pragma once

#include <QDialog>

#include "korvina/plugin.h"
#include "plugins/stepper/navigation_mode.h"

namespace korvina::stepper {

class NavigationWindow : public QDialog {
  public:
    // `services` must outlive the window. Created hidden; `owner` (the host's
    // main window, may be null) keeps it on top of itself.
    NavigationWindow(const HostServices& services, QWidget* owner);

    NavigationMode Mode() const { return mode_; }
    void SetMode(NavigationMode mode) { mode_ = mode; }
    // Shows or hides the window as the mode and the host's current echo say.
    void ApplyVisibility();

    // Enter and Escape must not close the bar: only the mode decides.
    void accept() override {}
    void reject() override {}

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    const HostServices& services_;
    NavigationMode mode_ = NavigationMode::MailReadOnly;
    bool placed_ = false;
};

}  // namespace korvina::stepper
