// Modal dialogs, file dialogs and font dialogs, behind seams.
//
// Every modal dialog of the system runs through ExecModal, every open-file
// dialog through GetOpenFileName, every font dialog through ChooseFont and
// every colour dialog through ChooseColour.
// A test installs a handler that fills the dialog in (QTest clicks, setText)
// and returns the result, so that no test ever blocks in a modal loop.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace korvina::platform {

// Returns QDialog::Accepted or QDialog::Rejected (or whatever done() got).
using ModalHandler = std::function<int(QDialog& dialog)>;
// Returns the chosen file's full path, or an empty string for Cancel.
using OpenFileHandler = std::function<QString(QWidget* parent, const QString& caption,
                                              const QString& directory, const QString& filter)>;
// Returns true and sets `font` when the user confirmed a choice.
using FontHandler = std::function<bool(QFont& font, QWidget* parent)>;
// Returns true and sets `colour` when the user confirmed a choice.
using ColourHandler = std::function<bool(QColor& colour, QWidget* parent)>;

// Runs `dialog` modally. With a handler installed the handler runs instead of
// the modal loop; a handler usually clicks OK or Cancel and returns
// dialog.result().
int ExecModal(QDialog& dialog);
ModalHandler SetModalHandler(ModalHandler handler);

// `filter` uses Qt's syntax, for example "Nodelist or pointlist files (*)".
QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                        const QString& filter);
OpenFileHandler SetOpenFileHandler(OpenFileHandler handler);

// Both start on the value passed in.
bool ChooseFont(QFont& font, QWidget* parent);
FontHandler SetFontHandler(FontHandler handler);
bool ChooseColour(QColor& colour, QWidget* parent);
ColourHandler SetColourHandler(ColourHandler handler);

// Makes MessageBox (platform/messagebox.h) show a QMessageBox run through
// ExecModal. The window program calls this once at start-up.
void InstallQtMessageBoxes();

}  // namespace korvina::platform
