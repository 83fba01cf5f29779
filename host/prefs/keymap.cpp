/*
 * Holds which key stands for which action, translates pressed keys and keeps the mapping in the
 * settings file. The table in KeyActions() drives all of it: the constructor takes the own keys
 * from there, and Load and Save the setting names. Keys are compared only after Normalised, so
 * both sides of a comparison carry the same set of modifiers.
 */
#include "host/prefs/keymap.h"

#include <QKeySequence>
#include <string>
#include <utility>
#include <vector>

#include "host/core/settings.h"

namespace korvina::prefs {

namespace {

// The keypad flag is not among these, so Left on the keypad compares equal to the arrow key.
constexpr Qt::KeyboardModifiers kModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

size_t Index(KeyAction action) {
    return static_cast<size_t>(action);
}

std::optional<QKeyCombination> Parse(const char* text) {
    const QKeySequence sequence =
        QKeySequence::fromString(QString::fromLatin1(text), QKeySequence::PortableText);
    // A key sequence can hold several strokes, such as "Ctrl+K, Ctrl+C"; a mapping has room for
    // one, so such a text counts as unreadable.
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown)
        return std::nullopt;
    return Normalised(sequence[0]);
}

}  // namespace

const std::array<KeyActionInfo, kKeyActionCount>& KeyActions() {
    // The rows must stand in the order of the enum, as InfoOf uses the action's number as the
    // index.
    static const std::array<KeyActionInfo, kKeyActionCount> actions = {{
        {KeyAction::MovePrev, "Move prev", "keyMovePrev", QKeyCombination(Qt::Key_Left)},
        {KeyAction::MoveNext, "Move next", "keyMoveNext", QKeyCombination(Qt::Key_Right)},
        {KeyAction::MoveFirst, "Move first", "keyMoveFirst",
         QKeyCombination(Qt::ControlModifier, Qt::Key_Home)},
        {KeyAction::MoveLast, "Move last", "keyMoveLast",
         QKeyCombination(Qt::ControlModifier, Qt::Key_End)},
        {KeyAction::EnterEcho, "Enter echo", "keyEnterEcho", QKeyCombination(Qt::Key_Return)},
        {KeyAction::LeaveEcho, "Leave echo", "keyLeaveEcho", QKeyCombination(Qt::Key_Escape)},
    }};
    return actions;
}

const KeyActionInfo& InfoOf(KeyAction action) {
    return KeyActions()[Index(action)];
}

QKeyCombination Normalised(QKeyCombination key) {
    return QKeyCombination(key.keyboardModifiers() & kModifiers, key.key());
}

QString KeyText(std::optional<QKeyCombination> key) {
    if (!key)
        return QStringLiteral("None");
    return QKeySequence(*key).toString(QKeySequence::NativeText);
}

KeyMap::KeyMap() {
    for (const KeyActionInfo& info : KeyActions())
        keys_[Index(info.action)] = info.ownKey;
}

std::optional<QKeyCombination> KeyMap::Key(KeyAction action) const {
    return keys_[Index(action)];
}

void KeyMap::SetKey(KeyAction action, std::optional<QKeyCombination> key) {
    keys_[Index(action)] = key ? std::optional(Normalised(*key)) : std::nullopt;
}

std::optional<KeyAction> KeyMap::ActionOf(QKeyCombination key) const {
    key = Normalised(key);
    for (const KeyActionInfo& info : KeyActions()) {
        // An action without a key holds an empty optional, which equals no key, so it is never
        // found here.
        if (keys_[Index(info.action)] == key)
            return info.action;
    }
    return std::nullopt;
}

std::optional<QKeyCombination> KeyMap::Translate(QKeyCombination pressed) const {
    pressed = Normalised(pressed);
    // Mapped keys come first, so an own key that was given to a different action still works. With
    // Move next on Left and Move prev on Ctrl+P, Left is handed on as Right and Ctrl+P as Left.
    if (const std::optional<KeyAction> action = ActionOf(pressed))
        return InfoOf(*action).ownKey;
    // An action's own key, given to another key, is dropped; so are its
    // variants with more modifiers (Shift+Left moves back as Left does).
    // The keypad's Enter is Return to the echo list, and goes with it.
    const Qt::Key key = pressed.key() == Qt::Key_Enter ? Qt::Key_Return : pressed.key();
    for (const KeyActionInfo& info : KeyActions()) {
        const Qt::KeyboardModifiers own = info.ownKey.keyboardModifiers();
        // The press must hold at least the own key's modifiers. With Move first moved away from
        // Ctrl+Home, Ctrl+Shift+Home is dropped too, but plain Home lacks Ctrl and passes.
        if (key == info.ownKey.key() && (pressed.keyboardModifiers() & own) == own &&
            keys_[Index(info.action)] != info.ownKey)
            return std::nullopt;
    }
    return pressed;
}

void KeyMap::Load() {
    *this = KeyMap();
    // The values are gathered apart from this object, which is already back on the own keys, so
    // the early return below leaves a complete mapping.
    KeyMap loaded;
    for (const KeyActionInfo& info : KeyActions()) {
        const std::string value = ReadSetting(info.settingKey, "");
        if (value.empty())
            continue;
        std::optional<QKeyCombination> key;
        if (value != "none")
            key = Parse(value.c_str()).value_or(info.ownKey);
        loaded.keys_[Index(info.action)] = key;
    }
    // A file edited by hand may give two actions one key; then neither
    // action can be told by it, and the own keys stay.
    for (size_t i = 0; i < loaded.keys_.size(); ++i) {
        for (size_t j = i + 1; j < loaded.keys_.size(); ++j) {
            // Two actions without a key are no clash. A missing entry counts with its own key:
            // Move next set to Left, with no entry for Move prev, resets the whole mapping.
            if (loaded.keys_[i] && loaded.keys_[i] == loaded.keys_[j])
                return;
        }
    }
    *this = loaded;
}

void KeyMap::Save() const {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const KeyActionInfo& info : KeyActions()) {
        const std::optional<QKeyCombination>& key = keys_[Index(info.action)];
        // "none" has to be written out, because Load takes an empty value as the own key.
        entries.emplace_back(
            info.settingKey,
            key ? QKeySequence(*key).toString(QKeySequence::PortableText).toStdString() : "none");
    }
    WriteSettings(entries);
}

KeyMap& ActiveKeyMap() {
    static KeyMap map;
    return map;
}

}  // namespace korvina::prefs
