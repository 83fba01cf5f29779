// letterpad.dll against a test host: the library is loaded as the host
// loads it and driven only through its exports; what it shows is read from
// the widgets it creates in the client window.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "korvina/plugin.h"
#include "platform/library.h"
#include "platform/messagebox.h"
#include "platform/qt/dialogs.h"
#include "platform/vkeys.h"
#include "tests/support/fake_settings.h"
#include "tests/support/plugin_exports.h"
#include "tests/support/scoped.h"

namespace {

namespace platform = korvina::platform;

// The exports of the library under test, looked up by name once.
struct Letterpad {
    static korvina::fixtures::PluginExports& Get() {
        return korvina::fixtures::PluginExports::Of(LETTERPAD_DLL);
    }
};

// A host that keeps one echo of `total` messages and answers moves the way
// the real host does: a move inside the echo is told to the panel through
// OnMove before HostMove returns.
struct TestHost {
    const char* currentEcho = nullptr;
    int total = 10;
    int current = 3;
    bool hasMessage = true;
    MessageRecord record{};
    std::string text;
    std::vector<std::pair<int, int>> moves;
    int getMessageCalls = 0;
    int textReads = 0;  // the calls above that asked for the text
    // MessageInfo of the current message, served where the test sets the
    // service; its position and count are the host's.
    int infoNumber = 103;
    int infoCalls = 0;
    struct MenuItem {
        std::string popup, item;
        int position;
        MenuHandlerProc handler;
    };
    std::vector<MenuItem> menu;

    static TestHost*& Current() {
        static TestHost* host = nullptr;
        return host;
    }

    static int KORVINA_CALL Move(int number, int how) {
        TestHost& h = *Current();
        h.moves.emplace_back(number, how);
        if (how != 0 || number < 1 || number > h.total)
            return -1;
        h.current = number;
        if (Letterpad::Get().OnMove)
            Letterpad::Get().OnMove(number);
        return number;
    }
    static MessageRecord* KORVINA_CALL GetMessage(int, int withText) {
        TestHost& h = *Current();
        ++h.getMessageCalls;
        h.textReads += withText != KORVINA_TEXT_NONE;
        if (!h.hasMessage)
            return nullptr;
        h.record.text = withText ? h.text.data() : nullptr;
        return &h.record;
    }
    static int KORVINA_CALL Info(int number, MessageInfo* out) {
        TestHost& h = *Current();
        ++h.infoCalls;
        if (number > 0 || !h.hasMessage || h.total <= 0)
            return 0;
        MessageInfo info{};
        info.number = h.infoNumber;
        info.position = h.current;
        info.count = h.total;
        return KorvinaFillRecord(out, &info, sizeof info);
    }
    static int KORVINA_CALL Version() { return KORVINA_VERSION_1_2; }
    static int KORVINA_CALL Total(const char*) { return Current()->total; }
    static int KORVINA_CALL CurrentNumber(const char*) { return Current()->current; }
    static const char* KORVINA_CALL CurrentEcho() { return Current()->currentEcho; }
    static void KORVINA_CALL AddMenuItem(const char* popup, const char* item, int position,
                                         MenuHandlerProc handler) {
        Current()->menu.push_back({popup, item ? item : "", position, handler});
    }
};

void SetMessage(TestHost& host, const char* from, FtnAddress fromAddress, const char* to,
                FtnAddress toAddress, const char* subject, std::string text) {
    host.record = MessageRecord{};
    host.record.from = fromAddress;
    host.record.to = toAddress;
    std::strncpy(host.record.fromName, from, sizeof host.record.fromName - 1);
    std::strncpy(host.record.toName, to, sizeof host.record.toName - 1);
    std::strncpy(host.record.subject, subject, sizeof host.record.subject - 1);
    host.text = std::move(text);
}

class PanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(lp_.Init, nullptr) << lp_.loadError;
        TestHost::Current() = &host_;
        client_.resize(800, 600);
        client_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&client_));
        services_.hwndMain = &client_;
        services_.hwndClient = &client_;
        services_.HostMove = &TestHost::Move;
        services_.HostGetMessage = &TestHost::GetMessage;
        services_.HostGetTotalMessageNumber = &TestHost::Total;
        services_.HostGetCurrentMessageNumber = &TestHost::CurrentNumber;
        services_.HostGetCurrentEcho = &TestHost::CurrentEcho;
        services_.HostAddMenuItem = &TestHost::AddMenuItem;
        SetMessage(host_, "Sysop", {2, 5020, 123, 4}, "All", {2, 5020, 0, 0}, "Hello",
                   "First line\r MB> quoted\r--- tear\r * Origin: here (2:5020/123.4)\r");
        ASSERT_EQ(lp_.Init(&services_), 1);
        OnSize(800, 600);
    }

    void TearDown() override {
        lp_.Done();
        TestHost::Current() = nullptr;
    }

    void OnSize(int cx, int cy) {
        client_.resize(cx, cy);
        lp_.OnSize(cx, cy);
    }

    void EnterEcho() {
        host_.currentEcho = "R50.SYSOP";
        lp_.OnSetCurrentEcho(host_.currentEcho);
    }

    void LeaveEcho() {
        host_.currentEcho = nullptr;
        lp_.OnSetCurrentEcho(nullptr);
    }

    // Presses a key with or without Ctrl held, as the host forwards it.
    void Key(int vk, bool ctrl = false) {
        if (ctrl)
            QTest::keyPress(client_.windowHandle(), Qt::Key_Control, Qt::ControlModifier);
        lp_.OnKeyPressed(vk);
        if (ctrl)
            QTest::keyRelease(client_.windowHandle(), Qt::Key_Control, Qt::NoModifier);
    }

    QLabel* Label(const char* name) const { return client_.findChild<QLabel*>(name); }
    QString Text(const char* name) const { return Label(name) ? Label(name)->text() : "?"; }
    QAbstractScrollArea* View() const {
        return client_.findChild<QAbstractScrollArea*>("fidoView");
    }
    QStringList ViewLines() const { return View()->property("lineTexts").toStringList(); }

    // A test answers the dialogs at the seams for its whole run; the
    // fixture's end puts back the handlers from before.
    korvina::fixtures::ScopedHandler<platform::MessageBoxHandler> box_{
        platform::SetMessageBoxHandler, nullptr};
    korvina::fixtures::ScopedHandler<platform::ModalHandler> modal_{platform::SetModalHandler,
                                                                    nullptr};
    korvina::fixtures::ScopedHandler<platform::FontHandler> font_{platform::SetFontHandler,
                                                                  nullptr};
    korvina::fixtures::ScopedHandler<platform::ColourHandler> colour_{platform::SetColourHandler,
                                                                      nullptr};
    korvina::fixtures::PluginExports& lp_ = Letterpad::Get();
    TestHost host_;
    QWidget client_;
    HostServices services_{};
};

TEST_F(PanelTest, DescribesItselfAsAPanel) {
    int kind = 0;
    EXPECT_STREQ(lp_.GetDescription(&kind), "This is a simple plugin to view and edit messages");
    EXPECT_EQ(kind, Panel);
    // It takes part in no event it does not handle.
    EXPECT_EQ(lp_.OnGetMessage, nullptr);
    EXPECT_EQ(lp_.OnBeginCreateMessage, nullptr);
    EXPECT_EQ(lp_.OnSaveMessage, nullptr);
}

TEST_F(PanelTest, InitCreatesEveryWindowHiddenAtItsPlaceAndAddsTheMenuEntry) {
    struct {
        const char* name;
        const char* text;
        QRect rect;
    } windows[] = {
        {"fromCaption", "From:", {10, 10, 50, 20}},
        {"toCaption", "To:", {10, 40, 50, 20}},
        {"subjectCaption", "Subj:", {10, 70, 50, 20}},
        {"fromValue", "", {70, 10, 650, 20}},
        {"toValue", "", {70, 40, 650, 20}},
        {"subjectValue", "", {70, 70, 650, 20}},
    };
    for (const auto& w : windows) {
        QLabel* label = Label(w.name);
        ASSERT_NE(label, nullptr) << w.name;
        EXPECT_EQ(label->text(), w.text) << w.name;
        EXPECT_EQ(label->geometry(), w.rect) << w.name;
        EXPECT_TRUE(label->isHidden()) << w.name;
    }
    for (const char* name : {"fromEdit", "toEdit", "subjectEdit"}) {
        auto* edit = client_.findChild<QLineEdit*>(name);
        ASSERT_NE(edit, nullptr) << name;
        EXPECT_TRUE(edit->isHidden()) << name;
    }
    ASSERT_NE(View(), nullptr);
    EXPECT_TRUE(View()->isHidden());
    EXPECT_EQ(View()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    ASSERT_EQ(host_.menu.size(), 2u);
    EXPECT_EQ(host_.menu[0].popup, "Message viewer/editor");
    EXPECT_EQ(host_.menu[0].item, "Config");
    EXPECT_EQ(host_.menu[0].position, 0);
    EXPECT_EQ(host_.menu[0].handler, lp_.Config);
    EXPECT_EQ(host_.menu[1].popup, "Message viewer/editor");
    EXPECT_EQ(host_.menu[1].item, "Charset of this message");
}

TEST_F(PanelTest, EnteringAnEchoShowsItsCurrentMessage) {
    EnterEcho();
    ASSERT_EQ(host_.moves, (std::vector<std::pair<int, int>>{{3, 0}}));
    EXPECT_EQ(Text("fromValue"), "Sysop  (2:5020/123.4)");
    EXPECT_EQ(Text("toValue"), "All  (2:5020/0.0)");
    EXPECT_EQ(Text("subjectValue"), "Hello");
    EXPECT_EQ(ViewLines(), (QStringList{"First line", " MB> quoted", "--- tear",
                                        " * Origin: here (2:5020/123.4)"}));
    const QVariantList colours = View()->property("lineColours").toList();
    ASSERT_EQ(colours.size(), 4);
    EXPECT_EQ(colours[1].toUInt(), 0x00FFFFu);  // yellow quote
    EXPECT_EQ(colours[2].toUInt(), 0x00FF00u);  // green tearline
    EXPECT_EQ(colours[3].toUInt(), 0x00FF00u);  // green origin

    for (const char* name :
         {"fromCaption", "toCaption", "subjectCaption", "fromValue", "toValue", "subjectValue"}) {
        EXPECT_TRUE(Label(name)->isVisible()) << name;
    }
    EXPECT_TRUE(View()->isVisible());
    EXPECT_EQ(client_.focusWidget(), View());
    EXPECT_TRUE(client_.findChild<QLineEdit*>("fromEdit")->isHidden());

    LeaveEcho();
    EXPECT_FALSE(View()->isVisible());
    EXPECT_FALSE(Label("fromValue")->isVisible());
    EXPECT_FALSE(Label("fromCaption")->isVisible());
    // The last message stays for the next time.
    EXPECT_EQ(Text("fromValue"), "Sysop  (2:5020/123.4)");
}

TEST_F(PanelTest, HeaderFieldsAndAddresses) {
    struct {
        const char* name;
        FtnAddress address;
        const char* shown;
    } cases[] = {
        {"Sysop", {2, 5020, 123, 4}, "Sysop  (2:5020/123.4)"},
        {"Jam User", {0, 0, 0, 0}, "Jam User  (0:0/0.0)"},
        {"Far", {2, 65535, 1, 0}, "Far  (2:65535/1.0)"},
        {"\x8F\xA5\xE2\xE0", {2, 5020, 1, 0}, "Петр  (2:5020/1.0)"},  // CP866
        {"", {1, 2, 3, 4}, "  (1:2/3.4)"},
    };
    EnterEcho();
    for (const auto& c : cases) {
        SetMessage(host_, c.name, c.address, "x", {}, "\x91\xE3\xA1\xA6", "body");
        lp_.OnMove(1);
        EXPECT_EQ(Text("fromValue"), QString::fromUtf8(c.shown));
        EXPECT_EQ(Text("subjectValue"), QString::fromUtf8("Субж"));
    }
}

TEST_F(PanelTest, JamBodyWithKludgeShowsOneLine) {
    host_.text = "Hello\r\x01MSGID: 2:5020/1 1a2b3c4d\r";
    EnterEcho();
    EXPECT_EQ(ViewLines(), QStringList{"Hello"});
    Key('V');
    EXPECT_EQ(ViewLines(), (QStringList{"Hello", "\x01MSGID: 2:5020/1 1a2b3c4d"}));
}

TEST_F(PanelTest, NothingChangesWhenNoMessageComesBack) {
    EnterEcho();
    const int calls = host_.getMessageCalls;

    lp_.OnMove(-1);  // a refused move: the panel does not even ask
    EXPECT_EQ(host_.getMessageCalls, calls);

    SetMessage(host_, "Other", {1, 1, 1, 1}, "x", {}, "s", "other text");
    host_.hasMessage = false;
    lp_.OnMove(-3);  // no base: the panel asks and gets nothing
    EXPECT_EQ(host_.getMessageCalls, calls + 1);
    EXPECT_EQ(Text("fromValue"), "Sysop  (2:5020/123.4)");
    EXPECT_EQ(ViewLines().value(0), "First line");

    // An empty echo shows no message: not the one of the echo before, and
    // without asking the base to move.
    host_.hasMessage = true;
    host_.total = 0;
    host_.current = 0;
    LeaveEcho();
    const size_t moves = host_.moves.size();
    EnterEcho();
    EXPECT_EQ(host_.moves.size(), moves);
    EXPECT_EQ(Text("fromValue"), "");
    EXPECT_EQ(Text("subjectValue"), "");
    EXPECT_EQ(ViewLines().value(0), "");
    EXPECT_TRUE(View()->isVisible());
}

// After a deletion the host refreshes the panels: the message now current
// is shown, or none when the echo has become empty.
TEST_F(PanelTest, RefreshShowsTheMessageNowCurrent) {
    EnterEcho();
    SetMessage(host_, "Next", {2, 5020, 1, 0}, "All", {}, "after", "The next one");
    host_.current = 4;
    lp_.OnRefresh();
    EXPECT_EQ(host_.moves.back(), (std::pair<int, int>{4, 0}));
    EXPECT_EQ(Text("subjectValue"), "after");
    host_.total = 0;
    host_.current = 0;
    lp_.OnRefresh();
    EXPECT_EQ(Text("subjectValue"), "");
}

// A tosser adds to the open area, a packer takes from it: on the idle tick
// "N of M", the title and the status line follow, the text stays as it was
// laid out, and a quiet tick asks the host for no message at all. Only when
// the message shown has gone is the current one read and shown, in place,
// without a move. Through both ways of knowing the message: its MessageInfo
// number, and (a 1.1 base) its header.
TEST_F(PanelTest, TheHeaderFollowsTheAreaOnTheIdleTick) {
    ASSERT_NE(lp_.OnIdle, nullptr);
    for (const bool withInfo : {false, true}) {
        SCOPED_TRACE(withInfo ? "MessageInfo" : "header fields");
        lp_.Done();
        host_ = TestHost{};
        SetMessage(host_, "Sysop", {2, 5020, 123, 4}, "All", {2, 5020, 0, 0}, "Hello",
                   "First line\r MB> quoted\r");
        QStatusBar bar(&client_);
        services_.hwndStatus = &bar;
        services_.HostGetVersion = withInfo ? &TestHost::Version : nullptr;
        services_.HostGetMessageInfo = withInfo ? &TestHost::Info : nullptr;
        ASSERT_EQ(lp_.Init(&services_), 1);
        OnSize(800, 600);
        EnterEcho();
        const QStringList lines{"First line", " MB> quoted"};
        ASSERT_EQ(ViewLines(), lines);
        ASSERT_EQ(Text("positionValue"), "R50.SYSOP: 3 of 10");
        const auto status = [&] { return bar.currentMessage().section("    ", 0, 0); };
        ASSERT_EQ(status(), "Message 3 of 10 in R50.SYSOP");
        const size_t moves = host_.moves.size();
        // A text read again would show this.
        host_.text = "Read again\r";
        const auto asked = [&] { return host_.getMessageCalls + host_.infoCalls; };

        int before = asked();
        lp_.OnIdle(0);
        EXPECT_EQ(asked(), before) << "a quiet tick asks for a message";

        struct {
            const char* what;
            int current, total;
            const char* position;
        } steps[] = {
            {"tossed into", 3, 12, "R50.SYSOP: 3 of 12"},
            {"packed before it", 1, 9, "R50.SYSOP: 1 of 9"},
            {"renumbered, same count", 2, 9, "R50.SYSOP: 2 of 9"},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(step.what);
            host_.current = step.current;
            host_.total = step.total;
            const int reads = host_.textReads;
            lp_.OnIdle(0);
            EXPECT_EQ(Text("positionValue"), step.position);
            EXPECT_EQ(client_.windowTitle(), QString(step.position) + " - Korvina");
            EXPECT_EQ(status(),
                      QString("Message %1 of %2 in R50.SYSOP").arg(step.current).arg(step.total));
            EXPECT_EQ(host_.textReads, reads);
            EXPECT_EQ(ViewLines(), lines);
            EXPECT_EQ(Text("subjectValue"), "Hello");
            before = asked();
            lp_.OnIdle(0);
            EXPECT_EQ(asked(), before) << "a quiet tick after it";
        }

        // A word someone else put into the status line is not overwritten
        // by a count; the title still follows.
        bar.showMessage("No unread messages left.");
        host_.total = 10;
        lp_.OnIdle(0);
        EXPECT_EQ(client_.windowTitle(), "R50.SYSOP: 2 of 10 - Korvina");
        EXPECT_EQ(bar.currentMessage(), "No unread messages left.");

        // The message shown was packed away: the one now current is shown,
        // where the user is, and the keyboard stays where it was.
        QLineEdit elsewhere(&client_);
        elsewhere.show();
        elsewhere.setFocus();
        ASSERT_EQ(client_.focusWidget(), &elsewhere);
        SetMessage(host_, "Next", {2, 5020, 1, 0}, "All", {}, "after", "The next one\r");
        host_.infoNumber = 104;
        host_.total = 9;
        lp_.OnIdle(0);
        EXPECT_EQ(Text("subjectValue"), "after");
        EXPECT_EQ(Text("positionValue"), "R50.SYSOP: 2 of 9");
        EXPECT_EQ(ViewLines(), QStringList{"The next one"});
        EXPECT_EQ(client_.focusWidget(), &elsewhere);

        // Emptied, the area shows no message; its first new one is shown.
        host_.total = 0;
        host_.current = 0;
        lp_.OnIdle(0);
        EXPECT_EQ(Text("subjectValue"), "");
        EXPECT_EQ(ViewLines().value(0), "");
        EXPECT_EQ(client_.windowTitle(), "R50.SYSOP - Korvina");
        SetMessage(host_, "New", {2, 5020, 2, 0}, "All", {}, "first new", "New mail\r");
        host_.total = 1;
        host_.current = 1;
        lp_.OnIdle(0);
        EXPECT_EQ(Text("subjectValue"), "first new");
        EXPECT_EQ(Text("positionValue"), "R50.SYSOP: 1 of 1");
        EXPECT_EQ(host_.moves.size(), moves) << "the idle tick moved";

        // Outside an echo the tick does nothing.
        LeaveEcho();
        host_.total = 5;
        before = asked();
        lp_.OnIdle(0);
        EXPECT_EQ(asked(), before);
        EXPECT_EQ(client_.windowTitle(), "");
        services_.hwndStatus = nullptr;
    }
}

TEST_F(PanelTest, CtrlHomeAndCtrlEndJumpToFirstAndLast) {
    EnterEcho();
    struct {
        int key;
        bool ctrl;
        std::vector<std::pair<int, int>> moves;
    } cases[] = {
        {platform::VK_END, true, {{10, 0}}},  {platform::VK_END, false, {}},
        {platform::VK_HOME, true, {{1, 0}}},  {platform::VK_HOME, false, {}},
        {platform::VK_SPACE, true, {{0, 1}}},  // a short text is at its end already
        {platform::VK_LEFT, false, {}},       {'A', true, {}},
    };
    for (const auto& c : cases) {
        host_.moves.clear();
        Key(c.key, c.ctrl);
        EXPECT_EQ(host_.moves, c.moves) << "key " << c.key << (c.ctrl ? " with Ctrl" : "");
    }
    EXPECT_EQ(host_.current, 1);
}

TEST_F(PanelTest, HomeEndAndSpaceReadThroughTheText) {
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "line " + std::to_string(i) + "\r";
    host_.text = text;
    EnterEcho();
    QScrollBar* bar = View()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    host_.moves.clear();

    Key(platform::VK_END);
    EXPECT_EQ(bar->value(), bar->maximum());
    Key(platform::VK_HOME);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(host_.moves.empty()) << "Home and End alone stay in the message";

    // Space pages down until the end is in sight, then goes to the next one.
    int pages = 0;
    while (bar->value() < bar->maximum() && pages < 1000) {
        const int before = bar->value();
        Key(platform::VK_SPACE);
        EXPECT_EQ(bar->value(), std::min(bar->maximum(), before + bar->pageStep()));
        ++pages;
    }
    EXPECT_GT(pages, 1);
    EXPECT_TRUE(host_.moves.empty());
    Key(platform::VK_SPACE);
    EXPECT_EQ(host_.moves, (std::vector<std::pair<int, int>>{{0, 1}}));
}

TEST_F(PanelTest, KeysDoNothingWhileNoEchoIsCurrent) {
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "line\r";
    host_.text = text;
    EnterEcho();
    LeaveEcho();
    host_.moves.clear();
    for (int key : {int(platform::VK_END), int(platform::VK_HOME), int(platform::VK_NEXT),
                    int(platform::VK_DOWN), int(platform::VK_SPACE), int('V')}) {
        Key(key, true);
        Key(key, false);
    }
    EXPECT_TRUE(host_.moves.empty());
    EXPECT_EQ(View()->verticalScrollBar()->value(), 0);
    EXPECT_FALSE(View()->property("showKludges").toBool());
}

TEST_F(PanelTest, ScrollKeysAndTheKludgeToggleReachTheView) {
    std::string text = "\x01MSGID: 1\r";
    for (int i = 0; i < 200; ++i)
        text += "line " + std::to_string(i) + "\r";
    host_.text = text;
    EnterEcho();
    QScrollBar* bar = View()->verticalScrollBar();
    const int h = View()->property("lineHeight").toInt();
    ASSERT_GT(h, 0);

    Key(platform::VK_DOWN);
    EXPECT_EQ(bar->value(), h);
    Key(platform::VK_NEXT);
    EXPECT_EQ(bar->value(), h + bar->pageStep());
    EXPECT_EQ(bar->pageStep(), View()->viewport()->height() - h);
    Key(platform::VK_PRIOR);
    Key(platform::VK_UP);
    EXPECT_EQ(bar->value(), 0);

    // V shows the kludges, V again hides them, each time from the top.
    for (bool shown : {true, false}) {
        Key(platform::VK_NEXT);
        Key('V');
        EXPECT_EQ(View()->property("showKludges").toBool(), shown);
        EXPECT_EQ(ViewLines().size(), shown ? 201 : 200);
        EXPECT_EQ(ViewLines().value(0).startsWith(u'\x01'), shown);
        EXPECT_EQ(bar->value(), 0);
    }
}

TEST_F(PanelTest, DeleteAsksAndOnlyYesAllowsIt) {
    struct Asked {
        void* owner;
        std::string text, caption;
        unsigned type;
    };
    std::vector<Asked> asked;
    int answer = platform::IDNO;
    platform::SetMessageBoxHandler(
        [&](void* owner, const std::string& text, const std::string& caption, unsigned type) {
            asked.push_back({owner, text, caption, type});
            return answer;
        });
    EXPECT_EQ(lp_.OnDeleteMessage(5), 0);
    answer = platform::IDYES;
    EXPECT_EQ(lp_.OnDeleteMessage(5), 1);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].owner, &client_);
    EXPECT_EQ(asked[0].text, "Are you sure?");
    EXPECT_EQ(asked[0].caption, "Delete Message");
    EXPECT_EQ(asked[0].type, unsigned(platform::MB_YESNO | platform::MB_DEFBUTTON2));

    // Nothing shown in an empty echo: nothing to delete, nothing asked.
    host_.total = 0;
    EXPECT_EQ(lp_.OnDeleteMessage(0), 0);
    EXPECT_EQ(asked.size(), 2u);
}

// The box the user really gets: Enter pressed out of habit answers No, and
// the caption is not cut.
TEST_F(PanelTest, DeleteBoxDefaultsToNoAndKeepsItsCaptionWhole) {
    platform::InstallQtMessageBoxes();
    int seen = 0;
    const korvina::fixtures::ScopedHandler modal(platform::SetModalHandler, [&](QDialog& dialog) {
        ++seen;
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        EXPECT_NE(box, nullptr);
        if (box == nullptr)
            return int(QMessageBox::Yes);
        EXPECT_EQ(box->windowTitle(), "Delete Message");
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
        const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
        EXPECT_GT(box->layout()->minimumSize().width(),
                  metrics.horizontalAdvance(box->windowTitle()));
        box->show();
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(box->result(), int(QMessageBox::No)) << "Enter must press No";
        return box->result();
    });
    EXPECT_EQ(lp_.OnDeleteMessage(5), 0);
    EXPECT_EQ(seen, 1);
}

TEST_F(PanelTest, OnSizeMovesOnlyTheView) {
    OnSize(800, 600);
    EXPECT_EQ(View()->geometry(), QRect(0, 120, 800, 480));
    OnSize(500, 300);
    EXPECT_EQ(View()->geometry(), QRect(0, 120, 500, 180));
    EXPECT_EQ(Label("fromValue")->geometry(), QRect(70, 10, 650, 20));
    EXPECT_EQ(Label("subjectCaption")->geometry(), QRect(10, 70, 50, 20));
    OnSize(300, 50);  // smaller than the header: the view is empty, not negative
    EXPECT_EQ(View()->geometry(), QRect(0, 120, 300, 0));
}

TEST_F(PanelTest, FontsAndColoursChosenInConfigTakeEffectAtOnce) {
    host_.text = "Hello\r> quoted\r--- editor\r * Origin: a place (2:5020/1)\r";
    EnterEcho();
    const QVariantList before = View()->property("kindFonts").toList();
    ASSERT_EQ(before.size(), 4);
    const QFont inUse = before[0].value<QFont>();
    QFont startedOn;
    platform::SetFontHandler([&](QFont& font, QWidget*) {
        startedOn = font;
        font = QFont("DejaVu Serif", 20);
        return true;
    });
    platform::SetColourHandler([](QColor& colour, QWidget*) {
        colour = QColor(255, 0, 255);
        return true;
    });
    platform::SetModalHandler([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Configuration");
        dialog.findChild<QPushButton*>("quotedFont")->click();
        dialog.findChild<QPushButton*>("originColour")->click();
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return dialog.result();
    });
    // Through the menu entry, as the user opens it.
    ASSERT_EQ(host_.menu.size(), 2u);
    host_.menu[0].handler();
    EXPECT_EQ(startedOn.family(), inUse.family()) << "the chooser starts on the font in use";

    const QVariantList fonts = View()->property("kindFonts").toList();
    const QVariantList colours = View()->property("kindColours").toList();
    EXPECT_EQ(fonts[0].value<QFont>(), inUse);
    EXPECT_EQ(fonts[1].value<QFont>().family(), "DejaVu Serif");
    EXPECT_EQ(fonts[1].value<QFont>().pointSizeF(), 20);
    EXPECT_EQ(colours[0].toUInt(), 0xFFFF00u);
    EXPECT_EQ(colours[1].toUInt(), 0x00FFFFu);
    EXPECT_EQ(colours[3].toUInt(), 0xFF00FFu);
    // Rows are as high as the tallest font now.
    EXPECT_EQ(View()->property("lineHeight").toInt(),
              QFontMetrics(fonts[1].value<QFont>()).height());
}

TEST_F(PanelTest, DoneDestroysEveryWindow) {
    EnterEcho();
    lp_.Done();
    EXPECT_TRUE(client_.findChildren<QWidget*>().isEmpty());
    lp_.OnSize(800, 600);  // late events after Done find nothing to touch
    lp_.OnMove(1);
    ASSERT_EQ(lp_.Init(&services_), 1);  // for TearDown's Done
}

TEST_F(PanelTest, InitRefusesWithoutAClientWindow) {
    lp_.Done();
    HostServices none = services_;
    none.hwndClient = nullptr;
    EXPECT_EQ(lp_.Init(&none), 0);
    EXPECT_EQ(lp_.Init(nullptr), 0);
    ASSERT_EQ(lp_.Init(&services_), 1);
}

// Bodies no tosser should write but some do: none of them may crash or hang
// the panel, and what can be shown is shown.
TEST_F(PanelTest, HostileBodiesAreShown) {
    std::string megabyte;
    while (megabyte.size() < (1u << 20))
        megabyte += "Some text of a very long message\r";
    std::string controls;
    for (int c = 1; c < 32; ++c)
        controls.push_back(char(c == '\r' || c == '\n' ? ' ' : c));
    struct {
        const char* name;
        std::string text;
        int lines;
    } cases[] = {
        {"Megabyte", megabyte, int(megabyte.size() / 33)},
        {"HugeWord", std::string(100'000, 'x') + "\r", 1},
        {"HugeWordNoLineEnd", std::string(100'000, '\xDB'), 1},
        {"OnlyKludges",
         "\x01MSGID: 1\r\x01PID: x\r\x01"
         "CHRS: CP866 2\r",
         0},
        {"OnlyEmptyLines", "\r\r\r\r", 4},
        {"Empty", "", 0},
        {"ControlCharacters", "a" + controls + "\r", 1},
        {"EveryHighByte",
         [] {
             std::string s;
             for (int c = 128; c < 256; ++c)
                 s.push_back(char(c));
             return s;
         }(),
         1},
    };
    EnterEcho();
    for (const auto& c : cases) {
        host_.text = c.text;
        lp_.OnMove(1);
        EXPECT_EQ(ViewLines().size(), c.lines) << c.name;
        View()->viewport()->repaint();
        Key(platform::VK_NEXT);
        Key('V');
        Key('V');
    }
}

TEST_F(PanelTest, NamesWithoutTerminatorAreCutAtTheField) {
    EnterEcho();
    std::memset(host_.record.fromName, 'N', sizeof host_.record.fromName);
    std::memset(host_.record.toName, 'T', sizeof host_.record.toName);
    std::memset(host_.record.subject, 'S', sizeof host_.record.subject);
    lp_.OnMove(1);
    EXPECT_EQ(Text("fromValue"), QString(KORVINA_MSG_NAME, u'N') + "  (2:5020/123.4)");
    EXPECT_EQ(Text("toValue"), QString(KORVINA_MSG_NAME, u'T') + "  (2:5020/0.0)");
    EXPECT_EQ(Text("subjectValue"), QString(KORVINA_MSG_NAME, u'S'));
}

// Texts go straight from the message's charset to Unicode: an ANSI code
// page without box drawing no longer turns the pseudographics into '?'.
TEST_F(PanelTest, BoxDrawingSurvivesWhateverTheAnsiCodePage) {
    {
        const korvina::fixtures::ScopedEnv ansi("KORVINA_ANSI_CODEPAGE", "CP1251");
        SetMessage(host_, "\x8F\xC4", {}, "x", {}, "s", "\xC4\xC4 box\r");
        EnterEcho();
    }
    EXPECT_EQ(Text("fromValue"), QString::fromUtf8("П─  (0:0/0.0)"));
    EXPECT_EQ(ViewLines(), QStringList{QString::fromUtf8("── box")});
}

// A 1.2 host: the settings services over a map, as the real host keeps them
// in its settings file.
using korvina::fixtures::KeptSettings;

class SettingsPanelTest : public PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        lp_.Done();
        korvina::fixtures::UseFakeSettings(services_);
        ASSERT_EQ(lp_.Init(&services_), 1);
        OnSize(800, 600);
    }
    // Answers the charset dialog with the entry of that text.
    void ChooseWithKey(const char* entry) {
        const korvina::fixtures::ScopedHandler modal(
            platform::SetModalHandler, [entry](QDialog& dialog) {
                EXPECT_EQ(dialog.objectName(), "charsetDialog");
                auto* list = dialog.findChild<QListWidget*>("charsetList");
                const auto found = list->findItems(QString::fromLatin1(entry), Qt::MatchExactly);
                EXPECT_EQ(found.size(), 1) << entry;
                if (!found.isEmpty())
                    list->setCurrentItem(found[0]);
                return int(QDialog::Accepted);
            });
        Key('C');
    }
};

TEST_F(SettingsPanelTest, ThePerMessageCharsetIsChosenWithCAndKept) {
    SetMessage(host_, "\xE9\xD7\xC1\xCE", {}, "All", {}, "\xF0\xD2\xC9\xD7\xC5\xD4",
               "\x01MSGID: 2:5020/1 00000001\r\x01"
               "CHRS: KOI8-R 2\r\xF0\xD2\xC9\xD7\xC5\xD4\r");
    EnterEcho();
    EXPECT_EQ(Text("fromValue"), QString::fromUtf8("Иван  (0:0/0.0)"));
    EXPECT_EQ(Text("subjectValue"), QString::fromUtf8("Привет"));
    EXPECT_EQ(ViewLines(), QStringList{QString::fromUtf8("Привет")});
    EXPECT_EQ(Text("charsetValue"), "KOI8-R (CHRS)");

    ChooseWithKey("CP866");
    EXPECT_EQ(Text("charsetValue"), "CP866 (chosen)");
    EXPECT_EQ(ViewLines(), QStringList{QString::fromUtf8("Ё╥╔╫┼╘")});
    ASSERT_EQ(KeptSettings().size(), 1u);
    EXPECT_EQ(KeptSettings().begin()->second, "CP866");
    EXPECT_EQ(KeptSettings().begin()->first.rfind("letterpad/message.", 0), 0u);

    // Kept: a new load shows the message in the chosen charset again.
    LeaveEcho();
    lp_.Done();
    ASSERT_EQ(lp_.Init(&services_), 1);
    EnterEcho();
    EXPECT_EQ(Text("charsetValue"), "CP866 (chosen)");
    // Another message of the area is not touched by it.
    SetMessage(host_, "x", {}, "y", {}, "z",
               "\x01MSGID: 2:5020/1 00000002\r\x01"
               "CHRS: KOI8-R 2\r\xF0\xD2\xC9\xD7\xC5\xD4\r");
    lp_.OnMove(3);
    EXPECT_EQ(Text("charsetValue"), "KOI8-R (CHRS)");
    SetMessage(host_, "x", {}, "y", {}, "z",
               "\x01MSGID: 2:5020/1 00000001\r\x01"
               "CHRS: KOI8-R 2\r\xF0\xD2\xC9\xD7\xC5\xD4\r");
    lp_.OnMove(3);
    EXPECT_EQ(Text("charsetValue"), "CP866 (chosen)");
    // Back to what the message says; the menu entry does the same as C.
    ChooseWithKey("As the message says");
    EXPECT_EQ(Text("charsetValue"), "KOI8-R (CHRS)");
    EXPECT_EQ(ViewLines(), QStringList{QString::fromUtf8("Привет")});

    // Cancel changes nothing.
    platform::SetModalHandler([](QDialog&) { return int(QDialog::Rejected); });
    host_.menu[1].handler();
    EXPECT_EQ(Text("charsetValue"), "KOI8-R (CHRS)");
}

TEST_F(SettingsPanelTest, TheConfigurationSetsTheAreaAndUserDefaultsAndKeepsTheFonts) {
    SetMessage(host_, "x", {}, "y", {}, "z", "\xC9\xCD\xBB\r\xC8\xCD\xBC\r");  // no CHRS
    EnterEcho();
    EXPECT_EQ(Text("charsetValue"), "CP866 (your default)");
    EXPECT_EQ(ViewLines(), (QStringList{QString::fromUtf8("╔═╗"), QString::fromUtf8("╚═╝")}));

    platform::SetFontHandler([](QFont& font, QWidget*) {
        font = QFont(QStringLiteral("DejaVu Sans Mono"), 13);
        return true;
    });
    platform::SetModalHandler([](QDialog& dialog) {
        auto* area = dialog.findChild<QComboBox*>("areaCharset");
        auto* user = dialog.findChild<QComboBox*>("userCharset");
        EXPECT_TRUE(area && user);
        if (!area || !user)
            return int(QDialog::Rejected);
        EXPECT_EQ(area->currentText(), "(as configured)");
        EXPECT_EQ(user->currentText(), "CP866");
        area->setCurrentIndex(area->findText("CP437"));
        user->setCurrentIndex(user->findText("CP1251"));
        dialog.findChild<QPushButton*>("normalFont")->click();
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return dialog.result();
    });
    host_.menu[0].handler();
    EXPECT_EQ(KeptSettings()["letterpad/area.r50.sysop"], "CP437");
    EXPECT_EQ(KeptSettings()["letterpad/charset"], "CP1251");
    EXPECT_EQ(KeptSettings()["letterpad/normalFont"].rfind("DejaVu Sans Mono|13|", 0), 0u)
        << KeptSettings()["letterpad/normalFont"];
    EXPECT_EQ(KeptSettings().count("letterpad/systemFont"), 0u);
    // Shown again at once in the area's new default.
    EXPECT_EQ(Text("charsetValue"), "CP437 (area default)");
    EXPECT_EQ(ViewLines(), (QStringList{QString::fromUtf8("╔═╗"), QString::fromUtf8("╚═╝")}));

    // The dialog opens on what is kept; back to the configured default.
    platform::SetModalHandler([](QDialog& dialog) {
        auto* area = dialog.findChild<QComboBox*>("areaCharset");
        EXPECT_EQ(area->currentText(), "CP437");
        EXPECT_EQ(dialog.findChild<QComboBox*>("userCharset")->currentText(), "CP1251");
        area->setCurrentIndex(0);
        return int(QDialog::Accepted);
    });
    host_.menu[0].handler();
    EXPECT_EQ(Text("charsetValue"), "CP1251 (your default)");
}

}  // namespace
