// Writing mail in the reader, as a user does it with keys: R answers the
// message shown, the editor opens over the reader with the quote, the
// reader stays where it is while the editor is open, Ctrl+Enter saves and
// Escape asks before anything typed is thrown away.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <cstdlib>

#include "host/core/plugin_host.h"
#include "host/gui/host_globals.h"
#include "host/gui/resources.h"
#include "platform/codepage.h"
#include "tests/e2e/reader_fixture.h"
#include "tests/support/jam_check.h"
#include "tests/support/jam_writer.h"

namespace korvina::e2e {

namespace {

class ComposerE2eTest : public ReaderTest {
  protected:
    QWidget* Editor() const { return frame_->findChild<QWidget*>(QStringLiteral("composer")); }
    QPlainTextEdit* Body() const {
        return frame_->findChild<QPlainTextEdit*>(QStringLiteral("composerBody"));
    }
    QString Field(const char* name) const {
        auto* edit = frame_->findChild<QLineEdit*>(QString::fromLatin1(name));
        return edit ? edit->text() : QStringLiteral("?");
    }
    QString Status() const {
        auto* label = frame_->findChild<QLabel*>(QStringLiteral("composerStatus"));
        return label ? label->text() : QString();
    }
    void TypeKeys(const char* ascii) { QTest::keyClicks(QApplication::focusWidget(), ascii); }

    // With KORVINA_E2E_SCREENSHOTS set (a directory), the window as it is.
    void Screenshot(const char* name) {
        const char* dir = std::getenv("KORVINA_E2E_SCREENSHOTS");
        if (!dir || !*dir)
            return;
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        ASSERT_TRUE(frame_->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(name)));
    }
};

TEST_F(ComposerE2eTest, ReplyWithKeysQuotesTheMessageWhileTheReaderStaysWhereItIs) {
    Start();
    Press(Qt::Key_Return);  // into RU.KORVINA, at its first unread message
    Press(Qt::Key_Left);    // back to message 2
    ASSERT_EQ(CurrentEcho(), kEcho);
    ASSERT_EQ(CurrentNumber(), 2);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_FALSE(Editor()->isVisible());

    Press(Qt::Key_R);
    ASSERT_TRUE(Editor()->isVisible());
    EXPECT_TRUE(gui::Globals().host->IsCreating());
    EXPECT_EQ(Field("composerFromName"), "Pavel Kelmo");
    EXPECT_EQ(Field("composerToName"), QString::fromUtf8("Сергей Иванов"));
    EXPECT_EQ(Field("composerSubject"), "Re: Welcome to the echo");
    EXPECT_EQ(Body()->toPlainText(),
              QString::fromUtf8("Hello Сергей!\n\n"
                                " IP>> This echo is for testing the reader.\n\n"
                                " СИ> Новости: тестируем.\n\n"));
    EXPECT_EQ(QApplication::focusWidget(), Body());

    // Keys the reader takes as its own edit the text now: the arrows move
    // the cursor, Delete deletes a character, Escape is the editor's.
    TypeKeys("Thanks");
    Press(Qt::Key_Left);
    Press(Qt::Key_Delete);
    Press(Qt::Key_Right);
    Press(Qt::Key_Right);
    EXPECT_EQ(CurrentNumber(), 2);
    EXPECT_TRUE(boxes_.empty()) << "no deletion was asked about";
    EXPECT_TRUE(Body()->toPlainText().endsWith("\n\nThank")) << Body()->toPlainText().toStdString();
    Screenshot("editor-reply.png");

    // Escape asks; No keeps the editor with everything in it.
    answer_ = platform::IDNO;
    Press(Qt::Key_Escape);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(Editor()->isVisible());
    EXPECT_TRUE(Body()->toPlainText().endsWith("\n\nThank"));
    EXPECT_EQ(CurrentEcho(), kEcho);

    // Ctrl+Enter saves: the reader shows the new message, the last of five.
    Press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(Editor()->isVisible());
    EXPECT_FALSE(gui::Globals().host->IsCreating());
    EXPECT_EQ(CurrentNumber(), 5);
    EXPECT_EQ(gui::Globals().host->TotalMessages(nullptr), 5);
    EXPECT_EQ(values_[2]->text(), "Re: Welcome to the echo");
    EXPECT_TRUE(ViewLines().contains("Thank")) << ViewLines().join('|').toStdString();

    // In the base, as JAM-001 has it, linked to the message it answers.
    const fixtures::CheckedJamBase base =
        fixtures::CheckJamBase(dir_ + "/d/fido/echo/korvina", false);
    EXPECT_TRUE(base.problems.empty()) << base.problems.front();
    ASSERT_EQ(base.messages.size(), 5u);
    const fixtures::CheckedJamMessage& reply = base.messages.back();
    EXPECT_EQ(reply.Field(fixtures::kJamSenderName), "Pavel Kelmo");
    EXPECT_EQ(reply.Field(fixtures::kJamReceiverName),
              platform::ConvertCodePage("Сергей Иванов", "UTF-8", "CP866"));
    EXPECT_EQ(reply.Field(fixtures::kJamReplyId), base.messages[1].Field(fixtures::kJamMsgId));
    EXPECT_EQ(reply.replyTo, base.messages[1].number);
    EXPECT_EQ(base.messages[1].reply1st, reply.number);
    EXPECT_NE(reply.text.find(" IP>> This echo is for testing the reader.\r"), std::string::npos);
    EXPECT_NE(reply.text.find("\r * Origin: "), std::string::npos);

    // Another reply, thrown away: Escape asks, Yes leaves nothing behind.
    Press(Qt::Key_R);
    ASSERT_TRUE(Editor()->isVisible());
    TypeKeys("Never mind");
    answer_ = platform::IDYES;
    Press(Qt::Key_Escape);
    EXPECT_EQ(boxes_.size(), 2u);
    EXPECT_FALSE(Editor()->isVisible());
    EXPECT_FALSE(gui::Globals().host->IsCreating());
    EXPECT_EQ(CurrentEcho(), kEcho);
    EXPECT_EQ(CurrentNumber(), 5);
    EXPECT_EQ(fixtures::CheckJamBase(dir_ + "/d/fido/echo/korvina", false).messages.size(), 5u);
    Press(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(CurrentNumber(), 1);

    // The reader's keys are the reader's again.
    Press(Qt::Key_Right);
    EXPECT_EQ(CurrentNumber(), 2);
}

TEST_F(ComposerE2eTest, InsertStartsANewMessageAndNAnswersByNetmail) {
    Start();
    Press(Qt::Key_Return);
    Press(Qt::Key_Left);  // message 2
    Press(Qt::Key_Insert);
    ASSERT_TRUE(Editor()->isVisible());
    EXPECT_EQ(Field("composerToName"), "All");
    EXPECT_EQ(Field("composerSubject"), "");
    answer_ = platform::IDYES;
    Press(Qt::Key_Escape);  // nothing typed: no question
    EXPECT_TRUE(boxes_.empty());
    EXPECT_FALSE(Editor()->isVisible());

    // N: the reply goes to the netmail area, to the sender's address.
    Press(Qt::Key_N);
    ASSERT_TRUE(Editor()->isVisible());
    EXPECT_EQ(CurrentEcho(), kNetmail);
    EXPECT_EQ(Field("composerToName"), QString::fromUtf8("Сергей Иванов"));
    // The sender's address as the base holds it (its origin address subfield).
    EXPECT_EQ(Field("composerToAddress"), "2:5020/1.1");
    auto* from = frame_->findChild<QComboBox*>(QStringLiteral("composerFromAddress"));
    ASSERT_NE(from, nullptr);
    EXPECT_EQ(from->currentText(), "2:5020/1234.5");
    Press(Qt::Key_Escape);
    EXPECT_FALSE(Editor()->isVisible());
    // Back in the echo, at the message answered.
    EXPECT_EQ(CurrentEcho(), kEcho);
    EXPECT_EQ(CurrentNumber(), 2);

    // Help > Keys lists the editor's keys with the reader's.
    frame_->CommandAction(gui::ID_HELP_KEYS)->trigger();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, "Keys");
    for (const char* line : {"  R - reply in this area, quoting", "  N - reply by netmail",
                             "  Ctrl+Enter - save the message", "  Insert - new message"})
        EXPECT_NE(boxes_[0].text.find(line), std::string::npos) << line;
}

}  // namespace

}  // namespace korvina::e2e
