// The keys of the reader's actions, as the user maps them on the Keyboard
// mapping page.
//
// The host and the panels know each action by one key of their own (Left
// for the previous message, Ctrl+Home for the first, Return for entering
// the selected echo). The key filter of the client window translates: a key
// the user mapped to an action is handed on as that action's own key, and an
// action's own key that the user moved to another key does nothing. So a
// mapping takes effect for the host's and the panels' actions alike, and no
// plug-in needs to know about it.
#pragma once

#include <QKeyCombination>
#include <QString>
#include <array>
#include <optional>

namespace korvina::prefs {

enum class KeyAction { MovePrev, MoveNext, MoveFirst, MoveLast, EnterEcho, LeaveEcho };
inline constexpr int kKeyActionCount = 6;

struct KeyActionInfo {
    KeyAction action;
    const char* label;       // as the page shows it
    const char* settingKey;  // in the host's section of the settings file
    QKeyCombination ownKey;  // the key the host or the panel knows it by
};
const std::array<KeyActionInfo, kKeyActionCount>& KeyActions();
const KeyActionInfo& InfoOf(KeyAction action);

// A key without modifiers but Shift, Ctrl, Alt and Meta.
QKeyCombination Normalised(QKeyCombination key);
// "Ctrl+Home"; "None" for no key.
QString KeyText(std::optional<QKeyCombination> key);

class KeyMap {
  public:
    // Every action on its own key.
    KeyMap();

    // The key of `action`, or none when the user took its key away.
    std::optional<QKeyCombination> Key(KeyAction action) const;
    void SetKey(KeyAction action, std::optional<QKeyCombination> key);
    // The action mapped to exactly this key.
    std::optional<KeyAction> ActionOf(QKeyCombination key) const;

    // What a pressed key stands for: the own key of the action it is mapped
    // to; nothing when it is the own key of an action that now has another
    // key (the key is then dropped); otherwise the key itself.
    std::optional<QKeyCombination> Translate(QKeyCombination pressed) const;

    // Settings keys "keyMovePrev" ... "keyLeaveEcho": the key in Qt's portable
    // text ("Ctrl+Home"), "none" for none. Missing or unreadable ones, and
    // ones that would give two actions one key, keep the own key.
    void Load();
    void Save() const;

    bool operator==(const KeyMap&) const = default;

  private:
    std::array<std::optional<QKeyCombination>, kKeyActionCount> keys_;
};

// The mapping in force in this run: loaded by the main window at start-up,
// replaced by the Keyboard mapping page on OK.
KeyMap& ActiveKeyMap();

}  // namespace korvina::prefs
