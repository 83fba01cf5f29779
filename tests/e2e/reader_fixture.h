// The reader as a user meets it: the main window with the seven plug-ins of
// the build, started in a fresh directory on a small FidoNet tree whose
// every message is known, plus helpers that read back what the widgets show
// and that press keys and click as a user would.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/gui/main_frame.h"
#include "platform/messagebox.h"
#include "platform/qt/dialogs.h"
#include "tests/support/scoped.h"

// Readable failure messages for the widgets' texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QPoint& point, std::ostream* out) {
    *out << '(' << point.x() << ", " << point.y() << ')';
}

namespace korvina::e2e {

// What the tree holds, in the order the area list shows it.
inline constexpr char kEcho[] = "RU.KORVINA";           // four messages, last read 2
inline constexpr char kEmptyEcho[] = "SU.EMPTY";        // a JAM base without messages
inline constexpr char kMissingEcho[] = "MISSING.AREA";  // listed, but no base on disk
inline constexpr char kNetmail[] = "NetMail";           // three *.msg, lastread 1

// One message of kEcho or of the netmail as the panel should show it.
struct ShownMessage {
    QString from, to, subject;
    QStringList lines;  // the view's lines with the kludges hidden

    bool operator==(const ShownMessage&) const = default;
};
void PrintTo(const ShownMessage& message, std::ostream* out);
// Index 0 is message 1.
const std::vector<ShownMessage>& EchoMessages();
const std::vector<ShownMessage>& NetmailMessages();

// The netmail lastread file as written: the number, then two bytes of
// another program's that must survive every write.
inline constexpr unsigned char kLastReadTail[] = {0xA5, 0x5A};

struct MessageBoxCall {
    std::string text, caption;
    unsigned type;
};

class ReaderTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Creates, shows and activates the main window as start-up does, at
    // 800 by 600 pixels, or (`asLeft`) as the last run left it.
    void Start(bool asLeft = false);

    // Runs the korvina program in the reader's directory on the same tree,
    // under the offscreen platform; it closes its window after a moment.
    // Returns its exit code, or -1 when it crashed or did not end.
    int RunProgram() const;
    std::string SettingsText() const;

    // Every file below drive D, by relative name, with its bytes.
    std::map<std::string, std::vector<uint8_t>> TreeFiles() const;
    std::string NetmailDir() const;

    // What the widgets show.
    using Row = std::vector<QString>;
    std::vector<Row> ListRows() const;
    int SelectedRow() const;
    ShownMessage Shown() const;
    QStringList ViewLines() const;
    QVariantList ViewColours() const;
    bool KludgesShown() const;
    int ScrollPosition() const;
    // Whether the header captions, the values and the view are all visible
    // (true), all hidden (false); a mix fails the test.
    bool PanelVisible() const;
    // Captions of the visible top-level windows, and of the navigation bar
    // while it is docked and visible.
    QStringList VisibleWindows() const;
    std::string CurrentEcho() const;
    int CurrentNumber() const;

    // Input as the user gives it: keys to whatever has the keyboard focus,
    // clicks on the widgets themselves.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void ClickBar(const char* objectName);
    void DoubleClickRow(int row);
    void ClickRow(int row);

    std::string dir_;
    std::unique_ptr<gui::CMainFrame> frame_;
    QTreeWidget* list_ = nullptr;
    QAbstractScrollArea* view_ = nullptr;
    QDockWidget* bar_ = nullptr;
    QLabel* captions_[3] = {};
    QLabel* values_[3] = {};

    // Every message box of the run, answered with `answer_`.
    std::vector<MessageBoxCall> boxes_;
    int answer_ = platform::IDNO;
    // The captions of the modal dialogs that opened; each is handed to
    // `onDialog_`, which by default cancels it.
    QStringList dialogs_;
    std::function<int(QDialog&)> onDialog_;

  private:
    // The set-up that TearDown (or, after a failed SetUp, the fixture's end)
    // undoes.
    std::optional<fixtures::ScopedEnv> driveD_, driveF_;
    std::optional<fixtures::ScopedCurrentDirectory> cwd_;
    std::optional<fixtures::ScopedHandler<platform::MessageBoxHandler>> answerBoxes_;
    std::optional<fixtures::ScopedHandler<platform::ModalHandler>> answerModals_;
};

}  // namespace korvina::e2e
