// A scratch tree for one test: its own directory as the current directory,
// a settings file inside it, the drives mapped into it, the test plug-ins
// copied to plugins/, and a log that the plug-ins and the test append to.
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QString>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/messagebox.h"
#include "platform/qt/dialogs.h"
#include "tests/support/scoped.h"

class QListWidget;
class QWidget;

namespace korvina::prefs::testing {

class ScratchTree : public ::testing::Test {
  public:
    void SetUp() override;
    void TearDown() override;

    // Host path of a file inside the tree.
    std::string Path(const std::string& relative) const;
    void WriteFile(const std::string& relative, const std::string& contents) const;
    std::string ReadFile(const std::string& relative) const;
    bool Exists(const std::string& relative) const;
    // Copies the built test plug-in `name` (without ".dll") to `dir`.
    void InstallPlugin(const std::string& name, const std::string& dir = "plugins") const;

    // Lines of the call log so far, and the same with the log emptied.
    std::vector<std::string> Log() const;
    std::vector<std::string> TakeLog() const;
    void AppendLog(const std::string& line) const;

    // Every file under the tree (but the log) with its content, to show
    // that an operation touched nothing.
    std::map<std::string, std::string> Snapshot() const;

    std::string root_;

  private:
    // Put back when the tree goes, before it is removed; a handler that a
    // test installs at one of the seams goes with them.
    std::optional<fixtures::ScopedCurrentDirectory> cwd_;
    std::list<fixtures::ScopedEnv> env_;
    std::optional<fixtures::ScopedHandler<platform::ModalHandler>> modal_;
    std::optional<fixtures::ScopedHandler<platform::OpenFileHandler>> openFile_;
    std::optional<fixtures::ScopedHandler<platform::MessageBoxHandler>> messageBox_;
};

// Runs `body` on each modal dialog instead of its event loop; the answer is
// the dialog's result after `body` (so `body` clicks OK or Cancel).
class ModalScript {
  public:
    explicit ModalScript(std::function<void(QDialog&)> body);
    int Runs() const { return runs_; }

  private:
    std::function<void(QDialog&)> body_;
    int runs_ = 0;
    fixtures::ScopedHandler<platform::ModalHandler> handler_;
};

// Records every message box and answers it with OK.
class MessageBoxLog {
  public:
    struct Box {
        std::string text;
        std::string caption;
        unsigned type;
    };
    MessageBoxLog();
    const std::vector<Box>& Boxes() const { return boxes_; }

  private:
    std::vector<Box> boxes_;
    fixtures::ScopedHandler<platform::MessageBoxHandler> handler_;
};

template <typename T>
T* Control(QWidget& parent, const char* id) {
    T* control = parent.findChild<T*>(QString::fromLatin1(id));
    EXPECT_NE(control, nullptr) << "no control " << id;
    return control;
}

void Click(QWidget& parent, const char* id);
// The OK and Cancel buttons of a dialog's button box.
void PressOk(QWidget& dialog);
void PressCancel(QWidget& dialog);
std::vector<std::string> Items(const QListWidget& list);
// Selects the item with exactly this text, as a click on it would.
void SelectItem(QListWidget& list, const std::string& text);

}  // namespace korvina::prefs::testing
