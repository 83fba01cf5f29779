/*
 * Turns Qt's text, keys, key state and fonts into ANSI strings, virtual-key codes and dialog
 * units. Key codes are mapped by a fixed table, while modifier state comes from the keyboard
 * unless a live HeldModifiers overrides it through one variable that all of them share.
 * DialogUnits measures a font once, on construction, and its conversions to pixels work from those
 * two numbers.
 */
#include "platform/qt/ui.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QWidget>

#include "platform/codepage.h"
#include "platform/vkeys.h"

namespace korvina::platform {

QString FromAnsi(std::string_view text) {
    return QString::fromStdString(AnsiToUtf8(text));
}

std::string ToAnsi(const QString& text) {
    return Utf8ToAnsi(text.toStdString());
}

int VirtualKeyFromQt(int key) {
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) {
        return key;  // the same ASCII codes
    }
    // Both sets of codes run without gaps, so the distance from F1 carries over: F5 gives 0x70 + 4
    // = 0x74.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + (key - Qt::Key_F1);
    // Qt names a key by the character it gives, so Shift with the semicolon key arrives as
    // Key_Colon, and Shift+Tab as Key_Backtab; such pairs share one code here.
    switch (key) {
        case Qt::Key_Backspace:
            return VK_BACK;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Shift:
            return VK_SHIFT;
        case Qt::Key_Control:
            return VK_CONTROL;
        case Qt::Key_Alt:
            return VK_MENU;
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_PageUp:
            return VK_PRIOR;
        case Qt::Key_PageDown:
            return VK_NEXT;
        case Qt::Key_End:
            return VK_END;
        case Qt::Key_Home:
            return VK_HOME;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Insert:
            return VK_INSERT;
        case Qt::Key_Delete:
            return VK_DELETE;
        // The punctuation keys of a US layout, by the key that carries them.
        case Qt::Key_Semicolon:
        case Qt::Key_Colon:
            return 0xBA;
        case Qt::Key_Equal:
        case Qt::Key_Plus:
            return 0xBB;
        case Qt::Key_Comma:
        case Qt::Key_Less:
            return 0xBC;
        case Qt::Key_Minus:
        case Qt::Key_Underscore:
            return 0xBD;
        case Qt::Key_Period:
        case Qt::Key_Greater:
            return 0xBE;
        case Qt::Key_Slash:
        case Qt::Key_Question:
            return 0xBF;
        default:
            return 0;
    }
}

int VirtualKeyFromEvent(const QKeyEvent& event) {
    return VirtualKeyFromQt(event.key());
}

namespace {
// Empty means that the keyboard itself is asked.
std::optional<Qt::KeyboardModifiers>& Held() {
    static std::optional<Qt::KeyboardModifiers> held;
    return held;
}
}  // namespace

// previous_ is copied before the value is replaced, so these objects nest. They must end in the
// reverse order of their making, or an override that has ended comes back.
HeldModifiers::HeldModifiers(Qt::KeyboardModifiers held) : previous_(Held()) {
    Held() = held;
}

HeldModifiers::~HeldModifiers() {
    Held() = previous_;
}

bool IsKeyDown(int virtualKey) {
    const Qt::KeyboardModifiers mods = Held().value_or(QGuiApplication::queryKeyboardModifiers());
    switch (virtualKey) {
        case VK_SHIFT:
            return mods & Qt::ShiftModifier;
        case VK_CONTROL:
        case VK_LCONTROL:
            return mods & Qt::ControlModifier;
        case VK_MENU:
        case VK_LMENU:
            return mods & Qt::AltModifier;
        default:
            return false;
    }
}

QFont DialogFont() {
    return QApplication::font();
}

QFont FixedSysFont() {
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

DialogUnits::DialogUnits(const QFont& font) {
    // The platform's average character width: the width of the 52 letters,
    // averaged and rounded.
    const QFontMetrics fm(font);
    const int letters = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Dividing by 26 and halving with 1 added rounds the average: 338 pixels give 13, then 14 / 2
    // = 7 for a true 6.5. The lower bound of 1 keeps units from shrinking to nothing.
    charWidth_ = std::max(1, (letters / 26 + 1) / 2);
    charHeight_ = std::max(1, fm.height());
}

int DialogUnits::X(int units) const {
    // Adding half the divisor rounds to the nearest pixel: at a character width of 7, 50 units are
    // 352 / 4 = 88.
    return (units * charWidth_ + 2) / 4;
}
int DialogUnits::Y(int units) const {
    return (units * charHeight_ + 4) / 8;
}
QSize DialogUnits::Size(int width, int height) const {
    return QSize(X(width), Y(height));
}
QRect DialogUnits::Rect(int x, int y, int width, int height) const {
    // Position and size are rounded apart, so equal widths stay equal wherever they stand, but an
    // edge can miss X(x + width) by a pixel: at a character width of 7, X(2) + X(2) is 8 while
    // X(4) is 7.
    return QRect(X(x), Y(y), X(width), Y(height));
}

void PlaceInDialogUnits(QWidget* widget, const DialogUnits& units, int x, int y, int width,
                        int height) {
    widget->setGeometry(units.Rect(x, y, width, height));
}

}  // namespace korvina::platform
