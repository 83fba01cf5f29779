/*
 * Builds a small mail tree with known contents, runs the real main window on it and reads the
 * widgets back. One set of letters feeds both sides: WriteTree stores them on disk in the DOS code
 * page, and Expected turns the same letters into the texts the panel should show. SetUp has to
 * come before Start, because the window finds its drives, plug-in list and settings in the scratch
 * directory. Start looks up the widgets that the reading and input helpers use; those pointers are
 * null before it and dangle once frame_ is reset. TearDown undoes the set-up, window first.
 */
#include "tests/e2e/reader_fixture.h"

#include <stdlib.h>

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/core/plugin_host.h"
#include "host/core/settings.h"
#include "host/gui/host_globals.h"
#include "platform/codepage.h"
#include "platform/dospath.h"
#include "reader_plugins.h"
#include "tests/support/fastecho_writer.h"
#include "tests/support/jam_writer.h"
#include "tests/support/msg_writer.h"
#include "tests/support/scratch_dir.h"

namespace korvina::e2e {

namespace {

namespace fs = std::filesystem;

// Tossers store names, subjects and texts in the DOS code page.
std::string Oem(std::string_view utf8) {
    return platform::ConvertCodePage(utf8, "UTF-8", "CP866");
}

// A message as the test writes it: the same texts the panel must show, in
// UTF-8, with the body's lines ended by CR as a tosser ends them.
struct Letter {
    std::string from, to, subject;
    std::vector<std::string> body;
};

// Every line gets its CR, the last one too, and an empty line becomes a lone CR: {"a", "", "b"}
// gives "a\r\rb\r".
std::string Body(const Letter& letter) {
    std::string text;
    for (const std::string& line : letter.body)
        text += Oem(line) + "\r";
    return text;
}

// The order is the numbering: the first letter becomes message 1. The last letter has 82 lines, 80
// numbered ones plus tearline and origin, which gives the scrolling tests something to page
// through.
std::vector<Letter> EchoLetters() {
    std::vector<std::string> longBody;
    for (int i = 1; i <= 80; ++i)
        longBody.push_back("Line " + std::to_string(i) + " of a long message.");
    longBody.push_back("--- Test tosser 1.0");
    longBody.push_back(" * Origin: Korvina test point (2:5020/1234.5)");
    return {
        {"Ivan Petrov",
         "All",
         "Welcome to the echo",
         {"Hello, all.", "This echo is for testing the reader.", "", "--- Test tosser 1.0",
          " * Origin: Korvina test point (2:5020/1234.5)"}},
        // "Н" is the byte 0x8D in the DOS code page, and must not end a line.
        {"Сергей Иванов",
         "Ivan Petrov",
         "Re: Welcome to the echo",
         {" IP> This echo is for testing the reader.", "", "Новости: тестируем.",
          "--- Test tosser 1.0", " * Origin: Москва (2:5020/1)"}},
        {"Anna Smirnova", "Сергей Иванов", "Kludges and quotes", {"Short text.", " СИ> Новости"}},
        {"Ivan Petrov", "All", "A long message", longBody},
    };
}

struct NetLetter {
    Letter letter;
    fixtures::MsgAddress orig, dest;
};

// The first letter goes to Sysop and the other two to the reader's user, so the "to you" mark is
// tested both present and absent. As lastread is 1, the area opens on the second letter.
std::vector<NetLetter> NetLetters() {
    return {
        {{"Pavel Kelmo",
          "Sysop",
          "Point request",
          {"Hello, please add me as a point.", "--- Test tosser 1.0"}},
         {2, 5020, 1234, 5},
         {2, 5020, 1, 0}},
        {{"Sysop",
          "Pavel Kelmo",
          "Re: Point request",
          {" PK> Hello, please add me as a point.", "Done, welcome."}},
         {2, 5020, 1, 0},
         {2, 5020, 1234, 5}},
        {{"Сергей Иванов", "Pavel Kelmo", "Привет", {"Как дела?"}},
         {2, 5020, 77, 0},
         {2, 5020, 1234, 5}},
    };
}

QString Q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// The panel's header: name, two spaces, the address in parentheses.
QString WithAddress(const std::string& name, const std::string& address) {
    return Q(name) + QStringLiteral("  (") + Q(address) + QLatin1Char(')');
}

// The reader's user (korvina.cfg below): mail to that name is marked.
constexpr char kUser[] = "Pavel Kelmo";

// Must follow the panel's formatting to the character, since tests compare whole strings. The
// second netmail letter, for instance, gives the To text "Pavel Kelmo  (2:5020/1234.5)  ◄ to you".
ShownMessage Expected(const Letter& letter, const std::string& from, const std::string& to) {
    QString toText = WithAddress(letter.to, to);
    if (letter.to == kUser)
        toText += QStringLiteral("  \u25C4 to you");
    ShownMessage shown{WithAddress(letter.from, from), toText, Q(letter.subject), {}};
    for (const std::string& line : letter.body)
        shown.lines << Q(line);
    return shown;
}

// The point is written even when it is zero: {2, 5020, 1, 0} becomes "2:5020/1.0".
std::string Address(const fixtures::MsgAddress& a) {
    return std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node) +
           "." + std::to_string(a.point);
}

// The ASSERT macros return from this function only, so the caller has to check HasFatalFailure
// before it goes on.
void WriteTree(const std::string& d) {
    const fs::path root(d);
    fs::create_directories(root / "fido" / "fe");
    fs::create_directories(root / "fido" / "echo");

    fixtures::FastEchoLayout config;
    // The areas name DOS paths on drive D, which SetUp maps to this tree's root.
    // "d:\fido\echo\korvina" is therefore the base written below as fido/echo/korvina.
    config.areas = {
        {kEcho, "d:\\fido\\echo\\korvina", Oem("Эхо для проверки")},
        {kEmptyEcho, "d:\\fido\\echo\\empty", "Nothing here yet"},
        {kMissingEcho, "d:\\fido\\echo\\missing", "Its base was never written"},
    };
    ASSERT_TRUE(fixtures::WriteFastEchoConfig((root / "fido/fe/fastecho.cfg").string(), config));

    fixtures::JamBaseLayout echo;
    // Counts up by one per letter, so message 4 carries 1a2b3c43. The kludge test looks for that
    // exact MSGID, so adding or moving letters changes what it must expect.
    int serial = 0x1a2b3c40;
    for (const Letter& letter : EchoLetters()) {
        char msgid[32];
        std::snprintf(msgid, sizeof msgid, "2:5020/1 %08x", serial++);
        echo.messages.push_back(fixtures::JamEchoMessage(Oem(letter.from), Oem(letter.to),
                                                         Oem(letter.subject), Body(letter), msgid,
                                                         {"PID: TestEd 1.0", "CHRS: CP866 2"}));
    }
    // The reader's user has read up to message 2.
    echo.lastReads = {{"Pavel Kelmo", 2, 2}};
    ASSERT_TRUE(fixtures::WriteJamBase((root / "fido/echo/korvina").string(), echo));
    // A base with no messages still gets its files; that is what sets this area apart from the
    // missing one, for which nothing is written.
    ASSERT_TRUE(fixtures::WriteJamBase((root / "fido/echo/empty").string(), {}));

    std::vector<fixtures::StoredMessage> netmail;
    for (const NetLetter& mail : NetLetters()) {
        fixtures::StoredMessage m;
        m.from = Oem(mail.letter.from);
        m.to = Oem(mail.letter.to);
        m.subject = Oem(mail.letter.subject);
        m.orig = mail.orig;
        m.dest = mail.dest;
        m.msgid = "2:5020/1234.5 0badf00d";
        m.kludges = {"CHRS: CP866 2"};
        m.body = Body(mail.letter);
        netmail.push_back(m);
    }
    const std::string mailDir = (root / "fido/mail/kelmo").string();
    ASSERT_TRUE(fixtures::WriteMsgArea(mailDir, netmail));
    // With message 1 of 3 read, the list shows 2 unread. The tail bytes follow the number so that
    // a test can see whether they outlive an update of the file.
    ASSERT_TRUE(fixtures::WriteLastRead(
        mailDir, 1, std::vector<uint8_t>(std::begin(kLastReadTail), std::end(kLastReadTail))));
}

}  // namespace

void PrintTo(const ShownMessage& message, std::ostream* out) {
    *out << "From: " << message.from.toStdString() << "\nTo: " << message.to.toStdString()
         << "\nSubj: " << message.subject.toStdString() << "\n";
    for (const QString& line : message.lines)
        *out << "| " << line.toStdString() << "\n";
}

const std::vector<ShownMessage>& EchoMessages() {
    // Built on the first call and kept until the process ends, so the returned reference and its
    // elements stay valid for every test.
    static const std::vector<ShownMessage> shown = [] {
        std::vector<ShownMessage> out;
        // The sender's address from the base; echomail has none for the receiver.
        for (const Letter& letter : EchoLetters())
            out.push_back(Expected(letter, "2:5020/1.1", "0:0/0.0"));
        return out;
    }();
    return shown;
}

const std::vector<ShownMessage>& NetmailMessages() {
    static const std::vector<ShownMessage> shown = [] {
        std::vector<ShownMessage> out;
        for (const NetLetter& mail : NetLetters())
            out.push_back(Expected(mail.letter, Address(mail.orig), Address(mail.dest)));
        return out;
    }();
    return shown;
}

void ReaderTest::SetUp() {
    // Checked before anything is created, so an incomplete build fails with the plug-in's name and
    // not later as a window that lacks a panel.
    for (const char* name : kReaderPlugins) {
        ASSERT_TRUE(fs::exists(fs::path(E2E_PLUGIN_DIR) / (std::string(name) + ".dll")))
            << name << ".dll is missing from the build's plug-in directory";
    }
    dir_ = korvina::fixtures::MakeScratchDirectory("korvina-e2e-");
    ASSERT_FALSE(dir_.empty());
    WriteTree(dir_ + "/d");
    // A failed assertion inside WriteTree does not leave SetUp by itself; without this check the
    // set-up would go on with half a tree.
    if (HasFatalFailure())
        return;
    fs::create_directories(dir_ + "/f");
    // Has to be in place before the window or the program starts, as the configuration lists its
    // areas by drive letter.
    driveD_.emplace("KORVINA_DRIVE_D", (dir_ + "/d").c_str());
    driveF_.emplace("KORVINA_DRIVE_F", (dir_ + "/f").c_str());

    // The reader's own directory: the plug-ins, their list and the settings.
    fs::create_directory_symlink(E2E_PLUGIN_DIR, dir_ + "/plugins");
    {
        // The inner block closes the stream, so the list is fully on disk before a window reads
        // it. The order of the names is the load order, which the Plugins menu test relies on.
        std::ofstream list(dir_ + "/plugins.cfg");
        for (const char* name : kReaderPlugins)
            list << name << ".dll\n";
    }
    std::ofstream(dir_ + "/korvina.cfg") << "[korvina]\nname=Pavel Kelmo\naka1=2:5020/1234.5\n";
    // Entered only now that the directory is filled: the reader is started from the directory that
    // holds plugins.cfg, as RunProgram does for the separate process.
    cwd_.emplace(dir_);
    const std::string cfg = "/cfg:" + dir_ + "/korvina.cfg";
    const char* argv[] = {"korvina", cfg.c_str()};
    InitSettingsPath(2, argv);

    // The handler reads answer_ at the moment a box opens, so a test can change the answer between
    // two key presses.
    answerBoxes_.emplace(
        platform::SetMessageBoxHandler,
        [this](void*, const std::string& text, const std::string& caption, unsigned type) {
            boxes_.push_back({text, caption, type});
            return answer_;
        });
    // The title is recorded before onDialog_ runs, so a dialog shows up in dialogs_ even when it
    // is cancelled by default.
    answerModals_.emplace(platform::SetModalHandler, [this](QDialog& dialog) {
        dialogs_ << dialog.windowTitle();
        return onDialog_ ? onDialog_(dialog) : int(QDialog::Rejected);
    });
}

void ReaderTest::TearDown() {
    // The window goes first, while the handlers, the working directory and the drives it may still
    // use are in place. Resetting the handlers earlier would leave a box or dialog raised during
    // closing without an answer.
    frame_.reset();
    answerBoxes_.reset();
    answerModals_.reset();
    cwd_.reset();
    driveD_.reset();
    driveF_.reset();
    if (!dir_.empty()) {
        std::error_code ignored;
        // The plugins entry is a symbolic link, and remove_all deletes the link without following
        // it, so the build's plug-in directory stays intact. The working directory has been left
        // by now, and an error here does not fail the test.
        fs::remove_all(dir_, ignored);
    }
}

void ReaderTest::Start(bool asLeft) {
    // To restart the reader, a test resets frame_ first. The assignment alone would build the
    // second window while the first still existed.
    frame_ = std::make_unique<gui::CMainFrame>();
    ASSERT_TRUE(frame_->Create());
    if (!asLeft)
        frame_->resize(800, 600);
    frame_->show();
    frame_->activateWindow();
    // Press sends keys to the focus widget, and there is none until the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));

    // The object names are the contract with the window and its panels: renaming one there makes
    // every test that calls Start fail here.
    list_ = frame_->findChild<QTreeWidget*>(QStringLiteral("areaList"));
    view_ = frame_->findChild<QAbstractScrollArea*>(QStringLiteral("fidoView"));
    bar_ = frame_->findChild<QDockWidget*>(QStringLiteral("navigationBar"));
    ASSERT_NE(list_, nullptr);
    ASSERT_NE(view_, nullptr);
    ASSERT_NE(bar_, nullptr);
    const char* const captions[] = {"fromCaption", "toCaption", "subjectCaption"};
    const char* const values[] = {"fromValue", "toValue", "subjectValue"};
    for (int i = 0; i < 3; ++i) {
        captions_[i] = frame_->findChild<QLabel*>(QString::fromLatin1(captions[i]));
        values_[i] = frame_->findChild<QLabel*>(QString::fromLatin1(values[i]));
        ASSERT_NE(captions_[i], nullptr) << captions[i];
        ASSERT_NE(values_[i], nullptr) << values[i];
    }
}

// Covers what the in-process window cannot: real start-up and shutdown. The child inherits the
// drive variables through the copied environment, but not the message box and dialog handlers,
// which exist only in the test's process.
int ReaderTest::RunProgram() const {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KORVINA_QUIT_AFTER_MS"), QStringLiteral("500"));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(QString::fromStdString(dir_));
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(E2E_PROGRAM),
                  {QString::fromStdString("/cfg:" + dir_ + "/korvina.cfg")});
    if (!program.waitForStarted(10000))
        return -1;
    if (!program.waitForFinished(60000)) {
        program.kill();
        // Waits for the killed process to be gone, so that it no longer uses the tree when
        // TearDown removes it.
        program.waitForFinished();
        return -1;
    }
    // The exit code means something only after a normal exit, so a crash is reported as -1.
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
}

// A missing file reads as empty text. Lines are compared by prefix at position 0, so a key that
// merely contains one of the two names is kept.
std::string ReaderTest::SettingsText() const {
    std::ifstream in(dir_ + "/korvina.cfg", std::ios::binary);
    std::string kept;
    // The window's size and place, which every close keeps, are left out.
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("windowGeometry=", 0) != 0 && line.rfind("windowState=", 0) != 0)
            kept += line + "\n";
    }
    return kept;
}

std::map<std::string, std::vector<uint8_t>> ReaderTest::TreeFiles() const {
    return fixtures::SnapshotMsgDirectory(dir_ + "/d");
}

std::string ReaderTest::NetmailDir() const {
    return dir_ + "/d/fido/mail/kelmo";
}

// A row is the area's name, its message count and its unread count, as texts. Both counts are
// empty for an area without a base, and in a very long list also until they have been worked out.
std::vector<ReaderTest::Row> ReaderTest::ListRows() const {
    std::vector<Row> rows;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list_->topLevelItem(i);
        rows.push_back({item->text(0), item->text(1), item->text(2)});
    }
    return rows;
}

// Gives -1 when no row is selected, and also when several are.
int ReaderTest::SelectedRow() const {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    return selected.size() == 1 ? list_->indexOfTopLevelItem(selected.first()) : -1;
}

// Matches an expected message only while the kludges are hidden, because ViewLines returns
// whatever lines the view has at the moment.
ShownMessage ReaderTest::Shown() const {
    return {values_[0]->text(), values_[1]->text(), values_[2]->text(), ViewLines()};
}

// Read through a property of the view, looked up by name at run time. A wrong name yields an empty
// list and no compile error; the same holds for the colours and the kludge flag below.
QStringList ReaderTest::ViewLines() const {
    return view_->property("lineTexts").toStringList();
}

// One colour per entry of ViewLines, at the same index; the kludge test uses this to tell kludge
// lines from text.
QVariantList ReaderTest::ViewColours() const {
    return view_->property("lineColours").toList();
}

bool ReaderTest::KludgesShown() const {
    return view_->property("showKludges").toBool();
}

int ReaderTest::ScrollPosition() const {
    return view_->verticalScrollBar()->value();
}

// The view decides the answer and the six labels are checked against it, so a mixed state fails
// even where the caller expects false.
bool ReaderTest::PanelVisible() const {
    const bool visible = view_->isVisible();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(captions_[i]->isVisible(), visible) << captions_[i]->text().toStdString();
        EXPECT_EQ(values_[i]->isVisible(), visible) << i;
    }
    return visible;
}

QStringList ReaderTest::VisibleWindows() const {
    QStringList titles;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // A floating navigation bar is a window of its own and is found here; the isWindow test
        // below keeps it from being listed twice.
        if (window->isVisible())
            titles << window->windowTitle();
    }
    // Docked, the navigation bar is part of the frame, and still in sight.
    if (bar_ != nullptr && bar_->isVisible() && !bar_->isWindow())
        titles << bar_->windowTitle();
    // Qt promises no order for top-level widgets. The tests sort their expected titles in the same
    // way.
    titles.sort();
    return titles;
}

std::string ReaderTest::CurrentEcho() const {
    const char* echo = gui::Globals().host->CurrentEchoName();
    // The host's null, meaning no current echo, becomes an empty string, as a std::string must not
    // be built from null.
    return echo ? echo : "";
}

int ReaderTest::CurrentNumber() const {
    return gui::Globals().host->CurrentMessageNumber(nullptr);
}

void ReaderTest::Press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // Asking for the focus each time, not aiming at a fixed widget, lets a test notice when a
    // click or a panel has taken the keyboard away.
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr) << "nothing has the keyboard focus";
    QTest::keyClick(target, key, modifiers);
}

// Works for the docked and the floating bar alike, since the button is looked up inside the bar. A
// hidden button fails the test, because a user could not click it.
void ReaderTest::ClickBar(const char* objectName) {
    auto* button = bar_->findChild<QPushButton*>(QString::fromLatin1(objectName));
    ASSERT_NE(button, nullptr) << objectName;
    ASSERT_TRUE(button->isVisible()) << objectName;
    QTest::mouseClick(button, Qt::LeftButton);
}

void ReaderTest::DoubleClickRow(int row) {
    const QRect rect = list_->visualItemRect(list_->topLevelItem(row));
    ASSERT_FALSE(rect.isEmpty()) << row;
    // The rectangle is in the viewport's coordinates, and the viewport is what receives mouse
    // events in a Qt item view, so the click goes there and not to the list widget.
    QTest::mouseDClick(list_->viewport(), Qt::LeftButton, {}, rect.center());
}

void ReaderTest::ClickRow(int row) {
    const QRect rect = list_->visualItemRect(list_->topLevelItem(row));
    ASSERT_FALSE(rect.isEmpty()) << row;
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, rect.center());
}

}  // namespace korvina::e2e
