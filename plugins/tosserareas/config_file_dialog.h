// The Config dialog of a tosser configuration source: the file to read,
// where the tosser runs (for the sources whose relative paths need it), and
// what the last reading found.
#pragma once

#include <QDialog>
#include <string>

#include "plugins/tosserareas/tosser_source.h"

class QLineEdit;

namespace korvina::tosser {

class ConfigFileDialog : public QDialog {
  public:
    // Shows the source's present choice; an empty field stands for the
    // default, which the field shows greyed.
    explicit ConfigFileDialog(const TosserSource& source, QWidget* parent = nullptr);

    std::string ChosenPath() const;
    std::string ChosenRunDirectory() const;

  private:
    QLineEdit* file_;
    QLineEdit* runDirectory_ = nullptr;
};

// Runs the dialog through the dialog seam; on OK hands the choice to the
// source, which reads the file again and has the host refresh its lists.
void EditSource(TosserSource& source);

}  // namespace korvina::tosser
