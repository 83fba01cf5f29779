// The platform's window notions in their Qt form: keys, key state, colours,
// fonts and dialog units.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QKeyEvent;
class QWidget;

namespace korvina::platform {

// The contract's 8-bit texts that are not message texts (settings values,
// names, descriptions, menu items) are in the ANSI code page; the toolkit
// takes and gives Unicode.
QString FromAnsi(std::string_view text);
std::string ToAnsi(const QString& text);

// The virtual-key code (platform/vkeys.h) of a Qt key, or 0 when it has none.
int VirtualKeyFromQt(int qtKey);
int VirtualKeyFromEvent(const QKeyEvent& event);

// Whether a key is held down now, as GetKeyState's high bit tells: VK_SHIFT,
// VK_CONTROL, VK_MENU and their left-hand variants (Qt does not tell left
// from right, so the left-hand codes answer for either hand).
bool IsKeyDown(int virtualKey);

// While one lives, IsKeyDown answers for `held` instead of the keyboard, so
// that a key handed on in place of another (the host's key mapping) comes
// with the modifiers that the other key has.
class HeldModifiers {
  public:
    explicit HeldModifiers(Qt::KeyboardModifiers held);
    ~HeldModifiers();
    HeldModifiers(const HeldModifiers&) = delete;
    HeldModifiers& operator=(const HeldModifiers&) = delete;

  private:
    std::optional<Qt::KeyboardModifiers> previous_;
};

// A COLORREF (red in the low byte, then green, then blue).
inline QColor FromColorRef(uint32_t ref) {
    return QColor(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
}
constexpr uint32_t Rgb(int r, int g, int b) {
    return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) |
           (static_cast<uint32_t>(b) << 16);
}

// "MS Sans Serif" 8 of the dialog templates: the application's font.
QFont DialogFont();
// "FixedSys": the system's fixed-pitch font at its normal size.
QFont FixedSysFont();

// Dialog units of a font: a horizontal unit is a quarter of the font's
// average character width, a vertical unit an eighth of its height.
class DialogUnits {
  public:
    explicit DialogUnits(const QFont& font = DialogFont());
    int X(int units) const;
    int Y(int units) const;
    QSize Size(int width, int height) const;
    QRect Rect(int x, int y, int width, int height) const;
    int averageCharWidth() const { return charWidth_; }
    int charHeight() const { return charHeight_; }

  private:
    int charWidth_;
    int charHeight_;
};

// Places `widget` at the dialog-unit rectangle (x, y, width, height) of its
// parent, using the units of `units`.
void PlaceInDialogUnits(QWidget* widget, const DialogUnits& units, int x, int y, int width,
                        int height);

// The QWidget behind a window handle of the contract.
inline QWidget* WidgetFromHandle(void* handle) {
    return static_cast<QWidget*>(handle);
}

}  // namespace korvina::platform
