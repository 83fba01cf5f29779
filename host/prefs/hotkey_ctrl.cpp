/*
 * Turns key presses into one stored combination and its text. A press is normalised, compared with
 * the key already held, put to the check if one is set, and then stored through SetHotKey, which
 * changes the key and the shown text together.
 */
#include "host/prefs/hotkey_ctrl.h"

#include <QKeyEvent>

#include "host/prefs/keymap.h"

namespace korvina::prefs {

CHotKeyCtrl::CHotKeyCtrl(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);  // no caret edits; keys arrive through keyPressEvent
    setContextMenuPolicy(Qt::NoContextMenu);
    SetHotKey(std::nullopt);
}

void CHotKeyCtrl::SetHotKey(std::optional<QKeyCombination> key) {
    hotKey_ = key ? std::optional(Normalised(*key)) : std::nullopt;
    setText(KeyText(hotKey_));
}

void CHotKeyCtrl::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            QLineEdit::keyPressEvent(event);
            return;
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
        case Qt::Key_AltGr:
        case Qt::Key_unknown:
            event->accept();
            return;
        default:
            break;
    }
    event->accept();
    std::optional<QKeyCombination> typed;
    // A plain Backspace leaves this empty, which clears the field. Ctrl+Backspace has a modifier
    // and is taken as a key.
    if (key != Qt::Key_Backspace || event->modifiers() != Qt::NoModifier)
        typed = Normalised(event->keyCombination());
    // The key already held ends here, before the check is asked, so pressing it again brings no
    // message.
    if (typed == hotKey_ || (check_ && !check_(typed)))
        return;
    SetHotKey(typed);
}

void CHotKeyCtrl::inputMethodEvent(QInputMethodEvent* event) {
    event->ignore();
}

}  // namespace korvina::prefs
