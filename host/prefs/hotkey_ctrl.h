// A hot-key field: holds one key combination (a key with its modifiers) or
// none, and shows it as text ("None" for none). Backspace takes the key
// away; Tab and Backtab still move the focus; a modifier on its own sets
// nothing.
#pragma once

#include <QKeyCombination>
#include <QLineEdit>
#include <functional>
#include <optional>

namespace korvina::prefs {

class CHotKeyCtrl : public QLineEdit {
  public:
    // Asked before a typed key replaces the field's; false keeps the old one.
    using Check = std::function<bool(std::optional<QKeyCombination> key)>;

    explicit CHotKeyCtrl(QWidget* parent = nullptr);

    std::optional<QKeyCombination> HotKey() const { return hotKey_; }
    void SetHotKey(std::optional<QKeyCombination> key);
    void SetCheck(Check check) { check_ = std::move(check); }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The text is only ever what the field shows of its key.
    void inputMethodEvent(QInputMethodEvent* event) override;

  private:
    std::optional<QKeyCombination> hotKey_;
    Check check_;
};

}  // namespace korvina::prefs
