// A hot-key field: holds one key combination (a key with its modifiers),
// shows it as text, and shows "None" while it holds none. Tab and Backtab
// still move the focus; a modifier on its own sets nothing.
#pragma once

#include <QKeySequence>
#include <QLineEdit>

namespace korvina::prefs {

class CHotKeyCtrl : public QLineEdit {
  public:
    explicit CHotKeyCtrl(QWidget* parent = nullptr);

    QKeySequence HotKey() const { return hotKey_; }
    void SetHotKey(const QKeySequence& keys);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The text is only ever what the field shows of its key.
    void inputMethodEvent(QInputMethodEvent* event) override;

  private:
    QKeySequence hotKey_;
};

}  // namespace korvina::prefs
