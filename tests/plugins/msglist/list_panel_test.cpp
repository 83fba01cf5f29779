// The list panel over a host of 70,000 messages: only the rows in sight are
// read from the base, deleted messages are left out of the list, and a
// search finds what it should in slices, with Cancel stopping it where it is.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTreeView>
#include <cstring>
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
    g_area->record = MessageRecord{};
    std::snprintf(g_area->record.fromName, sizeof g_area->record.fromName, "Sender %d", number);
    std::snprintf(g_area->record.toName, sizeof g_area->record.toName, "All");
    std::snprintf(g_area->record.subject, sizeof g_area->record.subject, "Subject %d", number);
    // One message in a thousand speaks of the weather, in CP866 capitals.
    g_area->text = number % 1000 == 7 ? "\x8f\x8e\x83\x8e\x84\x80 today\r" : "Nothing much\r";
    g_area->record.text = withText ? g_area->text.data() : nullptr;
    return &g_area->record;
}
int KORVINA_CALL GetInfo(int number, MessageInfo* out) {
    MessageInfo info{};
    info.size = sizeof info;
    info.number = number;
    info.position = number;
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
    // first row, which the view measures for the height of every row.
    area_.asked.erase(1);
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

}  // namespace
}  // namespace korvina::msglist
