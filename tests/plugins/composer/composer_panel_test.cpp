// composer.dll against a test host: loaded as the host loads it, driven
// through its exports and through the keys of its own window; what it
// saves is what the host's HostSaveMessage receives.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "korvina/plugin.h"
#include "platform/library.h"
#include "platform/messagebox.h"
#include "tests/support/fake_settings.h"
#include "tests/support/plugin_exports.h"
#include "tests/support/scoped.h"

namespace {

namespace platform = korvina::platform;

// Runs the composer plug-in through its exports, its menu handlers and the widgets it puts into a
// client window, and checks what reaches the host. The host callbacks are plain functions without
// a context argument, so they find the fixture's TestHost through a static pointer, set before
// Init and cleared after Done. Creation is a state held there: Begin raises it and notifies the
// plug-in, Save stores or cancels and lowers it, and Move refuses in between. The tests then
// compare the host's records of saves, moves and selected areas with what the editor shows.
struct Composer {
    // The fixture and TestHost::Begin both come through here, so the notification from Begin goes
    // to the library the fixture initialised.
    static korvina::fixtures::PluginExports& Get() {
        return korvina::fixtures::PluginExports::Of(COMPOSER_DLL);
    }
};

// An all-zero address means that the area has none of its own; the editor then falls back on the
// AKAs.
struct TestArea {
    std::string name;
    int kind;
    FtnAddress address;
    std::string charset;
};

// One successful save. The record only points at the caller's text, so the text is copied into a
// string of its own and the pointer is cleared, leaving nothing that could dangle after the call.
struct Saved {
    MessageRecord record;
    std::string text;
    int mode;
};

// One echo and one netmail area, and the creation flag as the host keeps it.
struct TestHost {
    // The position in this vector is the index that EchoInfo_ and AreaInfo_ take.
    std::vector<TestArea> areas = {
        {"RU.TEA", KORVINA_AREA_ECHO, {2, 5020, 1234, 5}, "CP866"},
        {"NETMAIL", KORVINA_AREA_NETMAIL, {}, ""},
    };
    // Empty stands for no current area: CurrentEcho then returns null and Begin answers -1.
    std::string current = "RU.TEA";
    // Position and total differ so that the two jumps can be told apart: a saved echo reply moves
    // to 3, the new last message, while the return from a netmail reply moves to 2, the message
    // answered.
    int position = 2;
    int total = 3;
    bool creating = false;
    // Non-zero makes Save fail with this code; nothing is recorded and the creation stays open, so
    // a test can set it back to 0 and save again.
    int saveResult = 0;
    MessageRecord record{};
    // GetMessage hands out a pointer into this string, so it must not change while the plug-in
    // still uses that pointer.
    std::string text;
    std::string msgid;
    std::vector<Saved> saved;
    std::vector<std::pair<int, int>> moves;
    std::vector<std::string> selected;
    int cancels = 0;
    // NewId increments before it returns, so the first message of a test gets 5eed0001.
    unsigned nextId = 0x5eed0000;
    struct Item {
        std::string popup, item;
        MenuHandlerProc handler;
    };
    std::vector<Item> menu;

    // Returns a reference to the pointer itself, which lets SetUp and TearDown assign it.
    static TestHost*& Current() {
        static TestHost* host = nullptr;
        return host;
    }
    // Usable only between SetUp and TearDown; the pointer is null outside them.
    static TestHost& H() { return *Current(); }

    // Refuses with -2 during a creation and records nothing; otherwise the move is logged and the
    // number is returned as given, without a range check.
    static int KORVINA_CALL Move(int n, int how) {
        if (H().creating)
            return -2;
        H().moves.emplace_back(n, how);
        return n;
    }
    // Logs the name and makes it current, whether or not such an area exists; null is logged as an
    // empty name and leaves no area current.
    static int KORVINA_CALL SetEcho(const char* name) {
        H().selected.push_back(name ? name : "");
        H().current = name ? name : "";
        return 1;
    }
    static const char* KORVINA_CALL CurrentEcho() {
        return H().current.empty() ? nullptr : H().current.c_str();
    }
    static int KORVINA_CALL EchoesNumber() { return static_cast<int>(H().areas.size()); }
    static int KORVINA_CALL EchoInfo_(int i, EchoInfo* out) {
        if (i < 0 || i >= EchoesNumber())
            return 0;
        *out = EchoInfo{};
        std::strcpy(out->name, H().areas[size_t(i)].name.c_str());
        return 1;
    }
    // The answer is built in a zeroed local and assigned whole, so fields not set here read as
    // zero. An index outside the list returns 0 and leaves the output untouched.
    static int KORVINA_CALL AreaInfo_(int i, AreaInfo* out) {
        if (i < 0 || i >= EchoesNumber())
            return 0;
        const TestArea& a = H().areas[size_t(i)];
        AreaInfo info{};
        info.size = sizeof info;
        info.kind = a.kind;
        info.address = a.address;
        std::strcpy(info.charset, a.charset.c_str());
        *out = info;
        return 1;
    }
    // Ignores the number: there is one message, and the caller gets the host's own record, not a
    // copy. Without withText its text pointer is null.
    static MessageRecord* KORVINA_CALL GetMessage(int, int withText) {
        H().record.text = withText ? H().text.data() : nullptr;
        return &H().record;
    }
    static int KORVINA_CALL GetInfo(int, MessageInfo* out) {
        MessageInfo info{};
        info.size = sizeof info;
        std::strcpy(info.msgid, H().msgid.c_str());
        *out = info;
        return 1;
    }
    static int KORVINA_CALL Total(const char*) { return H().total; }
    static int KORVINA_CALL Position(const char*) { return H().position; }
    // Refuses with -3 when a creation is already open and with -1 when no area is current, in that
    // order.
    static int KORVINA_CALL Begin() {
        if (H().creating)
            return -3;
        if (H().current.empty())
            return -1;
        // Raised before the plug-in is told, so whatever it calls from OnBeginCreateMessage
        // already sees a creation under way; a Move from there would get -2.
        H().creating = true;
        Composer::Get().OnBeginCreateMessage();
        return 0;
    }
    // A null record cancels, which also ends the creation. Outside a creation the answer is 5,
    // even for a cancel.
    static int KORVINA_CALL Save(const MessageRecord* r, int mode) {
        if (!H().creating)
            return 5;
        if (!r) {
            ++H().cancels;
            H().creating = false;
            return 0;
        }
        // Tested after the cancel branch, so a host set to fail can still be cancelled.
        if (H().saveResult != 0)
            return H().saveResult;
        H().saved.push_back({*r, r->text ? r->text : "", mode});
        H().saved.back().record.text = nullptr;
        H().creating = false;
        return 0;
    }
    static unsigned KORVINA_CALL NewId() { return ++H().nextId; }
    static const char* KORVINA_CALL User() { return "Pavel Kelmo"; }
    // Null marks the end of the list. The first AKA equals the address of RU.TEA; the second
    // differs in net and node, so a test can see which one was chosen.
    static const char* KORVINA_CALL Aka(int i) {
        static const char* akas[] = {"2:5020/1234.5", "2:50/7"};
        return i >= 0 && i < 2 ? akas[i] : nullptr;
    }
    static void KORVINA_CALL AddMenu(const char* popup, const char* item, int,
                                     MenuHandlerProc handler) {
        H().menu.push_back({popup, item ? item : "", handler});
    }
};

// The plug-in is given pointers to client_ and services_, so TearDown calls Done while both
// members still exist.
class ComposerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(c_.Init, nullptr) << c_.loadError;
        // Must come before Init: the plug-in adds its menu items through the callbacks, and these
        // dereference the pointer.
        TestHost::Current() = &host_;
        client_.resize(800, 600);
        client_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&client_));
        services_.hwndMain = &client_;
        services_.hwndClient = &client_;
        services_.HostMove = &TestHost::Move;
        services_.HostSetCurrentEcho = &TestHost::SetEcho;
        services_.HostGetCurrentEcho = &TestHost::CurrentEcho;
        services_.HostGetEchoesNumber = &TestHost::EchoesNumber;
        services_.HostGetEchoInfo = &TestHost::EchoInfo_;
        services_.HostGetMessage = &TestHost::GetMessage;
        services_.HostGetTotalMessageNumber = &TestHost::Total;
        services_.HostGetCurrentMessageNumber = &TestHost::Position;
        services_.HostBeginCreateMessage = &TestHost::Begin;
        services_.HostSaveMessage = &TestHost::Save;
        services_.HostNewMessageId = &TestHost::NewId;
        services_.HostGetUserName = &TestHost::User;
        services_.HostGetAka = &TestHost::Aka;
        services_.HostAddMenuItem = &TestHost::AddMenu;
        korvina::fixtures::UseFakeSettings(services_);
        services_.HostGetMessageInfo = &TestHost::GetInfo;
        services_.HostGetAreaInfo = &TestHost::AreaInfo_;
        // Set before Init, so it holds whenever the plug-in reads it; the echo reply expects it in
        // its origin line.
        korvina::fixtures::KeptSettings()["composer/origin"] = "Tea room";

        host_.record = MessageRecord{};
        std::strcpy(host_.record.fromName, "Max Brown");
        std::strcpy(host_.record.toName, "All");
        std::strcpy(host_.record.subject, "Re: Tea");
        // Of these lines only "Is tea good?" belongs in a quote. The record has no sender address,
        // so a netmail reply has to take 2:5020/99 from the text or the msgid.
        host_.text =
            "\x01MSGID: 2:5020/99 0badf00d\rIs tea good?\r--- X\r * Origin: y "
            "(2:5020/99)\r";
        host_.msgid = "2:5020/99 0badf00d";
        // Questions are collected and answered here. The lambda reads answer_ at each call, so a
        // test can say No first and Yes to the next one.
        box_.emplace(platform::SetMessageBoxHandler,
                     [this](void*, const std::string& text, const std::string&, unsigned) {
                         boxes_.push_back(text);
                         return answer_;
                     });
        ASSERT_EQ(c_.Init(&services_), 1);
        c_.OnSize(800, 600);
    }

    // Done goes first, while callbacks and message boxes still have something to answer them; only
    // then are the handler and the host pointer taken away.
    void TearDown() override {
        c_.Done();
        box_.reset();
        TestHost::Current() = nullptr;
    }

    // Returns null when no child has that object name and type. The helpers below dereference the
    // result directly, so their names must match those the plug-in gives its widgets.
    template <typename T>
    T* Find(const char* name) const {
        return client_.findChild<T*>(QString::fromLatin1(name));
    }
    QWidget* Editor() const { return Find<QWidget>("composer"); }
    QPlainTextEdit* Body() const { return Find<QPlainTextEdit>("composerBody"); }
    QString Field(const char* name) const { return Find<QLineEdit>(name)->text(); }
    QString Error() const { return Find<QLabel>("composerStatus")->text(); }
    // Ctrl+Enter asks for a save but may be refused; the tests read the outcome from host_.saved
    // and from the editor's visibility.
    void SaveKey() {
        QTest::keyClick(Body(), Qt::Key_Return, Qt::ControlModifier);
        // A click sent to a widget leaves the application believing Ctrl is
        // still down; the release through the window puts that right.
        QTest::keyRelease(client_.windowHandle(), Qt::Key_Control, Qt::NoModifier);
    }
    void EscapeKey() { QTest::keyClick(Body(), Qt::Key_Escape); }
    // Typed at the end of the body (keyClicks knows only ASCII keys).
    void Type(const char* text) {
        // The text goes in at the cursor, so it is moved behind the greeting and quote first.
        Body()->moveCursor(QTextCursor::End);
        Body()->insertPlainText(QString::fromUtf8(text));
    }

    korvina::fixtures::PluginExports& c_ = Composer::Get();
    TestHost host_;
    QWidget client_;
    HostServices services_{};
    std::vector<std::string> boxes_;
    // No by default, so an unexpected question is declined and still shows up in boxes_.
    int answer_ = platform::IDNO;
    std::optional<korvina::fixtures::ScopedHandler<platform::MessageBoxHandler>> box_;
};

TEST_F(ComposerTest, TakesPartInCreationAndOffersItsMenu) {
    int kind = 0;
    c_.GetDescription(&kind);
    EXPECT_EQ(kind, Panel);
    EXPECT_NE(c_.OnBeginCreateMessage, nullptr);
    EXPECT_EQ(c_.OnSaveMessage, nullptr);  // it never vetoes
    // The order matters to other tests, which call the handlers by index.
    ASSERT_EQ(host_.menu.size(), 3u);
    EXPECT_EQ(host_.menu[0].item, "New message\tIns");
    EXPECT_EQ(host_.menu[1].item, "Reply\tR");
    EXPECT_EQ(host_.menu[2].item, "Reply by netmail\tN");
    ASSERT_NE(Editor(), nullptr);
    // The editor exists from the start and is only hidden, which is why tests can look up its
    // widgets at once.
    EXPECT_TRUE(Editor()->isHidden());
}

TEST_F(ComposerTest, AReplyInTheEchoIsSavedWithItsKludgesAndTheReaderGoesToIt) {
    c_.OnKeyPressed('R');
    ASSERT_TRUE(host_.creating);
    ASSERT_TRUE(Editor()->isVisible());
    EXPECT_EQ(Field("composerFromName"), "Pavel Kelmo");
    // The area's address and the first AKA are the same here.
    EXPECT_EQ(Find<QComboBox>("composerFromAddress")->currentText(), "2:5020/1234.5");
    EXPECT_EQ(Field("composerToName"), "Max Brown");
    EXPECT_TRUE(Find<QLineEdit>("composerToAddress")->isHidden());
    EXPECT_EQ(Field("composerSubject"), "Re: Tea");
    EXPECT_EQ(Body()->toPlainText(), "Hello Max!\n\n MB> Is tea good?\n\n");
    EXPECT_TRUE(Body()->hasFocus());
    // The requested font may not report a fixed pitch although the font found for it does, so
    // either answer is accepted.
    EXPECT_EQ(Body()->font().fixedPitch() || QFontInfo(Body()->font()).fixedPitch(), true);
    Type("Very.");
    SaveKey();

    ASSERT_EQ(host_.saved.size(), 1u);
    EXPECT_FALSE(Editor()->isVisible());
    const Saved& s = host_.saved[0];
    EXPECT_STREQ(s.record.fromName, "Pavel Kelmo");
    EXPECT_STREQ(s.record.toName, "Max Brown");
    EXPECT_STREQ(s.record.subject, "Re: Tea");
    EXPECT_EQ(s.record.from.node, 1234);
    EXPECT_EQ(s.record.from.point, 5);
    // Echomail has no addressee address, so the record's stays zero.
    EXPECT_EQ(s.record.to.zone, 0);
    EXPECT_EQ(s.mode, 0);
    // rfind with position 0 finds the text only at the very start, which fixes the order of the
    // kludges. The PID is left open after the program name, since a version may follow.
    EXPECT_EQ(s.text.rfind("\x01MSGID: 2:5020/1234.5 5eed0001\r\x01REPLY: 2:5020/99 0badf00d\r"
                           "\x01PID: Korvina ",
                           0),
              0u)
        << s.text;
    // The literal is split because C is a hexadecimal digit: written together, \x01C would be read
    // as one escape.
    EXPECT_NE(s.text.find("\r\x01"
                          "CHRS: CP866 2\r\x01TZUTC: "),
              std::string::npos)
        << s.text;
    // The editor's LF line ends have become CR, and the tearline follows the last typed line
    // directly.
    EXPECT_NE(s.text.find("\rHello Max!\r\r MB> Is tea good?\r\rVery.\r--- Korvina "),
              std::string::npos)
        << s.text;
    EXPECT_TRUE(s.text.ends_with("\r * Origin: Tea room (2:5020/1234.5)\r")) << s.text;
    // The reader shows the new message, the area's last.
    EXPECT_EQ(host_.moves.back(), (std::pair<int, int>{3, 0}));
}

TEST_F(ComposerTest, AFailedSaveKeepsEverythingTypedAndSaysWhy) {
    c_.OnKeyPressed('R');
    Type("Typed with care.");
    // Taken with the greeting and quote, so the comparison covers the whole body.
    const QString typed = Body()->toPlainText();
    host_.saveResult = 3;
    SaveKey();
    EXPECT_TRUE(host_.saved.empty());
    EXPECT_TRUE(Editor()->isVisible());
    EXPECT_EQ(Body()->toPlainText(), typed);
    EXPECT_TRUE(Error().contains("could not store")) << Error().toStdString();
    EXPECT_TRUE(host_.creating);
    // The reader stays where it was meanwhile.
    EXPECT_EQ(TestHost::Move(1, 1), -2);

    // No new reply is started: the creation from the first attempt is still open, and the same
    // editor saves into it.
    host_.saveResult = 0;
    SaveKey();
    ASSERT_EQ(host_.saved.size(), 1u);
    EXPECT_NE(host_.saved[0].text.find("Typed with care."), std::string::npos);
}

TEST_F(ComposerTest, EscapeAsksOnlyWhenSomethingWouldBeLost) {
    c_.OnKeyPressed('R');
    EscapeKey();  // nothing changed: no question
    EXPECT_TRUE(boxes_.empty());
    EXPECT_FALSE(Editor()->isVisible());
    // Closing without a save still has to cancel at the host; otherwise creating would stay set
    // and Move would go on refusing.
    EXPECT_EQ(host_.cancels, 1);

    c_.OnKeyPressed('R');
    Type("x");
    answer_ = platform::IDNO;
    EscapeKey();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(Editor()->isVisible());
    EXPECT_TRUE(host_.creating);
    EXPECT_TRUE(Body()->toPlainText().endsWith("x"));
    // The second Escape meets the same changed text; only the answer differs.
    answer_ = platform::IDYES;
    EscapeKey();
    EXPECT_FALSE(Editor()->isVisible());
    EXPECT_FALSE(host_.creating);
    EXPECT_TRUE(host_.saved.empty());
}

TEST_F(ComposerTest, ANetmailReplyToEchomailGoesToTheNetmailAreaAndComesBack) {
    c_.OnKeyPressed('N');
    // The area is switched as part of opening the editor, so the creation begins in NETMAIL and
    // not in the echo.
    ASSERT_EQ(host_.selected, std::vector<std::string>{"NETMAIL"});
    ASSERT_TRUE(Editor()->isVisible());
    EXPECT_EQ(Field("composerToName"), "Max Brown");
    EXPECT_EQ(Field("composerToAddress"), "2:5020/99");
    EXPECT_TRUE(Find<QCheckBox>("composerPrivate")->isChecked());
    // The netmail area has no address of its own: the first AKA.
    EXPECT_EQ(Find<QComboBox>("composerFromAddress")->currentText(), "2:5020/1234.5");

    // An address that does not parse is not sent anywhere.
    Find<QLineEdit>("composerToAddress")->setText("2:5020");
    SaveKey();
    EXPECT_TRUE(host_.saved.empty());
    EXPECT_TRUE(Error().contains("not a FidoNet address")) << Error().toStdString();

    // Corrects the address in the editor that stayed open; the point 3 must arrive in the record.
    Find<QLineEdit>("composerToAddress")->setText("2:5020/99.3");
    Find<QCheckBox>("composerCrash")->setChecked(true);
    // NETMAIL gives no address, so the choices are the AKAs alone and index 1 is 2:50/7.
    Find<QComboBox>("composerFromAddress")->setCurrentIndex(1);
    SaveKey();
    ASSERT_EQ(host_.saved.size(), 1u);
    const Saved& s = host_.saved[0];
    EXPECT_EQ(s.mode, int(KORVINA_MSG_PRIVATE | KORVINA_MSG_CRASH));
    EXPECT_EQ(s.record.to.point, 3);
    EXPECT_EQ(s.record.from.net, 50);
    EXPECT_EQ(s.record.from.node, 7);
    // The MSGID follows the address picked in the box, not the first AKA.
    EXPECT_EQ(s.text.rfind("\x01MSGID: 2:50/7 ", 0), 0u) << s.text;
    EXPECT_EQ(s.text.find("--- "), std::string::npos) << "no tearline in netmail";
    EXPECT_EQ(s.text.find("Origin"), std::string::npos);
    // Back in the echo, at the message answered.
    EXPECT_EQ(host_.selected, (std::vector<std::string>{"NETMAIL", "RU.TEA"}));
    EXPECT_EQ(host_.moves.back(), (std::pair<int, int>{2, 0}));
}

TEST_F(ComposerTest, TextTheAreaCharsetCannotHoldIsWrittenInUtf8OnlyWhenTheUserSaysSo) {
    c_.OnKeyPressed('R');
    Type("Price: 5 €");
    // CP866 has no euro sign, so saving has to ask; No must leave the draft open and unsaved.
    answer_ = platform::IDNO;
    SaveKey();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("UTF-8"), std::string::npos);
    EXPECT_TRUE(host_.saved.empty());
    EXPECT_TRUE(Editor()->isVisible());

    answer_ = platform::IDYES;
    SaveKey();
    ASSERT_EQ(host_.saved.size(), 1u);
    EXPECT_NE(host_.saved[0].text.find("\x01"
                                       "CHRS: UTF-8 4\r"),
              std::string::npos);
    // These three bytes are the euro sign in UTF-8, so the text itself changed encoding along with
    // the CHRS line.
    EXPECT_NE(host_.saved[0].text.find("5 \xe2\x82\xac"), std::string::npos);
}

TEST_F(ComposerTest, RussianTextIsWrittenInTheAreaCharset) {
    c_.OnKeyPressed('R');
    Type("Чай хорош");
    SaveKey();
    ASSERT_EQ(host_.saved.size(), 1u);
    EXPECT_TRUE(boxes_.empty());
    // The nine characters as CP866 bytes, one each: 97 a0 a9 for the first word, a blank, then e5
    // ae e0 ae e8.
    EXPECT_NE(host_.saved[0].text.find("\x97\xa0\xa9 \xe5\xae\xe0\xae\xe8"), std::string::npos);
}

TEST_F(ComposerTest, ANewMessageFromTheMenuGoesToAll) {
    ASSERT_EQ(host_.menu.size(), 3u);
    host_.menu[0].handler();
    ASSERT_TRUE(Editor()->isVisible());
    EXPECT_EQ(Field("composerToName"), "All");
    EXPECT_EQ(Field("composerSubject"), "");
    // A new message starts in the empty subject, unlike a reply, which starts in the body.
    EXPECT_TRUE(Find<QLineEdit>("composerSubject")->hasFocus());
    Find<QLineEdit>("composerSubject")->setText("Tea party");
    Type("Come!");
    SaveKey();
    ASSERT_EQ(host_.saved.size(), 1u);
    EXPECT_STREQ(host_.saved[0].record.toName, "All");
    EXPECT_EQ(host_.saved[0].text.find("REPLY"), std::string::npos);
    // A second one while the first is open changes nothing in it.
    host_.menu[0].handler();
    Find<QLineEdit>("composerSubject")->setText("kept");
    host_.menu[0].handler();
    c_.OnKeyPressed('R');
    EXPECT_EQ(Field("composerSubject"), "kept");
    EXPECT_EQ(Field("composerToName"), "All");
    // The changed subject makes Escape ask, so the answer has to be Yes for the editor to close.
    answer_ = platform::IDYES;
    EscapeKey();
    // No reply without a current area.
    host_.current.clear();
    c_.OnKeyPressed('R');
    EXPECT_FALSE(Editor()->isVisible());
    EXPECT_FALSE(host_.creating);
}

}  // namespace
