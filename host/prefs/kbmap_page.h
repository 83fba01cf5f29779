// "Keyboard mapping": the keys of the reader's actions. It shows the keys in
// force, refuses a key that another action has already, and on OK puts the
// new mapping in force at once and keeps it in the settings file.
#pragma once

#include <array>

#include "host/prefs/keymap.h"
#include "host/prefs/property_sheet.h"

namespace korvina::prefs {

class CHotKeyCtrl;

// Hot-key fields (CHotKeyCtrl) named by the actions' setting keys:
// "keyMovePrev", "keyMoveNext", "keyMoveFirst", "keyMoveLast",
// "keyEnterEcho", "keyLeaveEcho"; "defaults" puts every action back on its
// own key.
class CKbMapPage : public CPropertyPage {
  public:
    // `inForce` is the mapping the reader uses; OK replaces it.
    explicit CKbMapPage(KeyMap& inForce);

    void OnInitDialog() override;
    void OnOK() override;

  private:
    // Whether `key` may become the key of `action`: no other field has it.
    bool Accepts(KeyAction action, std::optional<QKeyCombination> key);
    void ShowMap(const KeyMap& map);

    KeyMap& inForce_;
    std::array<CHotKeyCtrl*, kKeyActionCount> fields_{};
};

}  // namespace korvina::prefs
