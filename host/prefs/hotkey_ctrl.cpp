#include "host/prefs/hotkey_ctrl.h"

#include <QKeyEvent>

namespace korvina::prefs {

CHotKeyCtrl::CHotKeyCtrl(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);  // no caret edits; keys arrive through keyPressEvent
    setPlaceholderText("None");
    setContextMenuPolicy(Qt::NoContextMenu);
}

void CHotKeyCtrl::SetHotKey(const QKeySequence& keys) {
    hotKey_ = keys.isEmpty() ? QKeySequence() : QKeySequence(keys[0]);
    setText(hotKey_.toString(QKeySequence::NativeText));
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
    const Qt::KeyboardModifiers mods =
        event->modifiers() &
        (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    SetHotKey(QKeySequence(QKeyCombination(mods, static_cast<Qt::Key>(key))));
    event->accept();
}

void CHotKeyCtrl::inputMethodEvent(QInputMethodEvent* event) {
    event->ignore();
}

}  // namespace korvina::prefs
