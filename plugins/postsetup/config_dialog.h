// The netmail area's configuration dialog: name, description and directory.
#pragma once

#include <QDialog>
#include <string>

class QLineEdit;

namespace korvina::postsetup {

// The three settings, as 8-bit texts in the ANSI code page.
struct NetmailSettings {
    std::string name;
    std::string description;
    std::string path;
};

// Dialog 9000: three labelled edits (ids 9000 name, 9001 description, 9002
// path, also their object names "name", "description" and "path"), OK and
// Cancel, laid out in dialog units of the dialog font.
class ConfigDialog : public QDialog {
  public:
    explicit ConfigDialog(const NetmailSettings& settings, QWidget* parent = nullptr);

    // What the edits hold now.
    NetmailSettings Values() const;

  private:
    QLineEdit* name_;
    QLineEdit* description_;
    QLineEdit* path_;
};

// Runs the dialog modally through the dialog seam; on OK copies the edits
// back into `settings` and returns true, on Cancel or close leaves them.
bool EditSettings(NetmailSettings& settings);

}  // namespace korvina::postsetup
