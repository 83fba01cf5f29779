// The list panel over a host of 70,000 messages: only the rows in sight are
// read from the base, deleted messages are left out of the list, and a
// search finds what it should in slices, with Cancel stopping it where it is.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "plugins/msglist/list_panel.h"

namespace korvina::msglist {
namespace {

struct FakeArea {
    int count = 70000;
    int current = 35000;
    std::set<int> deleted;
    std::multiset<int> asked;  // positions read, with or without text
    MessageRecord record{};
    std::string text;
    // The base's own number of each position, when not the position itself
    // (a base written anew renumbers nothing but loses messages); and by
    // number, subjects other than "Subject N" and REPLY kludges.
    std::vector<int> numbers;
    std::map<int, std::string> subjects;
    std::map<int, int> replies;

    // What each position holds, when not the message of its number: a base
    // packed by a tool that renumbers.
    std::vector<int> contents;

    int NumberAt(int position) const {
        return numbers.empty() ? position : numbers[static_cast<size_t>(position - 1)];
    }
    int ContentAt(int position) const {
        return contents.empty() ? NumberAt(position) : contents[static_cast<size_t>(position - 1)];
    }
    void SetNumbers(std::vector<int> n) {
        numbers = std::move(n);
        count = static_cast<int>(numbers.size());
    }
};
FakeArea* g_area = nullptr;

const char* KORVINA_CALL CurrentEcho() {
    return "BIG.AREA";
}
int KORVINA_CALL Total(const char*) {
    return g_area->count;
}
int KORVINA_CALL Current(const char*) {
    return g_area->current;
}
int KORVINA_CALL Unread(const char*) {
    return g_area->count - g_area->current;
}
MessageRecord* KORVINA_CALL GetMessage(int number, int withText) {
    if (number < 1 || number > g_area->count)
        return nullptr;
    g_area->asked.insert(number);
    const int own = g_area->ContentAt(number);
    g_area->record = MessageRecord{};
    std::snprintf(g_area->record.fromName, sizeof g_area->record.fromName, "Sender %d", own);
    std::snprintf(g_area->record.toName, sizeof g_area->record.toName, "All");
    const auto subject = g_area->subjects.find(own);
    std::snprintf(g_area->record.subject, sizeof g_area->record.subject, "%s",
                  subject != g_area->subjects.end() ? subject->second.c_str()
                                                    : ("Subject " + std::to_string(own)).c_str());
    // One message in a thousand speaks of the weather, in CP866 capitals.
    g_area->text = number % 1000 == 7 ? "\x8f\x8e\x83\x8e\x84\x80 today\r" : "Nothing much\r";
    g_area->record.text = withText ? g_area->text.data() : nullptr;
    return &g_area->record;
}
int KORVINA_CALL GetInfo(int number, MessageInfo* out) {
    MessageInfo info{};
    info.size = sizeof info;
    if (number < 1 || number > g_area->count)
        return 0;
    info.number = g_area->NumberAt(number);
    info.position = number;
    std::snprintf(info.msgid, sizeof info.msgid, "2:5020/1 %08x", info.number);
    if (auto reply = g_area->replies.find(info.number); reply != g_area->replies.end())
        std::snprintf(info.reply, sizeof info.reply, "2:5020/1 %08x", reply->second);
    info.count = g_area->count;
    if (g_area->deleted.count(number))
        info.attributes = KORVINA_MSG_DELETED;
    info.written = 1700000000;
    return KorvinaFillRecord(out, &info, sizeof info);
}

class ListPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_area = &area_;
        services_.HostGetCurrentEcho = CurrentEcho;
        services_.HostGetTotalMessageNumber = Total;
        services_.HostGetCurrentMessageNumber = Current;
        services_.HostGetUnreadMessageNumber = Unread;
        services_.HostGetMessage = GetMessage;
        services_.HostGetMessageInfo = GetInfo;
        client_.resize(800, 600);
        client_.show();
        panel_ = new ListPanel(services_, &client_);
        panel_->setGeometry(0, 0, 800, 600);
    }
    void TearDown() override { g_area = nullptr; }

    FakeArea area_;
    HostServices services_{};
    QWidget client_;
    ListPanel* panel_ = nullptr;
};

TEST_F(ListPanelTest, OnlyTheRowsInSightAreRead) {
    panel_->OpenArea(ListMode::Flat);
    panel_->View()->viewport()->repaint();
    QApplication::processEvents();
    ASSERT_EQ(panel_->Model()->rowCount(), 70000);
    EXPECT_EQ(panel_->View()->currentIndex().row(), 34999);  // opened at the current message
    // A screen of rows around the current message, and nothing else but the
    // first row, which the view measures for the height of every row, and
    // the last, kept to tell later whether a tosser only added to the base.
    area_.asked.erase(1);
    area_.asked.erase(70000);
    EXPECT_GT(area_.asked.size(), 10u);
    EXPECT_LT(area_.asked.size(), 200u);
    EXPECT_GE(*area_.asked.begin(), 34900);
    EXPECT_LE(*area_.asked.rbegin(), 35100);

    area_.asked.clear();
    QTest::keyClick(panel_->View(), Qt::Key_PageDown);
    panel_->View()->viewport()->repaint();
    EXPECT_LT(area_.asked.size(), 200u);
    EXPECT_GT(*area_.asked.begin(), 35000);
}

TEST_F(ListPanelTest, DeletedMessagesAreLeftOut) {
    area_.count = 5;
    area_.current = 1;
    area_.deleted = {2, 4};
    panel_->OpenArea(ListMode::Flat);
    panel_->View()->viewport()->repaint();
    QApplication::processEvents();
    QApplication::processEvents();
    std::vector<int> shown;
    for (int row = 0; row < panel_->Model()->rowCount(); ++row)
        if (!panel_->View()->isRowHidden(row, {}))
            shown.push_back(panel_->Model()->index(row, kNumberColumn).data().toInt());
    EXPECT_EQ(shown, (std::vector<int>{1, 3, 5}));
    // Nor do they take part in threads.
    panel_->OpenArea(ListMode::Threads);
    EXPECT_EQ(panel_->Model()->rowCount(), 3);
}

TEST_F(ListPanelTest, ASearchRunsInSlicesAndCancelStopsIt) {
    SearchQuery query;
    query.text = QString::fromUtf8("погода");
    query.fields = kSearchBody;
    panel_->StartSearch(query);
    ASSERT_TRUE(panel_->Searching());
    // The first slice has not run yet: the window answers at once.
    EXPECT_EQ(panel_->Model()->ResultCount(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel_->Searching(); }, 60000));
    ASSERT_EQ(panel_->Model()->ResultCount(), 70);
    EXPECT_EQ(panel_->Model()->index(0, kNumberColumn).data().toInt(), 7);
    EXPECT_EQ(panel_->Model()->index(69, kNumberColumn).data().toInt(), 69007);

    panel_->StartSearch(query);
    // Some way into the second run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return area_.asked.size() > 80000; }, 60000));
    panel_->CancelSearch();
    EXPECT_FALSE(panel_->Searching());
    const int found = panel_->Model()->ResultCount();
    EXPECT_LT(found, 70);
    const size_t asked = area_.asked.size();
    QTest::qWait(50);
    EXPECT_EQ(area_.asked.size(), asked);  // nothing more is read
    EXPECT_EQ(panel_->Model()->ResultCount(), found);
}

// Counts the model's resets and inserted rows, so that a test tells rows
// added in place from a list built anew.
struct ModelChanges {
    explicit ModelChanges(QAbstractItemModel* model) {
        reset_ = QObject::connect(model, &QAbstractItemModel::modelReset, [this] { ++resets; });
        insert_ = QObject::connect(model, &QAbstractItemModel::rowsInserted,
                                   [this](const QModelIndex&, int first, int last) {
                                       inserted += last - first + 1;
                                       ++insertions;
                                   });
    }
    ~ModelChanges() {
        QObject::disconnect(reset_);
        QObject::disconnect(insert_);
    }
    int resets = 0;
    int inserted = 0;    // rows signalled
    int insertions = 0;  // signals

  private:
    QMetaObject::Connection reset_, insert_;
};

int SelectedNumber(ListPanel& panel) {
    const RowData* row = panel.Model()->Row(panel.View()->currentIndex());
    return row ? row->number : 0;
}

TEST_F(ListPanelTest, MessagesTossedIntoTheAreaBecomeRowsWhereTheUserStays) {
    panel_->OpenArea(ListMode::Flat);
    panel_->View()->viewport()->repaint();
    QApplication::processEvents();
    const int scrolled = panel_->View()->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    ModelChanges changes(panel_->Model());

    // Ticks while nothing comes in read no message at all.
    area_.asked.clear();
    for (int i = 0; i < 3; ++i)
        panel_->FollowBase();
    EXPECT_TRUE(area_.asked.empty());

    area_.count = 70100;
    panel_->FollowBase();
    panel_->View()->viewport()->repaint();
    QApplication::processEvents();
    EXPECT_EQ(changes.resets, 0);
    EXPECT_EQ(changes.inserted, 100);
    ASSERT_EQ(panel_->Model()->rowCount(), 70100);
    EXPECT_EQ(panel_->View()->currentIndex().row(), 34999);
    EXPECT_EQ(panel_->View()->verticalScrollBar()->value(), scrolled);
    // The old last message, to know the base was only appended to, and the
    // new last one for next time: no row in sight is read again.
    EXPECT_EQ(area_.asked, (std::multiset<int>{70000, 70100}));
    auto* title = panel_->findChild<QLabel*>(QStringLiteral("messageListTitle"));
    EXPECT_EQ(title->text(), "BIG.AREA: 70100 messages, 35100 unread");
    EXPECT_EQ(panel_->Model()->index(70099, kSubjectColumn).data().toString(), "Subject 70100");
}

TEST_F(ListPanelTest, ABaseWrittenAnewIsListedAgainAtTheMessageSelected) {
    // A pack that dropped messages, with or without a toss after it; the
    // message selected (number 7) stays selected, or the one after it when
    // it is gone.
    struct Case {
        const char* name;
        std::vector<int> numbers;
        std::vector<int> contents;  // empty: each message under its own number
        const char* selected;
    };
    const Case cases[] = {
        {"shortened", {1, 4, 5, 6, 7, 8, 9, 10}, {}, "Subject 7"},
        {"shortened and tossed into", {1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, {}, "Subject 7"},
        {"the selected one gone", {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12}, {}, "Subject 8"},
        {"everything after it gone", {1, 2, 3, 4, 5}, {}, "Subject 5"},
        {"packed and renumbered", {1, 2, 3, 4, 5, 6, 7, 8}, {1, 4, 5, 6, 7, 8, 9, 10}, "Subject 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        area_.contents.clear();
        area_.SetNumbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        area_.current = 7;
        panel_->OpenArea(ListMode::Flat);
        panel_->View()->viewport()->repaint();
        ASSERT_EQ(SelectedNumber(*panel_), 7);
        ModelChanges changes(panel_->Model());
        area_.SetNumbers(c.numbers);
        area_.contents = c.contents;
        panel_->FollowBase();
        EXPECT_EQ(changes.resets, 1);
        EXPECT_EQ(panel_->Model()->rowCount(), area_.count);
        const QModelIndex selected = panel_->View()->currentIndex();
        EXPECT_EQ(selected.siblingAtColumn(kSubjectColumn).data().toString().toStdString(),
                  c.selected);
    }
    area_.contents.clear();

    // In a long list the selected row stays where it stood in the view.
    std::vector<int> numbers(70000);
    for (int i = 0; i < 70000; ++i)
        numbers[static_cast<size_t>(i)] = i + 1;
    area_.SetNumbers(numbers);
    area_.current = 35000;
    panel_->OpenArea(ListMode::Flat);
    QApplication::processEvents();
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(panel_->View(), Qt::Key_Down);
    QApplication::processEvents();
    ASSERT_EQ(SelectedNumber(*panel_), 35005);
    auto top = [&] {
        const QModelIndex current = panel_->View()->currentIndex();
        return panel_->View()->visualRect(current.siblingAtColumn(kNumberColumn)).top();
    };
    const int before = top();
    ASSERT_GT(before, 0);
    numbers.erase(numbers.begin(), numbers.begin() + 100);
    area_.SetNumbers(numbers);
    panel_->FollowBase();
    EXPECT_EQ(panel_->View()->currentIndex().row(), 34904);
    EXPECT_EQ(SelectedNumber(*panel_), 35005);
    EXPECT_EQ(top(), before);
}

// The positions of the rows under `parent`, with the positions under each
// open one in brackets after it: "1[2 6] 3 5[8] 9".
std::string Tree(const ListPanel& panel, const QModelIndex& parent = {}) {
    std::string out;
    const MessageModel* model = panel.Model();
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex child = model->index(r, 0, parent);
        if (!out.empty())
            out += ' ';
        out += std::to_string(model->PositionOf(child));
        if (model->rowCount(child) > 0 && panel.View()->isExpanded(child))
            out += '[' + Tree(panel, child) + ']';
    }
    return out;
}

TEST_F(ListPanelTest, ThreadsGrowInPlaceAndClosedThreadsStayClosed) {
    area_.SetNumbers({1, 2, 3, 4, 5});
    area_.subjects = {{1, "A"}, {2, "Re: A"}, {3, "B"}, {4, "Re: B"}, {5, "C"}};
    // 9, still to come, answers 10, which comes after it.
    area_.replies = {{9, 10}};
    area_.current = 5;
    panel_->OpenArea(ListMode::Threads);
    ASSERT_EQ(Tree(*panel_), "1[2] 3[4] 5");
    panel_->View()->collapse(panel_->Model()->IndexOfPosition(3));
    ModelChanges changes(panel_->Model());

    // Answers to the open thread, to the closed one and to a message that had
    // none, and a thread of its own.
    area_.subjects.insert({{6, "Re: A"}, {7, "Re: B"}, {8, "Re: C"}, {9, "D"}});
    area_.SetNumbers({1, 2, 3, 4, 5, 6, 7, 8, 9});
    panel_->FollowBase();
    EXPECT_EQ(changes.resets, 0);
    EXPECT_EQ(changes.inserted, 4);
    EXPECT_EQ(Tree(*panel_), "1[2 6] 3 5[8] 9");
    EXPECT_EQ(panel_->Model()->rowCount(panel_->Model()->IndexOfPosition(3)), 2);
    EXPECT_EQ(SelectedNumber(*panel_), 5);
    // The keys that follow threads while reading know the new messages.
    EXPECT_EQ(panel_->CurrentThreads().NextReply(2), 6);

    // A message whose REPLY names one that arrives only now moves under it:
    // the threads are built again, keeping what was closed and selected.
    area_.subjects[10] = "D";
    area_.SetNumbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    panel_->FollowBase();
    EXPECT_EQ(changes.resets, 1);
    EXPECT_EQ(Tree(*panel_), "1[2 6] 3 5[8] 10[9]");
    EXPECT_EQ(SelectedNumber(*panel_), 5);

    // A pack: the same, renumbered where messages went.
    area_.SetNumbers({1, 3, 4, 5, 6, 7, 8, 9, 10});
    panel_->FollowBase();
    EXPECT_EQ(changes.resets, 2);
    EXPECT_EQ(Tree(*panel_), "1[5] 2 4[7] 9[8]");
    EXPECT_EQ(SelectedNumber(*panel_), 5);

    // New threads with their answers, one stored before what it answers,
    // come in as two new rows, each with its answer already under it.
    area_.subjects.insert({{11, "E"}, {12, "Re: E"}, {13, "Later"}, {14, "F"}});
    area_.replies[13] = 14;
    area_.SetNumbers({1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
    changes.inserted = changes.insertions = 0;
    panel_->FollowBase();
    EXPECT_EQ(changes.resets, 2);
    EXPECT_EQ(changes.insertions, 1);
    EXPECT_EQ(changes.inserted, 2);
    EXPECT_EQ(Tree(*panel_), "1[5] 2 4[7] 9[8] 10[11] 13[12]");
}

}  // namespace
}  // namespace korvina::msglist
