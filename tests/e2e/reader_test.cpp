// The reader from end to end, as a user drives it: the echo list, entering
// an echo with Enter or a double click, reading with the arrow keys, the
// Ctrl keys, V and the navigation bar, deleting, and leaving with Escape or
// "^"; where reading stopped kept across a restart; the Plugins menu, the
// window's size, and the program itself started and closed. After each step the test looks at what
// the widgets show, and at the end at what changed on disk.
#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimeZone>
#include <QToolBar>
#include <algorithm>
#include <set>

#include "host/core/plugin_host.h"
#include "host/gui/host_globals.h"
#include "host/gui/plugin_view.h"
#include "host/gui/resources.h"
#include "tests/e2e/reader_fixture.h"
#include "tests/plugins/areabase/foreign_lock.h"
#include "tests/support/fastecho_writer.h"
#include "tests/support/jam_writer.h"

namespace korvina::e2e {

namespace {

using Files = std::map<std::string, std::vector<uint8_t>>;
using Rows = std::vector<std::vector<QString>>;

constexpr uint32_t kNormal = 0xFFFF00;  // cyan
constexpr uint32_t kQuote = 0x00FFFF;   // yellow
constexpr uint32_t kKludge = 0xB0B0B0;  // grey
constexpr uint32_t kOrigin = 0x00FF00;  // green: tearline and origin

const QStringList kListOnly = {QStringLiteral("Korvina")};
const QStringList kListAndBar = {QStringLiteral("Korvina"), QStringLiteral("Navigation")};

// While a message is read the main window's title says where.
QStringList Reading(const char* position) {
    QStringList titles = {QString::fromUtf8(position) + QStringLiteral(" - Korvina"),
                          QStringLiteral("Navigation")};
    titles.sort();
    return titles;
}

// Names of the files added, removed or changed between two snapshots.
std::vector<std::string> Changed(const Files& before, const Files& after) {
    std::set<std::string> names;
    for (const auto& [name, bytes] : before) {
        auto it = after.find(name);
        if (it == after.end() || it->second != bytes)
            names.insert(name);
    }
    for (const auto& [name, bytes] : after) {
        if (!before.count(name))
            names.insert(name);
    }
    return {names.begin(), names.end()};
}

QVariantList Colours(std::initializer_list<uint32_t> colours) {
    QVariantList list;
    for (uint32_t c : colours)
        list << QVariant::fromValue(uint(c));
    return list;
}

const Rows kFreshRows = {
    {"RU.KORVINA", "4", "2"},  // read up to 2 of 4
    {"SU.EMPTY", "0", "0"},
    {"MISSING.AREA", "", ""},  // no base: nothing to count
    {"NetMail", "3", "2"},     // lastread 1 of 3
};

const char* const kEchoFiles[] = {"fido/echo/korvina.jdx", "fido/echo/korvina.jhr",
                                  "fido/echo/korvina.jlr"};

}  // namespace

TEST_F(ReaderTest, ReadingAnEchoWithKeysAndTheNavigationBar) {
    const Files before = TreeFiles();
    Start();

    // The echo list, with the first row chosen and the keyboard on it.
    EXPECT_EQ(ListRows(), kFreshRows);
    EXPECT_EQ(SelectedRow(), 0);
    EXPECT_TRUE(list_->isVisible());
    EXPECT_FALSE(PanelVisible());
    EXPECT_EQ(VisibleWindows(), kListOnly);
    ASSERT_EQ(QApplication::focusWidget(), list_);

    // Outside an echo the reader's keys do nothing: no move, no deletion.
    // (Home and End belong to the list here: they move its selection.)
    Press(Qt::Key_Right);
    Press(Qt::Key_Left);
    Press(Qt::Key_Delete);
    Press(Qt::Key_V);
    EXPECT_EQ(CurrentEcho(), "");
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(ListRows(), kFreshRows);
    EXPECT_EQ(SelectedRow(), 0);
    EXPECT_TRUE(list_->isVisible());

    // Enter opens the echo at its first unread message.
    Press(Qt::Key_Return);
    EXPECT_EQ(CurrentEcho(), kEcho);
    EXPECT_FALSE(list_->isVisible());
    EXPECT_TRUE(PanelVisible());
    EXPECT_EQ(VisibleWindows(), Reading("RU.KORVINA: 3 of 4"));
    EXPECT_EQ(captions_[0]->text(), "From:");
    EXPECT_EQ(captions_[1]->text(), "To:");
    EXPECT_EQ(captions_[2]->text(), "Subj:");
    EXPECT_EQ(CurrentNumber(), 3);
    EXPECT_EQ(Shown(), EchoMessages()[2]);
    EXPECT_EQ(ViewColours(), Colours({kNormal, kQuote}));
    EXPECT_FALSE(KludgesShown());
    EXPECT_EQ(QApplication::focusWidget(), view_);
    // The floating bar never takes the keyboard from the reader.
    EXPECT_EQ(QApplication::activeWindow(), frame_.get());

    struct KeyStep {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int number;  // the message shown afterwards
    };
    const KeyStep keys[] = {
        {"Right", Qt::Key_Right, Qt::NoModifier, 4},
        {"Left", Qt::Key_Left, Qt::NoModifier, 3},
        {"Left", Qt::Key_Left, Qt::NoModifier, 2},
        {"Left", Qt::Key_Left, Qt::NoModifier, 1},
        {"Left on the first message", Qt::Key_Left, Qt::NoModifier, 1},
        {"End alone", Qt::Key_End, Qt::NoModifier, 1},
        {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, 4},
        {"Right on the last message", Qt::Key_Right, Qt::NoModifier, 4},
        {"Home alone", Qt::Key_Home, Qt::NoModifier, 4},
        {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, 1},
        {"Ctrl+End again", Qt::Key_End, Qt::ControlModifier, 4},
    };
    for (const KeyStep& step : keys) {
        SCOPED_TRACE(step.what);
        Press(step.key, step.modifiers);
        EXPECT_EQ(CurrentNumber(), step.number);
        EXPECT_EQ(Shown(), EchoMessages()[step.number - 1]);
        EXPECT_EQ(QApplication::focusWidget(), view_);
    }
    EXPECT_EQ(CurrentEcho(), kEcho);

    // The long message scrolls; V shows the kludge lines and back at the
    // top, V again hides them, back at the top again.
    Press(Qt::Key_PageDown);
    const int afterPage = ScrollPosition();
    EXPECT_GT(afterPage, 0);
    Press(Qt::Key_Down);
    EXPECT_GT(ScrollPosition(), afterPage);
    Press(Qt::Key_V);
    EXPECT_TRUE(KludgesShown());
    EXPECT_EQ(ScrollPosition(), 0);
    {
        const QStringList lines = ViewLines();
        const QVariantList colours = ViewColours();
        ASSERT_EQ(lines.size(), colours.size());
        QStringList text, kludges;
        for (qsizetype i = 0; i < lines.size(); ++i)
            (colours[i].toUInt() == kKludge ? kludges : text) << lines[i];
        EXPECT_EQ(text, EchoMessages()[3].lines);
        for (const char* kludge : {"MSGID: 2:5020/1 1a2b3c43", "PID: TestEd 1.0", "CHRS: CP866 2",
                                   "SEEN-BY: 5020/1 2", "PATH: 5020/1"}) {
            EXPECT_EQ(kludges.filter(QString::fromLatin1(kludge)).size(), 1) << kludge;
        }
        EXPECT_EQ(kludges.size(), 5) << kludges.join('|').toStdString();
    }
    Press(Qt::Key_PageDown);
    EXPECT_GT(ScrollPosition(), 0);
    Press(Qt::Key_V);
    EXPECT_FALSE(KludgesShown());
    EXPECT_EQ(ScrollPosition(), 0);
    EXPECT_EQ(Shown(), EchoMessages()[3]);

    // Home and End go to the top and the bottom of the text; Space reads on,
    // a page at a time and then into the next message.
    Press(Qt::Key_End);
    const int bottom = ScrollPosition();
    EXPECT_GT(bottom, afterPage);
    EXPECT_EQ(CurrentNumber(), 4);
    Press(Qt::Key_Home);
    EXPECT_EQ(ScrollPosition(), 0);
    Press(Qt::Key_Left);
    ASSERT_EQ(CurrentNumber(), 3);
    for (int presses = 0; CurrentNumber() == 3 && presses < 100; ++presses)
        Press(Qt::Key_Space);
    EXPECT_EQ(CurrentNumber(), 4);
    EXPECT_EQ(ScrollPosition(), 0);
    int pages = 0;
    for (; ScrollPosition() < bottom && pages < 100; ++pages)
        Press(Qt::Key_Space);
    EXPECT_GT(pages, 0);
    EXPECT_EQ(ScrollPosition(), bottom);
    // Space at the end of the last message goes on to the next area with
    // unread mail (finding_test.cpp), so it is not pressed here.
    EXPECT_EQ(CurrentNumber(), 4);
    Press(Qt::Key_Home);

    // Each button of the navigation bar, clicked.
    struct ButtonStep {
        const char* button;
        int number;
    };
    for (const ButtonStep& step : {ButtonStep{"firstButton", 1}, ButtonStep{"nextButton", 2},
                                   ButtonStep{"lastButton", 4}, ButtonStep{"previousButton", 3}}) {
        SCOPED_TRACE(step.button);
        ClickBar(step.button);
        EXPECT_EQ(CurrentNumber(), step.number);
        EXPECT_EQ(Shown(), EchoMessages()[step.number - 1]);
        EXPECT_EQ(QApplication::activeWindow(), frame_.get());
    }
    // The keys still reach the reader after the clicks.
    Press(Qt::Key_Right);
    Press(Qt::Key_Left);
    EXPECT_EQ(CurrentNumber(), 3);

    // Delete asks first; No keeps the message, and the host reports the
    // panel's veto.
    Press(Qt::Key_Delete);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Are you sure?");
    EXPECT_EQ(boxes_[0].caption, "Delete Message");
    EXPECT_EQ(boxes_[0].type, unsigned(platform::MB_YESNO | platform::MB_DEFBUTTON2));
    EXPECT_EQ(CurrentNumber(), 3);
    EXPECT_EQ(Shown(), EchoMessages()[2]);
    EXPECT_EQ(gui::Globals().host->TotalMessages(nullptr), 4);
    EXPECT_EQ(gui::Globals().host->DeleteMessage(3), 2);
    // Yes deletes it: the message that followed takes its place on the
    // screen and in the count.
    answer_ = platform::IDYES;
    Press(Qt::Key_Delete);
    EXPECT_EQ(boxes_.size(), 3u);
    EXPECT_EQ(gui::Globals().host->TotalMessages(nullptr), 3);
    EXPECT_EQ(CurrentNumber(), 3);
    EXPECT_EQ(Shown(), EchoMessages()[3]);
    Press(Qt::Key_Left);
    EXPECT_EQ(Shown(), EchoMessages()[1]);
    Press(Qt::Key_Right);
    EXPECT_EQ(Shown(), EchoMessages()[3]);

    // Escape leaves the echo: the list comes back with that row read anew.
    Press(Qt::Key_Escape);
    EXPECT_EQ(CurrentEcho(), "");
    EXPECT_TRUE(list_->isVisible());
    EXPECT_FALSE(PanelVisible());
    EXPECT_EQ(VisibleWindows(), kListOnly);
    EXPECT_EQ(QApplication::focusWidget(), list_);
    Rows rows = kFreshRows;
    rows[0] = {"RU.KORVINA", "3", "0"};
    EXPECT_EQ(ListRows(), rows);
    EXPECT_EQ(SelectedRow(), 0);

    // Back in, the echo is where it was left; "^" leaves it as Escape does.
    Press(Qt::Key_Return);
    EXPECT_EQ(CurrentEcho(), kEcho);
    EXPECT_EQ(Shown(), EchoMessages()[3]);
    EXPECT_EQ(VisibleWindows(), Reading("RU.KORVINA: 3 of 3"));
    ClickBar("leaveButton");
    EXPECT_EQ(CurrentEcho(), "");
    EXPECT_TRUE(list_->isVisible());
    EXPECT_FALSE(PanelVisible());
    EXPECT_EQ(VisibleWindows(), kListOnly);
    EXPECT_EQ(ListRows(), rows);

    EXPECT_TRUE(dialogs_.empty()) << dialogs_.join(", ").toStdString();
    // The echo's files changed by the deletion and the user's last-read
    // record; nothing else of the tree.
    EXPECT_EQ(Changed(before, TreeFiles()),
              std::vector<std::string>(std::begin(kEchoFiles), std::end(kEchoFiles)));
}

// Reading an echo and starting the reader again: the list shows fewer
// unread messages and the echo opens after the last one read, from the
// user's record in the last-read file as JAM readers keep it.
TEST_F(ReaderTest, WhereReadingStoppedIsKeptAcrossARestart) {
    Start();
    EXPECT_EQ(ListRows()[0], (std::vector<QString>{"RU.KORVINA", "4", "2"}));
    Press(Qt::Key_Return);
    EXPECT_EQ(CurrentNumber(), 3);
    Press(Qt::Key_Escape);
    EXPECT_EQ(ListRows()[0], (std::vector<QString>{"RU.KORVINA", "4", "1"}));
    EXPECT_EQ(TreeFiles().at(kEchoFiles[2]), fixtures::JamLastReadRecord({"Pavel Kelmo", 3, 3}));

    frame_.reset();
    Start();
    EXPECT_EQ(ListRows()[0], (std::vector<QString>{"RU.KORVINA", "4", "1"}));
    Press(Qt::Key_Return);
    EXPECT_EQ(CurrentNumber(), 4);
    EXPECT_EQ(Shown(), EchoMessages()[3]);
    Press(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(Shown(), EchoMessages()[0]);
    Press(Qt::Key_Escape);
    // Going back to the first message does not raise it again.
    EXPECT_EQ(ListRows()[0], (std::vector<QString>{"RU.KORVINA", "4", "0"}));
    EXPECT_EQ(TreeFiles().at(kEchoFiles[2]), fixtures::JamLastReadRecord({"Pavel Kelmo", 1, 4}));
    EXPECT_TRUE(boxes_.empty());
}

// While the tosser holds the base's lock, Delete says why it did not delete,
// and the message, the count and every byte of the base stay as they were.
TEST_F(ReaderTest, ADeletionTheBaseCannotDoSaysWhyAndChangesNothing) {
    Start();
    Press(Qt::Key_Return);
    ASSERT_EQ(Shown(), EchoMessages()[2]);
    const Files before = TreeFiles();
    answer_ = platform::IDYES;
    {
        testing::ForeignLock tosser(dir_ + "/d/" + kEchoFiles[1]);
        ASSERT_TRUE(tosser.locked());
        Press(Qt::Key_Delete);
    }
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0].text, "Are you sure?");
    EXPECT_EQ(boxes_[1].caption, "Delete Message");
    EXPECT_EQ(boxes_[1].text.rfind("The message was not deleted: ", 0), 0u) << boxes_[1].text;
    EXPECT_NE(boxes_[1].text.find("locked"), std::string::npos) << boxes_[1].text;
    EXPECT_EQ(Shown(), EchoMessages()[2]);
    EXPECT_EQ(gui::Globals().host->TotalMessages(nullptr), 4);
    EXPECT_EQ(Changed(before, TreeFiles()), std::vector<std::string>{});
}

TEST_F(ReaderTest, AnEmptyEchoShowsNoMessageAndAMissingBaseCannotBeEntered) {
    const Files before = TreeFiles();
    Start();
    Press(Qt::Key_Return);
    ASSERT_EQ(Shown(), EchoMessages()[2]);
    Press(Qt::Key_Escape);

    // Down chooses the empty echo; inside it nothing moves, no message is
    // shown, and there is nothing to delete.
    Press(Qt::Key_Down);
    EXPECT_EQ(SelectedRow(), 1);
    Press(Qt::Key_Return);
    EXPECT_EQ(CurrentEcho(), kEmptyEcho);
    EXPECT_TRUE(PanelVisible());
    EXPECT_EQ(VisibleWindows(), Reading("SU.EMPTY"));
    const ShownMessage nothing{QString(), QString(), QString(), {}};
    EXPECT_EQ(Shown(), nothing);
    ClickBar("lastButton");
    ClickBar("nextButton");
    Press(Qt::Key_Right);
    Press(Qt::Key_Home, Qt::ControlModifier);
    Press(Qt::Key_Delete);
    EXPECT_EQ(Shown(), nothing);
    EXPECT_EQ(gui::Globals().host->TotalMessages(nullptr), 0);
    Press(Qt::Key_Escape);
    Rows rows = kFreshRows;
    rows[0] = {"RU.KORVINA", "4", "1"};
    EXPECT_EQ(ListRows(), rows);
    EXPECT_EQ(SelectedRow(), 1);

    // An area without a base: neither Enter nor a double click enters it.
    Press(Qt::Key_Down);
    EXPECT_EQ(SelectedRow(), 2);
    Press(Qt::Key_Return);
    DoubleClickRow(2);
    EXPECT_EQ(CurrentEcho(), "");
    EXPECT_TRUE(list_->isVisible());
    EXPECT_FALSE(PanelVisible());
    EXPECT_EQ(VisibleWindows(), kListOnly);
    EXPECT_EQ(ListRows(), rows);

    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(dialogs_.empty()) << dialogs_.join(", ").toStdString();
    EXPECT_EQ(Changed(before, TreeFiles()), std::vector<std::string>{kEchoFiles[2]});
}

TEST_F(ReaderTest, NetmailIsEnteredByDoubleClickAndRemembersItsPlace) {
    const Files before = TreeFiles();
    Start();

    // A single click only chooses the row.
    ClickRow(3);
    EXPECT_EQ(SelectedRow(), 3);
    EXPECT_EQ(CurrentEcho(), "");
    EXPECT_TRUE(list_->isVisible());

    DoubleClickRow(3);
    EXPECT_EQ(CurrentEcho(), kNetmail);
    EXPECT_FALSE(list_->isVisible());
    EXPECT_TRUE(PanelVisible());
    EXPECT_EQ(VisibleWindows(), Reading("NetMail: 2 of 3"));
    // After the one read last, with both addresses whole.
    EXPECT_EQ(Shown(), NetmailMessages()[1]);
    EXPECT_EQ(ViewColours(), Colours({kQuote, kNormal}));

    Press(Qt::Key_Left);
    EXPECT_EQ(Shown(), NetmailMessages()[0]);
    Press(Qt::Key_Right);
    EXPECT_EQ(Shown(), NetmailMessages()[1]);
    ClickBar("nextButton");
    EXPECT_EQ(Shown(), NetmailMessages()[2]);
    Press(Qt::Key_Right);  // there is no 4.msg
    EXPECT_EQ(CurrentNumber(), 3);
    EXPECT_EQ(Shown(), NetmailMessages()[2]);
    Press(Qt::Key_Delete);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Are you sure?");
    EXPECT_EQ(Shown(), NetmailMessages()[2]);

    Press(Qt::Key_Escape);
    EXPECT_TRUE(list_->isVisible());
    EXPECT_EQ(VisibleWindows(), kListOnly);
    Rows rows = kFreshRows;
    rows[3] = {"NetMail", "3", "0"};
    EXPECT_EQ(ListRows(), rows);

    // Of the whole tree, only the netmail lastread changed, and only its
    // first two bytes: the number of the highest message read.
    const Files after = TreeFiles();
    ASSERT_EQ(Changed(before, after), std::vector<std::string>{"fido/mail/kelmo/lastread"});
    const std::vector<uint8_t> lastread = {3, 0, kLastReadTail[0], kLastReadTail[1]};
    EXPECT_EQ(after.at("fido/mail/kelmo/lastread"), lastread);

    // Leaving the reader writes nothing but the window's place (which
    // SettingsText leaves out); the next start opens the netmail where it
    // was left.
    const std::string settings = SettingsText();
    frame_.reset();
    EXPECT_EQ(SettingsText(), settings);
    Start();
    EXPECT_EQ(ListRows(), rows);
    DoubleClickRow(3);
    EXPECT_EQ(CurrentEcho(), kNetmail);
    EXPECT_EQ(Shown(), NetmailMessages()[2]);
    EXPECT_TRUE(dialogs_.empty()) << dialogs_.join(", ").toStdString();
}

TEST_F(ReaderTest, ThePluginsMenuReachesEachPanelAndTheBarCanStayInSight) {
    Start();
    const QMenu* plugins = frame_->Client()->PluginsMenu();
    ASSERT_NE(plugins, nullptr);
    auto texts = [](const QMenu* menu) {
        QStringList list;
        for (const QAction* action : menu->actions())
            list << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return list;
    };
    // The panels add their entries as they are loaded, in list order.
    ASSERT_EQ(texts(plugins), (QStringList{"areapanel by Dravix", "Message viewer/editor",
                                           "Message editor", "Message list", "Navigation Bar"}));
    QList<QAction*> popups = plugins->actions();
    EXPECT_EQ(texts(popups[0]->menu()), (QStringList{"&About", "-", "&Config"}));
    EXPECT_EQ(texts(popups[1]->menu()), (QStringList{"Config", "Charset of this message"}));
    EXPECT_EQ(texts(popups[2]->menu()),
              (QStringList{"New message\tIns", "Reply\tR", "Reply by netmail\tN"}));
    EXPECT_EQ(
        texts(popups[3]->menu()),
        (QStringList{"&Messages of this area\tL", "&Threads of this area", "&Search...\tCtrl+F",
                     "Next &unread\tU", "-", "&Node look-up...\tCtrl+N"}));
    popups.removeAt(2);
    popups.removeAt(2);
    ASSERT_EQ(texts(popups[2]->menu()), (QStringList{"Config", "&Show the bar"}));

    // Navigation Bar, Config: "Always visible", OK. The bar shows over the
    // echo list at once and stays there through reading and leaving.
    onDialog_ = [](QDialog& dialog) {
        auto* always = dialog.findChild<QAbstractButton*>(QStringLiteral("alwaysVisibleRadio"));
        if (!always)
            return int(QDialog::Rejected);
        always->click();
        return int(QDialog::Accepted);
    };
    popups[2]->menu()->actions()[0]->trigger();
    EXPECT_EQ(dialogs_, QStringList{"Stepper Configuration"});
    EXPECT_EQ(VisibleWindows(), kListAndBar);
    EXPECT_TRUE(list_->isVisible());
    Press(Qt::Key_Return);
    EXPECT_EQ(VisibleWindows(), Reading("RU.KORVINA: 3 of 4"));
    EXPECT_EQ(Shown(), EchoMessages()[2]);
    Press(Qt::Key_Escape);
    EXPECT_TRUE(list_->isVisible());
    EXPECT_EQ(VisibleWindows(), kListAndBar);
    // Its buttons work from the list as well: ">" moves in no echo, "^"
    // leaves none, and nothing opens.
    ClickBar("nextButton");
    ClickBar("leaveButton");
    EXPECT_EQ(CurrentEcho(), "");
    EXPECT_TRUE(list_->isVisible());
    EXPECT_FALSE(PanelVisible());
}

TEST_F(ReaderTest, KeysMappedOnTheKeyboardPageTakeEffectAtOnceForHostAndPanels) {
    Start();
    // System, Preferences, Keyboard mapping: "Move first" on F2, "Enter echo"
    // on F3 and "Leave echo" on F4, typed into the fields, then OK.
    onDialog_ = [](QDialog& dialog) {
        auto* tabs = dialog.findChild<QTabWidget*>();
        if (tabs == nullptr)
            return int(QDialog::Rejected);
        tabs->setCurrentIndex(1);
        const std::pair<const char*, Qt::Key> typed[] = {{"keyMoveFirst", Qt::Key_F2},
                                                         {"keyEnterEcho", Qt::Key_F3},
                                                         {"keyLeaveEcho", Qt::Key_F4}};
        for (const auto& [field, key] : typed) {
            QWidget* edit = tabs->currentWidget()->findChild<QWidget*>(QString::fromLatin1(field));
            EXPECT_NE(edit, nullptr) << field;
            if (edit != nullptr)
                QTest::keyClick(edit, key);
        }
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return dialog.result();
    };
    frame_->CommandAction(gui::ID_PREFERENCES)->trigger();
    ASSERT_EQ(dialogs_, QStringList{"Preferences"});

    // Return no longer enters the echo; F3 does, through the echo list.
    Press(Qt::Key_Return);
    EXPECT_EQ(CurrentEcho(), "");
    Press(Qt::Key_F3);
    ASSERT_EQ(CurrentEcho(), kEcho);
    Press(Qt::Key_Right);
    EXPECT_EQ(CurrentNumber(), 4);
    // Ctrl+Home is no longer "Move first"; F2 is, through the message panel.
    Press(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(CurrentNumber(), 4);
    Press(Qt::Key_F2);
    EXPECT_EQ(CurrentNumber(), 1);
    EXPECT_EQ(Shown(), EchoMessages()[0]);
    // Escape stays in the echo; F4 leaves it, through the host.
    Press(Qt::Key_Escape);
    EXPECT_EQ(CurrentEcho(), kEcho);
    Press(Qt::Key_F4);
    EXPECT_EQ(CurrentEcho(), "");
    EXPECT_TRUE(list_->isVisible());

    // Kept for the next start.
    EXPECT_NE(SettingsText().find("keyMoveFirst=F2"), std::string::npos) << SettingsText();
    EXPECT_NE(SettingsText().find("keyEnterEcho=F3"), std::string::npos);
}

TEST_F(ReaderTest, ThePanelsFollowTheWindowSize) {
    Start();
    // The frame lays itself out as it is resized. (No events are run here:
    // once they run, the offscreen platform makes every window it has
    // shown the active one, the bar included, which takes the keyboard from
    // the reader; under X the bar never becomes active.)
    const auto clientRect = [this] { return QRect(QPoint(0, 0), frame_->Client()->size()); };
    frame_->resize(1000, 700);
    QRect client = clientRect();

    EXPECT_EQ(list_->geometry(), client);

    // The view fills the client window below the header; the header's
    // labels keep their fixed places whatever the width. (The docked bar
    // that comes with the echo takes its strip from the client window.)
    Press(Qt::Key_Return);
    client = clientRect();
    EXPECT_EQ(view_->geometry(), client.adjusted(0, 120, 0, 0));
    EXPECT_EQ(values_[0]->geometry(), QRect(70, 10, 650, 20));
    EXPECT_EQ(captions_[2]->geometry(), QRect(10, 70, 50, 20));
    frame_->resize(500, 400);
    client = clientRect();

    EXPECT_EQ(view_->geometry(), client.adjusted(0, 120, 0, 0));
    EXPECT_EQ(values_[0]->geometry(), QRect(70, 10, 650, 20));

    // The list was laid out while hidden, and comes back at the new size.
    Press(Qt::Key_Escape);
    EXPECT_EQ(list_->geometry(), client);
    EXPECT_TRUE(list_->isVisible());
}

TEST_F(ReaderTest, TheProgramStartsOnTheTreeAndClosesCleanly) {
    const Files before = TreeFiles();
    const std::string settings = SettingsText();
    // As a user starts it: in the directory of plugins.cfg, with /cfg:.
    EXPECT_EQ(RunProgram(), 0);
    // Neither start-up nor shutdown writes anything but the window's place:
    // the netmail area is listed (and so opened) but not read.
    EXPECT_EQ(Changed(before, TreeFiles()), std::vector<std::string>{});
    EXPECT_EQ(SettingsText(), settings);
}

// The most areas a FastEcho configuration can list, every sixteenth of them
// (and the last) on the one real base: the window shows with every row, the
// counts fill in as they come, and the real program starts and closes.
TEST_F(ReaderTest, SixtyFiveThousandAreasShowTheWindowAndTheirCounts) {
    constexpr int kAreas = 65535;
    fixtures::FastEchoLayout config;
    for (int i = 0; i < kAreas; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "AREA.%05d", i);
        const bool real = i % 16 == 0 || i == kAreas - 1;
        config.areas.push_back(
            {name, real ? "d:\\fido\\echo\\korvina" : "d:\\fido\\echo\\none" + std::to_string(i),
             ""});
    }
    ASSERT_TRUE(fixtures::WriteFastEchoConfig(dir_ + "/d/fido/fe/fastecho.cfg", config));
    EXPECT_EQ(RunProgram(), 0);

    Start();
    EXPECT_TRUE(frame_->isVisible());
    ASSERT_EQ(list_->topLevelItemCount(), kAreas + 1);  // and the netmail
    EXPECT_EQ(ListRows()[0], (Row{"AREA.00000", "4", "2"}));
    EXPECT_EQ(ListRows()[1], (Row{"AREA.00001", "", ""}));
    // The last rows are counted after the window's events; the test waits
    // for them as a user would.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return list_->topLevelItem(kAreas - 1)->text(1) == "4"; }, 600000));
    EXPECT_EQ(ListRows()[kAreas - 1], (Row{"AREA.65534", "4", "2"}));
    EXPECT_EQ(ListRows()[kAreas - 16 + 1], (Row{"AREA.65520", "4", "2"}));
}

TEST_F(ReaderTest, TheNavigationBarStartsDockedBelowTheMenusAndItsCloseButtonHidesIt) {
    Start();
    Press(Qt::Key_Return);
    ASSERT_TRUE(bar_->isVisible());
    // Docked inside the frame, right below the menu bar: no strip of an empty
    // tool bar between them, and the menus stay in reach.
    EXPECT_FALSE(bar_->isFloating());
    EXPECT_EQ(frame_->dockWidgetArea(bar_), Qt::TopDockWidgetArea);
    const QMenuBar* menus = frame_->menuBar();
    EXPECT_FALSE(frame_->Rebar()->isVisible());
    EXPECT_EQ(bar_->geometry().top(), menus->geometry().bottom() + 1);
    EXPECT_LE(bar_->geometry().bottom(), frame_->Client()->geometry().top());
    EXPECT_EQ(bar_->width(), frame_->width()) << "it spans the window";

    // Its close button hides it, through messages and echoes...
    bar_->close();
    EXPECT_FALSE(bar_->isVisible());
    Press(Qt::Key_Right);
    Press(Qt::Key_Escape);
    Press(Qt::Key_Return);
    EXPECT_FALSE(bar_->isVisible());
    // ...until Plugins, Navigation Bar, "Show the bar".
    QAction* show = nullptr;
    for (QAction* popup : frame_->Client()->PluginsMenu()->actions()) {
        if (popup->text() == "Navigation Bar")
            show = popup->menu()->actions().value(1);
    }
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->text(), "&Show the bar");
    show->trigger();
    EXPECT_TRUE(bar_->isVisible());
    EXPECT_EQ(frame_->dockWidgetArea(bar_), Qt::TopDockWidgetArea);
}

TEST_F(ReaderTest, TheWindowAndTheBarAreWhereTheUserLeftThem) {
    Start();
    frame_->setGeometry(40, 50, 700, 520);
    Press(Qt::Key_Return);
    // Dragged out of the frame, the bar floats.
    bar_->setFloating(true);
    bar_->move(250, 300);  // on the screen, where restoring keeps it
    const QPoint barAt = bar_->pos();
    const QRect frameAt = frame_->geometry();
    frame_->close();
    QCoreApplication::sendPostedEvents(frame_.get(), QEvent::MetaCall);
    frame_.reset();

    Start(true);
    EXPECT_EQ(frame_->geometry(), frameAt);
    Press(Qt::Key_Return);
    ASSERT_TRUE(bar_->isVisible());
    EXPECT_TRUE(bar_->isFloating());
    EXPECT_EQ(bar_->pos(), barAt);

    // Docked again, it is docked the next time.
    frame_->addDockWidget(Qt::TopDockWidgetArea, bar_);
    bar_->setFloating(false);
    frame_->close();
    QCoreApplication::sendPostedEvents(frame_.get(), QEvent::MetaCall);
    frame_.reset();
    Start(true);
    Press(Qt::Key_Return);
    EXPECT_FALSE(bar_->isFloating());
    EXPECT_EQ(frame_->dockWidgetArea(bar_), Qt::TopDockWidgetArea);
}

// The header says what a FidoNet reader says about a message, and the main
// window's title and status bar follow it while moving.
TEST_F(ReaderTest, TheHeaderTitleAndStatusBarFollowTheMessage) {
    Start();
    auto label = [&](const char* name) {
        auto* l = frame_->findChild<QLabel*>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("?");
    };
    auto status = [&] { return frame_->statusBar()->currentMessage(); };
    EXPECT_EQ(frame_->windowTitle(), "Korvina");
    EXPECT_EQ(status(), "");

    Press(Qt::Key_Return);
    ASSERT_EQ(CurrentEcho(), kEcho);
    EXPECT_EQ(label("positionValue"), "RU.KORVINA: 3 of 4");
    EXPECT_EQ(label("charsetValue"), "CP866 (CHRS)");  // the tosser wrote a CHRS kludge
    EXPECT_EQ(frame_->windowTitle(), "RU.KORVINA: 3 of 4 - Korvina");
    EXPECT_EQ(status(), "Message 3 of 4 in RU.KORVINA    CP866 (CHRS)");
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* position;
    };
    for (const Step& step : {Step{Qt::Key_Left, Qt::NoModifier, "RU.KORVINA: 2 of 4"},
                             Step{Qt::Key_End, Qt::ControlModifier, "RU.KORVINA: 4 of 4"},
                             Step{Qt::Key_Home, Qt::ControlModifier, "RU.KORVINA: 1 of 4"}}) {
        SCOPED_TRACE(step.position);
        Press(step.key, step.modifiers);
        EXPECT_EQ(label("positionValue"), step.position);
        EXPECT_EQ(frame_->windowTitle(), QString::fromLatin1(step.position) + " - Korvina");
        EXPECT_TRUE(status().startsWith(QStringLiteral("Message ") +
                                        QString::fromLatin1(step.position).section(u' ', 1, 3)))
            << status().toStdString();
    }
    Press(Qt::Key_Escape);
    EXPECT_EQ(frame_->windowTitle(), "Korvina");
    EXPECT_EQ(status(), "");

    // The netmail: the date as written (the field names no zone), the
    // attributes, and the mark on mail to the user.
    DoubleClickRow(3);
    ASSERT_EQ(CurrentEcho(), "NetMail");
    // It opens after the one read last, which is mail to the user.
    EXPECT_EQ(label("positionValue"), "NetMail: 2 of 3");
    EXPECT_TRUE(values_[1]->text().endsWith(QString::fromUtf8("\u25C4 to you")));
    EXPECT_TRUE(values_[1]->font().bold());
    Press(Qt::Key_Left);
    EXPECT_EQ(label("positionValue"), "NetMail: 1 of 3");
    const QDateTime written(QDate(2026, 12, 22), QTime(13, 45), QTimeZone::utc());
    EXPECT_EQ(label("fromDate"),
              "Written " + QLocale().toString(written, QLocale::ShortFormat) + " (as written)");
    EXPECT_EQ(label("toDate"), "");
    EXPECT_EQ(label("attributesValue"), "Local");
    EXPECT_FALSE(values_[1]->font().bold());
    EXPECT_FALSE(values_[1]->text().contains("to you"));
    EXPECT_EQ(frame_->windowTitle(), "NetMail: 1 of 3 - Korvina");
}

}  // namespace korvina::e2e
