// Finding one's way through the real program: the message list of an area
// opened at the current message, its threads and the keys that follow a
// reply chain, a search over every area with Enter on a result, next unread
// from the echo list across two areas, the node look-up on a compiled
// listing, and the list and the message header gaining what Debian's
// crashmail tosses into the open area. With KORVINA_SCREENSHOTS set to a
// directory, the list, the threads and the search results are saved there
// as PNG files.
#include <stdlib.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>
#include <fstream>

#include "host/core/plugin_host.h"
#include "host/gui/host_globals.h"
#include "host/gui/plugin_view.h"
#include "tests/e2e/reader_fixture.h"
#include "tests/support/crashmail_kit.h"

namespace korvina::e2e {

namespace {

// Cell texts of a view's rows, depth first, each row's texts from column
// `first`, with its depth in front when `depth` is set.
QStringList Cells(const QTreeView& view, int first, int last, bool depth = false) {
    QStringList rows;
    const QAbstractItemModel* model = view.model();
    std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int level) {
        for (int r = 0; r < model->rowCount(parent); ++r) {
            if (view.isRowHidden(r, parent))
                continue;
            QStringList cells;
            if (depth)
                cells << QString::number(level);
            for (int c = first; c <= last; ++c)
                cells << model->index(r, c, parent).data().toString();
            rows << cells.join(QLatin1Char('|'));
            walk(model->index(r, 0, parent), level + 1);
        }
    };
    walk({}, 0);
    return rows;
}

void Shoot(QWidget& window, const char* name) {
    const char* dir = getenv("KORVINA_SCREENSHOTS");
    if (!dir || !*dir)
        return;
    QTest::qWait(50);
    EXPECT_TRUE(
        window.grab().save(QString::fromUtf8(dir) + QLatin1Char('/') + QString::fromLatin1(name)))
        << name;
}

}  // namespace

class FindingTest : public ReaderTest {
  protected:
    QTreeView* ListView() const {
        return frame_->findChild<QTreeView*>(QStringLiteral("messageListView"));
    }
    bool ListShowing() const {
        const QTreeView* view = ListView();
        return view && view->isVisible();
    }
    int SelectedPosition() const {
        const QModelIndex i = ListView()->currentIndex();
        return i.sibling(i.row(), 1).data().toInt();
    }
    QString Title() const {
        auto* label = frame_->findChild<QLabel*>(QStringLiteral("messageListTitle"));
        return label ? label->text() : QString();
    }
    QString Status() const { return frame_->statusBar()->currentMessage(); }
    // The message view's "RU.KORVINA: 3 of 10".
    QString Position() const {
        auto* label = frame_->findChild<QLabel*>(QStringLiteral("positionValue"));
        return label ? label->text() : QString();
    }
};

TEST_F(FindingTest, TheListOpensAtTheCurrentMessageAndEnterReadsTheChosenOne) {
    Start();
    Press(Qt::Key_Return);  // RU.KORVINA at message 3, after the two read
    ASSERT_EQ(CurrentEcho(), kEcho);
    ASSERT_EQ(CurrentNumber(), 3);
    Press(Qt::Key_L);
    ASSERT_TRUE(ListShowing());
    QTreeView* view = ListView();
    EXPECT_EQ(Title(), "RU.KORVINA: 4 messages, 1 unread");
    EXPECT_EQ(Cells(*view, 1, 4),
              (QStringList{"1|Ivan Petrov|All|Welcome to the echo",
                           "2|Сергей Иванов|Ivan Petrov|Re: Welcome to the echo",
                           "3|Anna Smirnova|Сергей Иванов|Kludges and quotes",
                           "4|Ivan Petrov|All|A long message"}));
    EXPECT_EQ(SelectedPosition(), 3);
    // What is not read yet is bold; what was read (3 is shown) is not.
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(model->index(row, 4).data(Qt::FontRole).value<QFont>().bold(), row == 3) << row;
    Shoot(*frame_, "window-msglist.png");

    Press(Qt::Key_Down);
    Press(Qt::Key_Return);
    EXPECT_FALSE(ListShowing());
    EXPECT_EQ(CurrentNumber(), 4);
    EXPECT_EQ(Shown(), EchoMessages()[3]);

    // The arrows move while the list shows, and the list follows.
    Press(Qt::Key_L);
    ASSERT_TRUE(ListShowing());
    EXPECT_EQ(SelectedPosition(), 4);
    Press(Qt::Key_Left);
    EXPECT_EQ(CurrentNumber(), 3);
    EXPECT_EQ(SelectedPosition(), 3);
    // L again goes back to the message; Escape leaves the echo, as always.
    Press(Qt::Key_L);
    EXPECT_FALSE(ListShowing());
    EXPECT_EQ(Shown(), EchoMessages()[2]);
    Press(Qt::Key_L);
    Press(Qt::Key_Escape);
    EXPECT_FALSE(ListShowing());
    EXPECT_EQ(CurrentEcho(), "");
    EXPECT_TRUE(list_->isVisible());
}

TEST_F(FindingTest, ThreadsByReplySubjectAndTheKeysThatFollowThem) {
    Start();
    DoubleClickRow(3);  // NetMail: "Point request", its "Re:", and "Привет"
    ASSERT_EQ(CurrentEcho(), "NetMail");
    Press(Qt::Key_L);
    Press(Qt::Key_T);
    ASSERT_TRUE(ListShowing());
    EXPECT_EQ(Title(), "NetMail: 3 messages, 1 unread — threads");
    EXPECT_EQ(Cells(*ListView(), 1, 4, true),
              (QStringList{"0|1|Pavel Kelmo|Sysop|Point request",
                           "1|2|Sysop|Pavel Kelmo ◄|Re: Point request",
                           "0|3|Сергей Иванов|Pavel Kelmo ◄|Привет"}));
    Shoot(*frame_, "window-msglist-threads.png");
    Press(Qt::Key_T);  // back to the plain list
    EXPECT_EQ(Cells(*ListView(), 1, 1), (QStringList{"1", "2", "3"}));
    Press(Qt::Key_L);
    ASSERT_FALSE(ListShowing());

    // While reading (the reply, 2): A the next reply, P the parent, T the
    // next thread.
    ASSERT_EQ(CurrentNumber(), 2);
    Press(Qt::Key_A);
    EXPECT_EQ(CurrentNumber(), 2);
    EXPECT_EQ(Status(), "No further reply in this thread.");
    Press(Qt::Key_P);
    EXPECT_EQ(CurrentNumber(), 1);
    EXPECT_EQ(Shown(), NetmailMessages()[0]);
    Press(Qt::Key_P);
    EXPECT_EQ(Status(), "This message answers none in this area.");
    Press(Qt::Key_A);
    EXPECT_EQ(CurrentNumber(), 2);
    EXPECT_EQ(Shown(), NetmailMessages()[1]);
    Press(Qt::Key_T);
    EXPECT_EQ(CurrentNumber(), 3);
    Press(Qt::Key_T);
    EXPECT_EQ(CurrentNumber(), 3);
    EXPECT_EQ(Status(), "This is the last thread.");
}

TEST_F(FindingTest, ASearchOfEveryAreaIgnoresCaseInTheMessagesCharsetAndEnterReadsAResult) {
    Start();
    // From the echo list, Ctrl+F: the body and the names, every area, a word
    // in lower case that the CP866 texts hold capitalised.
    onDialog_ = [](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("searchText"))
            ->setText(QString::fromUtf8("новости"));
        EXPECT_FALSE(
            dialog.findChild<QRadioButton*>(QStringLiteral("searchThisArea"))->isEnabled());
        dialog.accept();
        return int(QDialog::Accepted);
    };
    const auto before = TreeFiles();
    // The menu entry here; Ctrl+F below.
    QAction* search = nullptr;
    for (QAction* popup : frame_->Client()->PluginsMenu()->actions())
        if (popup->text() == "Message list")
            for (QAction* item : popup->menu()->actions())
                if (item->text().startsWith("&Search"))
                    search = item;
    ASSERT_NE(search, nullptr);
    search->trigger();
    ASSERT_EQ(dialogs_, QStringList{"Search messages"});
    ASSERT_TRUE(ListShowing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Title().startsWith("2 found"); }, 10000));
    EXPECT_EQ(Title(), "2 found for “новости” in 7 messages");
    EXPECT_EQ(Cells(*ListView(), 0, 4),
              (QStringList{"RU.KORVINA|2|Сергей Иванов|Ivan Petrov|Re: Welcome to the echo",
                           "RU.KORVINA|3|Anna Smirnova|Сергей Иванов|Kludges and quotes"}));
    // The search read the areas without entering them: the echo list stays,
    // and nothing counts as read (no last-read record or file changed).
    EXPECT_EQ(CurrentEcho(), "");
    EXPECT_EQ(TreeFiles(), before);
    EXPECT_EQ(gui::Globals().host->UnreadMessages(kEcho), 2);
    EXPECT_EQ(gui::Globals().host->UnreadMessages("NetMail"), 2);
    Shoot(*frame_, "window-search.png");

    Press(Qt::Key_Down);
    Press(Qt::Key_Return);
    EXPECT_FALSE(ListShowing());
    EXPECT_EQ(CurrentEcho(), kEcho);
    EXPECT_EQ(CurrentNumber(), 3);
    EXPECT_EQ(Shown(), EchoMessages()[2]);
    // Shift+L shows the results again.
    Press(Qt::Key_L, Qt::ShiftModifier);
    ASSERT_TRUE(ListShowing());
    EXPECT_EQ(ListView()->model()->rowCount(), 2);

    // In this area only, the subject only: a word of a subject, any case.
    onDialog_ = [](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("searchText"))->setText("WELCOME");
        dialog.findChild<QCheckBox*>(QStringLiteral("searchBody"))->setChecked(false);
        dialog.findChild<QRadioButton*>(QStringLiteral("searchThisArea"))->setChecked(true);
        dialog.accept();
        return int(QDialog::Accepted);
    };
    Press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Title().contains("found for"); }, 10000));
    EXPECT_EQ(Title(), "2 found for “WELCOME” in 4 messages");
    EXPECT_EQ(Cells(*ListView(), 1, 1), (QStringList{"1", "2"}));
    EXPECT_EQ(CurrentEcho(), kEcho);
}

TEST_F(FindingTest, NextUnreadGoesThroughTheAreasInListOrderAndSaysWhenNoneIsLeft) {
    Start();
    struct Step {
        const char* echo;
        int number;
    };
    // From the echo list: RU.KORVINA (read up to 2 of 4), then NetMail
    // (read up to 1 of 3); the empty and the missing areas have none.
    for (const Step& step :
         {Step{kEcho, 3}, Step{kEcho, 4}, Step{"NetMail", 2}, Step{"NetMail", 3}}) {
        SCOPED_TRACE(std::string(step.echo) + " " + std::to_string(step.number));
        Press(Qt::Key_U);
        EXPECT_EQ(CurrentEcho(), step.echo);
        EXPECT_EQ(CurrentNumber(), step.number);
    }
    EXPECT_EQ(Shown(), NetmailMessages()[2]);
    Press(Qt::Key_U);
    EXPECT_EQ(CurrentEcho(), "NetMail");
    EXPECT_EQ(CurrentNumber(), 3);
    EXPECT_EQ(Status(), "No unread messages left.");
}

TEST_F(FindingTest, TheEchoListCanShowTheAreasWithUnreadMailFirstAndKeepsThatChoice) {
    Start();
    auto names = [&] {
        QStringList out;
        for (const Row& row : ListRows())
            out << row[0];
        return out;
    };
    ASSERT_EQ(names(), (QStringList{"RU.KORVINA", "SU.EMPTY", "MISSING.AREA", "NetMail"}));
    onDialog_ = [](QDialog& dialog) {
        dialog.findChild<QCheckBox*>(QStringLiteral("unreadFirstCheck"))->setChecked(true);
        dialog.accept();
        return int(QDialog::Accepted);
    };
    QAction* config = nullptr;
    for (QAction* popup : frame_->Client()->PluginsMenu()->actions())
        if (popup->text() == "areapanel by Dravix")
            config = popup->menu()->actions().back();
    ASSERT_NE(config, nullptr);
    config->trigger();
    ASSERT_EQ(dialogs_, QStringList{"Echo list"});
    EXPECT_EQ(names(), (QStringList{"RU.KORVINA", "NetMail", "SU.EMPTY", "MISSING.AREA"}));
    EXPECT_NE(SettingsText().find("[areapanel]\nunreadFirst=1\n"), std::string::npos)
        << SettingsText();
    frame_.reset();
    Start();
    EXPECT_EQ(names(), (QStringList{"RU.KORVINA", "NetMail", "SU.EMPTY", "MISSING.AREA"}));
}

TEST_F(FindingTest, SpaceAtTheEndOfTheLastMessageReadsOnInTheNextAreaWithUnreadMail) {
    Start();
    Press(Qt::Key_Return);  // RU.KORVINA at 3
    ASSERT_EQ(CurrentNumber(), 3);
    Press(Qt::Key_Space);  // a short text: already at its end
    EXPECT_EQ(CurrentNumber(), 4);
    Press(Qt::Key_Space);  // a long one: a page down first
    EXPECT_EQ(CurrentNumber(), 4);
    Press(Qt::Key_End);
    Press(Qt::Key_Space);
    EXPECT_EQ(CurrentEcho(), "NetMail");
    EXPECT_EQ(CurrentNumber(), 2);
    EXPECT_EQ(Status(), "Next unread: NetMail");
    Press(Qt::Key_Space);
    EXPECT_EQ(CurrentNumber(), 3);
    Press(Qt::Key_Space);
    EXPECT_EQ(CurrentNumber(), 3);
    EXPECT_EQ(Status(), "No unread messages left.");
}

TEST_F(FindingTest, TheListGainsWhatTheTosserTossesIntoTheOpenArea) {
    fixtures::CrashmailTosser tosser(dir_ + "/crashmail", {{kEcho, dir_ + "/d/fido/echo/korvina"}},
                                     NetmailDir());
    if (!tosser.Available())
        GTEST_SKIP() << "crashmail is not installed (Debian package crashmail)";
    auto post = [&](const char* area, const char* to, const char* subject) {
        fixtures::Posting m{area,
                            "Olga Orlova",
                            "2:5020/2",
                            to,
                            "2:5020/1",
                            subject,
                            "Tossed while the list was open.\n",
                            true,
                            "Far away"};
        return tosser.Post(m);
    };
    auto rowsAre = [&](int n) {
        return QTest::qWaitFor([&] { return ListView()->model()->rowCount() == n; }, 10000);
    };
    Start();
    Press(Qt::Key_Return);  // RU.KORVINA at 3
    Press(Qt::Key_L);
    ASSERT_TRUE(ListShowing());
    Press(Qt::Key_Up);  // the user's place in the list, while 3 is the message read
    ASSERT_EQ(SelectedPosition(), 2);

    ASSERT_EQ(post(kEcho, "All", "Tossed first"), "");
    ASSERT_EQ(post(kEcho, "All", "Tossed second"), "");
    // The reader notices on its own once a second.
    ASSERT_TRUE(rowsAre(6));
    EXPECT_EQ(Cells(*ListView(), 1, 4),
              (QStringList{"1|Ivan Petrov|All|Welcome to the echo",
                           "2|Сергей Иванов|Ivan Petrov|Re: Welcome to the echo",
                           "3|Anna Smirnova|Сергей Иванов|Kludges and quotes",
                           "4|Ivan Petrov|All|A long message", "5|Olga Orlova|All|Tossed first",
                           "6|Olga Orlova|All|Tossed second"}));
    EXPECT_EQ(SelectedPosition(), 2);
    EXPECT_EQ(CurrentNumber(), 3);
    EXPECT_EQ(Title(), "RU.KORVINA: 6 messages, 3 unread");
    const QAbstractItemModel* model = ListView()->model();
    EXPECT_TRUE(model->index(5, 4).data(Qt::FontRole).value<QFont>().bold());

    // As threads: an answer to an old message goes under it.
    Press(Qt::Key_T);
    ASSERT_EQ(post(kEcho, "Ivan Petrov", "Re: A long message"), "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Title().startsWith("RU.KORVINA: 7"); }, 10000));
    EXPECT_EQ(
        Cells(*ListView(), 1, 4, true),
        (QStringList{"0|1|Ivan Petrov|All|Welcome to the echo",
                     "1|2|Сергей Иванов|Ivan Petrov|Re: Welcome to the echo",
                     "0|3|Anna Smirnova|Сергей Иванов|Kludges and quotes",
                     "0|4|Ivan Petrov|All|A long message",
                     "1|7|Olga Orlova|Ivan Petrov|Re: A long message",
                     "0|5|Olga Orlova|All|Tossed first", "0|6|Olga Orlova|All|Tossed second"}));
    // The new message reads like any other.
    Press(Qt::Key_Down);
    Press(Qt::Key_Down);
    ASSERT_EQ(SelectedPosition(), 7);
    Press(Qt::Key_Return);
    EXPECT_EQ(CurrentNumber(), 7);
    EXPECT_EQ(values_[2]->text(), "Re: A long message");

    // While a message is read, its header, the title and the status line
    // count what comes in; the message and its text stay as they are.
    const ShownMessage reading = Shown();
    ASSERT_EQ(Position(), "RU.KORVINA: 7 of 7");
    ASSERT_EQ(post(kEcho, "All", "Tossed while reading"), "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Position() == "RU.KORVINA: 7 of 8"; }, 10000))
        << Position().toStdString();
    EXPECT_EQ(frame_->windowTitle(), "RU.KORVINA: 7 of 8 - Korvina");
    EXPECT_TRUE(Status().startsWith("Message 7 of 8 in RU.KORVINA")) << Status().toStdString();
    EXPECT_EQ(Shown(), reading);
    EXPECT_EQ(CurrentNumber(), 7);
    Press(Qt::Key_Right);
    EXPECT_EQ(values_[2]->text(), "Tossed while reading");
    EXPECT_EQ(Position(), "RU.KORVINA: 8 of 8");

    // The netmail directory the same way, the list open over the message:
    // the title follows the count there too.
    Press(Qt::Key_Escape);
    DoubleClickRow(3);
    ASSERT_EQ(CurrentEcho(), "NetMail");
    Press(Qt::Key_L);
    ASSERT_TRUE(ListShowing());
    const int netmailAt = CurrentNumber();
    ASSERT_EQ(post("", "Pavel Kelmo", "Tossed netmail"), "");
    ASSERT_TRUE(rowsAre(4));
    EXPECT_EQ(Cells(*ListView(), 1, 4).last(), "4|Olga Orlova|Pavel Kelmo ◄|Tossed netmail");
    EXPECT_EQ(Title(), "NetMail: 4 messages, 2 unread");
    EXPECT_EQ(frame_->windowTitle(), QString("NetMail: %1 of 4 - Korvina").arg(netmailAt));
    EXPECT_TRUE(ListView()->hasFocus());
}

TEST_F(FindingTest, TheNodeLookUpFindsASystemByAddressAndBySysopName) {
    {
        std::ofstream listing(dir_ + "/f/nodelist.ndl", std::ios::binary);
        listing << "2:5020/0.0   bbs(Moscow Net) place(Moscow) name(Net Coordinator) "
                   "phone(7-095-555-0001) other(CM,XA)\r\n"
                   "2:5020/1.0   bbs(Korvina HQ) place(Moscow) name(Sysop Name) "
                   "phone(7-095-555-0002) other(CM,IBN)\r\n"
                   "2:5020/77.0   bbs(Ivanov BBS) place(Tver) name(Sergey Ivanov) "
                   "phone(-Unpublished-) other(MO)\r\n";
    }
    Start();
    std::vector<QStringList> seen;
    onDialog_ = [&](QDialog& dialog) {
        auto* query = dialog.findChild<QLineEdit*>(QStringLiteral("nodeQuery"));
        auto* find = dialog.findChild<QPushButton*>(QStringLiteral("nodeFind"));
        auto* results = dialog.findChild<QTreeWidget*>(QStringLiteral("nodeResults"));
        for (const char* text : {"2:5020/1", "ivanov", "2:5020/9", "5020/77"}) {
            query->setText(QString::fromLatin1(text));
            QTest::mouseClick(find, Qt::LeftButton);
            QStringList rows;
            for (int i = 0; i < results->topLevelItemCount(); ++i) {
                QStringList cells;
                for (int c = 0; c < 4; ++c)
                    cells << results->topLevelItem(i)->text(c);
                rows << cells.join(QLatin1Char('|'));
            }
            seen.push_back(rows);
        }
        return int(QDialog::Rejected);
    };
    Press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(dialogs_, QStringList{"Node look-up"});
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], QStringList{"2:5020/1|Korvina HQ|Moscow|Sysop Name"});
    EXPECT_EQ(seen[1], QStringList{"2:5020/77|Ivanov BBS|Tver|Sergey Ivanov"});
    EXPECT_EQ(seen[2], QStringList{});
    // Without a zone, as a netmail without INTL gives the address.
    EXPECT_EQ(seen[3], QStringList{"2:5020/77|Ivanov BBS|Tver|Sergey Ivanov"});

    // A netmail's header names the systems the listing gives.
    DoubleClickRow(3);
    ASSERT_EQ(CurrentEcho(), "NetMail");
    Press(Qt::Key_End, Qt::ControlModifier);  // from 2:5020/77 to the user's point
    EXPECT_TRUE(values_[0]->text().endsWith(QString::fromUtf8("(2:5020/77.0)  — Ivanov BBS, Tver")))
        << values_[0]->text().toStdString();
    EXPECT_EQ(values_[0]->toolTip(),
              "Ivanov BBS, Tver\nSysop: Sergey Ivanov\nPhone: "
              "-Unpublished-\nFlags: MO");
    EXPECT_EQ(values_[1]->toolTip(), "");  // the point is not listed
}

}  // namespace korvina::e2e
