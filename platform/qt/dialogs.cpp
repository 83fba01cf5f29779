/*
 * Runs modal, file, font and colour dialogs either through an installed handler or through Qt's
 * own dialog. Each kind has one handler slot, which its Set function fills and which is looked at
 * on every call. Message boxes join in through InstallQtMessageBoxes: its handler turns the type
 * bits into a QMessageBox, runs that through ExecModal, and maps the button back to an ID value. A
 * modal handler therefore answers message boxes too.
 */
#include "platform/qt/dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QMessageBox>

#include "platform/messagebox.h"
#include "platform/qt/ui.h"

namespace korvina::platform {

namespace {
// A function-local static is built on first use, so a handler can be installed even while other
// files' statics are still being initialised.
ModalHandler& Modal() {
    static ModalHandler handler;
    return handler;
}
OpenFileHandler& OpenFile() {
    static OpenFileHandler handler;
    return handler;
}
FontHandler& Font() {
    static FontHandler handler;
    return handler;
}
ColourHandler& Colour() {
    static ColourHandler handler;
    return handler;
}

// Returns the old handler so that a caller can put it back later. A moved-from std::function has
// an unspecified value, so the slot is assigned anew at once.
template <typename T>
T Swap(T& slot, T next) {
    T previous = std::move(slot);
    slot = std::move(next);
    return previous;
}

// A box with a short text is laid out narrower than its own caption, which
// the window manager then cuts ("Delet... sage"). A spacer as wide as the
// caption, with room for the title bar's buttons, keeps it whole.
void KeepCaptionWhole(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr)
        return;
    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    // A caption 120 pixels wide in a font 16 high gives 120 + 6 * 16 = 216 pixels.
    const int width = metrics.horizontalAdvance(box.windowTitle()) + 6 * metrics.height();
    // Goes into a new row below the last one, across all columns, with no height: it widens the
    // box without moving its contents. The layout takes ownership of the spacer.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}
}  // namespace

int ExecModal(QDialog& dialog) {
    if (Modal())
        return Modal()(dialog);
    return dialog.exec();
}

ModalHandler SetModalHandler(ModalHandler handler) {
    return Swap(Modal(), std::move(handler));
}

QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                        const QString& filter) {
    if (OpenFile())
        return OpenFile()(parent, caption, directory, filter);
    return QFileDialog::getOpenFileName(parent, caption, directory, filter, nullptr,
                                        QFileDialog::ReadOnly);
}

OpenFileHandler SetOpenFileHandler(OpenFileHandler handler) {
    return Swap(OpenFile(), std::move(handler));
}

bool ChooseFont(QFont& font, QWidget* parent) {
    if (Font())
        return Font()(font, parent);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent);
    // On Cancel the caller's font stays as it was.
    if (ok)
        font = chosen;
    return ok;
}

FontHandler SetFontHandler(FontHandler handler) {
    return Swap(Font(), std::move(handler));
}

bool ChooseColour(QColor& colour, QWidget* parent) {
    if (Colour())
        return Colour()(colour, parent);
    const QColor chosen = QColorDialog::getColor(colour, parent);
    // An invalid colour is how QColorDialog reports Cancel.
    if (!chosen.isValid())
        return false;
    colour = chosen;
    return true;
}

ColourHandler SetColourHandler(ColourHandler handler) {
    return Swap(Colour(), std::move(handler));
}

void InstallQtMessageBoxes() {
    SetMessageBoxHandler([](void* owner, const std::string& text, const std::string& caption,
                            unsigned type) {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // The icon is a number in these four bits, not a set of flags: MB_ICONWARNING (0x30)
        // contains the bits of both MB_ICONERROR and MB_ICONQUESTION, so the whole field is
        // compared.
        switch (type & 0xF0) {
            case MB_ICONERROR:
                icon = QMessageBox::Critical;
                break;
            case MB_ICONQUESTION:
                icon = QMessageBox::Question;
                break;
            case MB_ICONWARNING:
                icon = QMessageBox::Warning;
                break;
            case MB_ICONINFORMATION:
                icon = QMessageBox::Information;
                break;
        }
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        if ((type & 0xF) == MB_YESNO)
            buttons = QMessageBox::Yes | QMessageBox::No;
        if ((type & 0xF) == MB_OKCANCEL)
            buttons = QMessageBox::Ok | QMessageBox::Cancel;
        // The owner must have been a QWidget* when it became a void*, because this cast back
        // cannot adjust the pointer.
        QMessageBox box(icon, FromAnsi(caption), FromAnsi(text), buttons,
                        static_cast<QWidget*>(owner));
        if (type & MB_DEFBUTTON2) {
            box.setDefaultButton((type & 0xF) == MB_YESNO ? QMessageBox::No : QMessageBox::Cancel);
        }
        // Has to follow the constructor, which sets the title that is measured here.
        KeepCaptionWhole(box);
        const int r = ExecModal(box);
        switch (r) {
            case QMessageBox::Yes:
                return int(IDYES);
            case QMessageBox::No:
                return int(IDNO);
            case QMessageBox::Cancel:
                return int(IDCANCEL);
            case QMessageBox::Ok:
                return int(IDOK);
            // A result that is none of these buttons, such as QDialog::Rejected from a modal
            // handler, counts as No for a Yes/No box and as Cancel for the others.
            default:
                return (type & 0xF) == MB_YESNO ? int(IDNO) : int(IDCANCEL);
        }
    });
}

}  // namespace korvina::platform
