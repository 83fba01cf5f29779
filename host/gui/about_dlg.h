// The About box.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace korvina::gui {

// Laid out in dialog units of the dialog font. Controls by object name:
// "icon", "version", "settings", "ok".
class CAboutDlg : public QDialog {
  public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // Runs the dialog through the modal seam.
    int DoModal();

    // What a click on the icon does: with Ctrl and Alt held down during the
    // click it shows a message box, otherwise nothing. The keyboard cannot
    // tell the left keys from the right ones here, so either hand counts.
    void OnIconClicked(Qt::KeyboardModifiers held);

    QLabel* Icon() const { return icon_; }
    QLabel* Version() const { return version_; }
    QPushButton* OkButton() const { return ok_; }
    // "Settings: " and the settings file of this run.
    QLabel* SettingsLine() const { return settings_; }

  private:
    QLabel* icon_;
    QLabel* version_;
    QPushButton* ok_;
    QLabel* settings_;
};

// Command 57664: remembers the focus, runs the About box over `owner`, and
// gives the focus back.
void ShowAboutBox(QWidget* owner);

}  // namespace korvina::gui
