// areapanel.dll against a test host: the services answer from a table of
// areas and record what the panel asks, and the test drives the list with
// real clicks and keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "korvina/plugin.h"
#include "platform/library.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/ui.h"
#include "platform/strings.h"
#include "tests/support/scoped.h"

namespace {

using korvina::platform::SharedLibrary;

struct Area {
    std::string name;
    int total;
    int current;
    bool opens = true;            // whether a message base serves it
    std::optional<int> unread{};  // what the base counts; else total - current
};

struct MenuItem {
    std::string popup;
    std::optional<std::string> item;
    int position;
    MenuHandlerProc handler;
};

// What the host knows and what the panel asked of it.
struct TestHost {
    std::vector<Area> areas;
    std::optional<int> echoCount;  // when set, HostGetEchoesNumber answers this instead
    bool nullInfoPtr = false;
    EchoInfo buffer{};
    std::vector<std::optional<std::string>> selections;  // HostSetCurrentEcho arguments
    std::vector<MenuItem> menu;
    OnSetCurrentEchoProc panelOnSetCurrentEcho = nullptr;
    std::function<void()> onCount;  // run once, from inside the next total asked
    int totalsAsked = 0;
    std::string unreadFirst = "0";  // the panel's setting, as the settings file holds it
};
TestHost* host = nullptr;

Area* FindArea(const char* name) {
    for (Area& area : host->areas) {
        if (korvina::platform::EqualsNoCase(area.name, name))
            return &area;
    }
    return nullptr;
}

int KORVINA_CALL HostGetEchoesNumber() {
    return host->echoCount.value_or(static_cast<int>(host->areas.size()));
}
EchoInfo* KORVINA_CALL HostGetEchoInfoPtr(int index) {
    if (host->nullInfoPtr || index < 0 || index >= static_cast<int>(host->areas.size())) {
        return nullptr;
    }
    // Like the host: one buffer, overwritten by every call.
    std::memset(&host->buffer, 0x5A, sizeof host->buffer);
    korvina::platform::CopyToField(host->buffer.name, sizeof host->buffer.name,
                                   host->areas[index].name);
    return &host->buffer;
}
int KORVINA_CALL HostGetTotalMessageNumber(const char* name) {
    ++host->totalsAsked;
    if (host->onCount)
        std::exchange(host->onCount, nullptr)();
    const Area* area = name ? FindArea(name) : nullptr;
    return area && area->opens ? area->total : -1;
}
int KORVINA_CALL HostGetCurrentMessageNumber(const char* name) {
    const Area* area = name ? FindArea(name) : nullptr;
    return area && area->opens ? area->current : -1;
}
int KORVINA_CALL HostGetUnreadMessageNumber(const char* name) {
    const Area* area = name ? FindArea(name) : nullptr;
    return area && area->opens ? area->unread.value_or(area->total - area->current) : -1;
}
const char* KORVINA_CALL HostGetSetting(const char* section, const char* key,
                                        const char* fallback) {
    if (std::string(section) == "areapanel" && std::string(key) == "unreadFirst")
        return host->unreadFirst.c_str();
    return fallback;
}
int KORVINA_CALL HostWriteSetting(const char*, const char*, const char*) {
    return 1;
}
int KORVINA_CALL HostGetVersion() {
    return KORVINA_VERSION_1_2;
}
int KORVINA_CALL HostSetCurrentEcho(const char* name) {
    host->selections.push_back(name ? std::optional<std::string>(name) : std::nullopt);
    if (name) {
        const Area* area = FindArea(name);
        if (!area || !area->opens)
            return 0;
    }
    // The host tells every panel before it returns.
    if (host->panelOnSetCurrentEcho)
        host->panelOnSetCurrentEcho(name);
    return 1;
}
void KORVINA_CALL HostAddMenuItem(const char* popup, const char* item, int position,
                                  MenuHandlerProc handler) {
    host->menu.push_back({popup ? popup : "",
                          item ? std::optional<std::string>(item) : std::nullopt, position,
                          handler});
}

SharedLibrary& Library() {
    static SharedLibrary library = SharedLibrary::Load(AREAPANEL_DLL);
    return library;
}

template <typename Proc>
Proc Export(const char* name) {
    return reinterpret_cast<Proc>(Library().Symbol(name));
}

// Answers every modal dialog by recording it and pressing the button named.
class DialogAnswer {
  public:
    explicit DialogAnswer(QString button)
        : button_(std::move(button)),
          handler_(korvina::platform::SetModalHandler, [this](QDialog& dialog) {
              titles.push_back(dialog.windowTitle());
              std::vector<QString> texts;
              for (const QLabel* label : dialog.findChildren<QLabel*>())
                  texts.push_back(label->text());
              labels.push_back(texts);
              std::vector<QString> names;
              for (const QPushButton* b : dialog.findChildren<QPushButton*>())
                  names.push_back(b->text());
              buttons.push_back(names);
              for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
                  if (b->text() == button_)
                      QTest::mouseClick(b, Qt::LeftButton);
              }
              return dialog.result();
          }) {}
    std::vector<QString> titles;
    std::vector<std::vector<QString>> labels;
    std::vector<std::vector<QString>> buttons;

  private:
    QString button_;
    korvina::fixtures::ScopedHandler<korvina::platform::ModalHandler> handler_;
};

class AreaPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Library().IsLoaded()) << Library().Error();
        host = &state_;
        state_.areas = {{"RU.FIDO", 10, 7, true, 2}, {"SU.GENERAL", 250, 250}, {"NET.5020", 3, 0}};
        state_.panelOnSetCurrentEcho = Export<OnSetCurrentEchoProc>("OnSetCurrentEcho");
        main_ = std::make_unique<QWidget>();
        main_->resize(640, 480);
        client_ = new QWidget(main_.get());
        client_->setGeometry(0, 0, 640, 480);
        services_.hwndMain = main_.get();
        services_.hwndClient = client_;
        services_.HostGetEchoesNumber = HostGetEchoesNumber;
        services_.HostGetEchoInfoPtr = HostGetEchoInfoPtr;
        services_.HostGetTotalMessageNumber = HostGetTotalMessageNumber;
        services_.HostGetCurrentMessageNumber = HostGetCurrentMessageNumber;
        services_.HostSetCurrentEcho = HostSetCurrentEcho;
        services_.HostAddMenuItem = HostAddMenuItem;
        services_.HostGetVersion = HostGetVersion;
        services_.HostGetUnreadMessageNumber = HostGetUnreadMessageNumber;
    }

    void TearDown() override {
        if (initialised_)
            Export<DoneProc>("Done")();
        main_.reset();
        host = nullptr;
    }

    // Init as the host runs it at a load: Init, then the first OnSize and the
    // OnSetCurrentEcho(null) that ends every load.
    void Load() {
        ASSERT_EQ(Export<InitProc>("Init")(&services_), 1);
        initialised_ = true;
        main_->show();
        Export<OnSizeProc>("OnSize")(client_->width(), client_->height());
        Export<OnSetCurrentEchoProc>("OnSetCurrentEcho")(nullptr);
        QApplication::processEvents();
    }

    QTreeWidget* List() const {
        return client_->findChild<QTreeWidget*>(QStringLiteral("areaList"));
    }

    std::vector<std::vector<QString>> Rows() const {
        std::vector<std::vector<QString>> rows;
        QTreeWidget* list = List();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            rows.push_back({item->text(0), item->text(1), item->text(2)});
        }
        return rows;
    }

    QPoint RowCentre(int row) const {
        QTreeWidget* list = List();
        return list->visualItemRect(list->topLevelItem(row)).center();
    }

    using Rows_ = std::vector<std::vector<QString>>;

    TestHost state_;
    HostServices services_{};
    std::unique_ptr<QWidget> main_;
    QWidget* client_ = nullptr;
    bool initialised_ = false;
};

TEST_F(AreaPanelTest, DescribesItselfAsPanelWithoutInit) {
    int kind = 0;
    const char* text = Export<GetDescriptionProc>("GetDescription")(&kind);
    EXPECT_EQ(kind, Panel);
    EXPECT_STREQ(text, "This plugin allows to browse over the areapanel.");
    // The panel takes no part in moves, keys or messages.
    for (const char* name : {"OnMove", "OnKeyPressed", "OnGetMessage", "OnBeginCreateMessage",
                             "OnSaveMessage", "OnDeleteMessage", "OnIdle", "OnError"}) {
        EXPECT_EQ(Library().Symbol(name), nullptr) << name;
    }
}

TEST_F(AreaPanelTest, InitFillsTheListFromTheHost) {
    state_.areas.push_back({"BROKEN.AREA", 0, 0, false});
    ASSERT_EQ(Export<InitProc>("Init")(&services_), 1);
    initialised_ = true;
    QTreeWidget* list = List();
    ASSERT_NE(list, nullptr);
    // UnRead as the base counts it; an area no base serves has nothing to count.
    EXPECT_EQ(Rows(), (Rows_{{"RU.FIDO", "10", "2"},
                             {"SU.GENERAL", "250", "0"},
                             {"NET.5020", "3", "3"},
                             {"BROKEN.AREA", "", ""}}));
    EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
    EXPECT_TRUE(list->topLevelItem(0)->isSelected());

    const QTreeWidgetItem* head = list->headerItem();
    EXPECT_EQ(head->text(0), "Echo");
    EXPECT_EQ(head->text(1), "Total");
    EXPECT_EQ(head->text(2), "UnRead");
    EXPECT_EQ(list->header()->sectionSize(1), 100);
    EXPECT_EQ(list->header()->sectionSize(2), 100);
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(list->palette().color(QPalette::Base), QColor(0, 0, 128));
    EXPECT_EQ(list->palette().color(QPalette::Text), QColor(0, 255, 255));
}

// A 1.1 host has no unread service: UnRead is the total less the current
// message, as before.
TEST_F(AreaPanelTest, AnOlderHostGivesUnreadFromTheCurrentMessage) {
    services_.HostGetVersion = nullptr;
    services_.HostGetUnreadMessageNumber = nullptr;
    ASSERT_EQ(Export<InitProc>("Init")(&services_), 1);
    initialised_ = true;
    EXPECT_EQ(Rows(),
              (Rows_{{"RU.FIDO", "10", "3"}, {"SU.GENERAL", "250", "0"}, {"NET.5020", "3", "3"}}));
}

TEST_F(AreaPanelTest, FillCopesWithOddHostAnswers) {
    struct Case {
        const char* what;
        int echoCount;
        bool nullInfoPtr;
        Rows_ rows;
    };
    const std::vector<Case> cases = {
        {"no areas", 0, false, {}},
        {"negative count", -5, false, {}},
        // A null area pointer gives an empty name, which the host cannot count.
        {"null area pointer", 1, true, {{"", "", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state_.echoCount = c.echoCount;
        state_.nullInfoPtr = c.nullInfoPtr;
        ASSERT_EQ(Export<InitProc>("Init")(&services_), 1);
        EXPECT_EQ(Rows(), c.rows);
        if (c.rows.empty()) {
            // Enter without a selected row asks nothing of the host.
            QTest::keyClick(List(), Qt::Key_Return);
            EXPECT_TRUE(state_.selections.empty());
        }
        Export<DoneProc>("Done")();
    }
}

// A base may have the host refresh the panels while it counts (a tosser's
// lock it waited for, a rebuilt area list): the list filled from inside the
// count is the one shown, with every row once and counted.
TEST_F(AreaPanelTest, AFillingFromInsideACountIsTheOneShown) {
    ASSERT_EQ(Export<InitProc>("Init")(&services_), 1);
    initialised_ = true;
    state_.onCount = [this] {
        state_.areas.push_back({"NEW.AREA", 5, 1});
        Export<OnRefreshProc>("OnRefresh")();
    };
    Export<OnRefreshProc>("OnRefresh")();
    QApplication::processEvents();
    EXPECT_FALSE(state_.onCount);
    EXPECT_EQ(Rows(), (Rows_{{"RU.FIDO", "10", "2"},
                             {"SU.GENERAL", "250", "0"},
                             {"NET.5020", "3", "3"},
                             {"NEW.AREA", "5", "4"}}));
    EXPECT_EQ(List()->currentItem(), List()->topLevelItem(0));
}

// With the areas with unread mail first, the list is filled once in that
// order: each area's counts are asked once, not once for a list in the
// host's order and again for the one put in order.
// The same from inside the counts asked again of a list in sight: the rows
// being counted are gone, and the refilled list is the one shown.
TEST_F(AreaPanelTest, AFillingFromInsideACountAskedAgainIsTheOneShown) {
    Load();
    auto* recount = List()->findChild<QTimer*>(QStringLiteral("recountTimer"));
    ASSERT_NE(recount, nullptr);
    state_.onCount = [this] {
        state_.areas.erase(state_.areas.begin());
        Export<OnRefreshProc>("OnRefresh")();
    };
    recount->start(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state_.onCount; }, 5000));
    QApplication::processEvents();
    EXPECT_EQ(Rows(), (Rows_{{"SU.GENERAL", "250", "0"}, {"NET.5020", "3", "3"}}));
}

TEST_F(AreaPanelTest, UnreadFirstFillsTheListOnceInItsOrder) {
    services_.HostGetSetting = HostGetSetting;
    services_.HostWriteSetting = HostWriteSetting;
    state_.areas.insert(state_.areas.begin(), {"ALL.READ", 4, 4});
    state_.unreadFirst = "1";
    ASSERT_EQ(Export<InitProc>("Init")(&services_), 1);
    initialised_ = true;
    EXPECT_EQ(Rows(), (Rows_{{"RU.FIDO", "10", "2"},
                             {"NET.5020", "3", "3"},
                             {"ALL.READ", "4", "0"},
                             {"SU.GENERAL", "250", "0"}}));
    EXPECT_EQ(state_.totalsAsked, 4);
    EXPECT_EQ(List()->currentItem(), List()->topLevelItem(0));
}

TEST_F(AreaPanelTest, NameBytesReachTheHostUnchanged) {
    // Not valid in the display code page: the row must still name its echo.
    const std::string odd = "RU.\xFF\x8D\xE0";
    state_.areas = {{odd, 5, 1}, {std::string(1023, 'A'), 2, 1}};
    Load();
    EXPECT_EQ(Rows()[0][1], "5");
    EXPECT_EQ(Rows()[1][0].size(), 1023);
    EXPECT_EQ(Rows()[1][2], "1");
    QTest::keyClick(List(), Qt::Key_Return);
    ASSERT_EQ(state_.selections.size(), 1u);
    EXPECT_EQ(state_.selections[0], odd);
}

TEST_F(AreaPanelTest, MenuHoldsAboutSeparatorAndConfig) {
    ASSERT_EQ(Export<InitProc>("Init")(&services_), 1);
    initialised_ = true;
    ASSERT_EQ(state_.menu.size(), 3u);
    for (const MenuItem& m : state_.menu)
        EXPECT_EQ(m.popup, "areapanel by Dravix");
    EXPECT_EQ(state_.menu[0].item, "&About");
    EXPECT_EQ(state_.menu[0].position, 0);
    EXPECT_EQ(state_.menu[1].item, std::nullopt);
    EXPECT_EQ(state_.menu[1].position, 1);
    EXPECT_EQ(state_.menu[1].handler, nullptr);
    EXPECT_EQ(state_.menu[2].item, "&Config");
    EXPECT_EQ(state_.menu[2].position, 2);
    EXPECT_EQ(reinterpret_cast<void*>(state_.menu[2].handler), Library().Symbol("Config"));
    ASSERT_NE(state_.menu[0].handler, nullptr);

    DialogAnswer answer(QStringLiteral("OK"));
    state_.menu[0].handler();
    state_.menu[2].handler();
    ASSERT_EQ(answer.titles, (std::vector<QString>{"About", "Echo list"}));
    EXPECT_EQ(answer.labels[0],
              (std::vector<QString>{"Plugin for displaying areapanel, switching between echoes "
                                    "and show some information about messages number."}));
    EXPECT_EQ(answer.buttons[0], (std::vector<QString>{"OK"}));
    EXPECT_EQ(answer.buttons[1], (std::vector<QString>{"OK", "Cancel"}));
    ASSERT_EQ(answer.labels[1].size(), 1u);
    EXPECT_TRUE(answer.labels[1][0].startsWith("The echo list shows every area"));
    // Neither dialog touches the list.
    EXPECT_EQ(Rows().size(), 3u);
}

TEST_F(AreaPanelTest, ConfigWorksWithoutInit) {
    DialogAnswer answer(QStringLiteral("OK"));
    Export<ConfigProc>("Config")();
    EXPECT_EQ(answer.titles, (std::vector<QString>{"Echo list"}));
}

TEST_F(AreaPanelTest, SizeFollowsTheClientAndTheNameColumnTakesTheRest) {
    Load();
    QTreeWidget* list = List();
    for (const QSize size : {QSize(600, 300), QSize(150, 200), QSize(900, 50)}) {
        SCOPED_TRACE(size.width());
        Export<OnSizeProc>("OnSize")(size.width(), size.height());
        QApplication::processEvents();
        EXPECT_EQ(list->geometry(), QRect(QPoint(0, 0), size));
        const int rest = list->viewport()->width() - 200;
        // Too narrow a window closes the name column rather than keeping a minimum.
        EXPECT_EQ(list->header()->sectionSize(0), rest < 0 ? 0 : rest);
        EXPECT_EQ(list->header()->sectionSize(1), 100);
    }
}

TEST_F(AreaPanelTest, EnterAndDoubleClickEnterTheEchoAndSingleClickOnlySelects) {
    Load();
    QTreeWidget* list = List();
    ASSERT_TRUE(list->isVisible());

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowCentre(2));
    EXPECT_TRUE(list->topLevelItem(2)->isSelected());
    EXPECT_TRUE(state_.selections.empty());

    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(state_.selections, (std::vector<std::optional<std::string>>{"NET.5020"}));
    EXPECT_FALSE(list->isVisible());

    HostSetCurrentEcho(nullptr);
    ASSERT_TRUE(list->isVisible());
    state_.selections.clear();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, RowCentre(1));
    EXPECT_EQ(state_.selections, (std::vector<std::optional<std::string>>{"SU.GENERAL"}));
    EXPECT_FALSE(list->isVisible());
}

TEST_F(AreaPanelTest, DoubleClickBesideTheRowsAndRefusedEchoesChangeNothing) {
    state_.areas[0].opens = false;
    Load();
    QTreeWidget* list = List();
    const Rows_ before = Rows();

    const QPoint below =
        RowCentre(2) + QPoint(0, 10 * list->visualItemRect(list->topLevelItem(2)).height());
    ASSERT_LT(below.y(), list->viewport()->height());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, below);
    EXPECT_TRUE(state_.selections.empty());

    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, RowCentre(0));
    EXPECT_EQ(state_.selections, (std::vector<std::optional<std::string>>{"RU.FIDO"}));
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(Rows(), before);
}

TEST_F(AreaPanelTest, LeavingAnEchoRefreshesOnlyItsRowAndRefreshRefillsAll) {
    Load();
    QTreeWidget* list = List();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowCentre(1));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_FALSE(list->isVisible());

    // While the echo was open, the tosser brought mail everywhere and the
    // user read some of it.
    state_.areas[0] = {"RU.FIDO", 12, 7};
    state_.areas[1] = {"SU.GENERAL", 260, 255};
    HostSetCurrentEcho(nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(list->hasFocus());
    EXPECT_EQ(Rows(),
              (Rows_{{"RU.FIDO", "10", "2"}, {"SU.GENERAL", "260", "5"}, {"NET.5020", "3", "3"}}));
    EXPECT_TRUE(list->topLevelItem(1)->isSelected());

    // Refilled while an echo is read (as a deletion makes the host do), the
    // list keeps the row chosen, and leaving finds that row.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_FALSE(list->isVisible());
    Export<OnRefreshProc>("OnRefresh")();
    EXPECT_EQ(Rows(),
              (Rows_{{"RU.FIDO", "12", "5"}, {"SU.GENERAL", "260", "5"}, {"NET.5020", "3", "3"}}));
    EXPECT_TRUE(list->topLevelItem(2)->isSelected());
    EXPECT_EQ(list->currentItem(), list->topLevelItem(2));
    state_.areas[2] = {"NET.5020", 4, 4, true, 0};
    HostSetCurrentEcho(nullptr);
    EXPECT_EQ(Rows(),
              (Rows_{{"RU.FIDO", "12", "5"}, {"SU.GENERAL", "260", "5"}, {"NET.5020", "4", "0"}}));
}

// Mail a tosser brings while the list is in sight shows when the counts are
// asked again, every row where it was; not while an echo is read.
TEST_F(AreaPanelTest, TheCountsOfTheListInSightAreAskedAgain) {
    Load();
    QTreeWidget* list = List();
    auto* recount = list->findChild<QTimer*>(QStringLiteral("recountTimer"));
    ASSERT_NE(recount, nullptr);
    EXPECT_TRUE(recount->isActive());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowCentre(1));
    const Rows_ before = Rows();

    state_.areas[0].total += 5;
    state_.areas[2].total += 1;
    Rows_ after = before;
    after[0][1] = QString::number(state_.areas[0].total);
    const auto unread = [](const Area& a) { return a.unread.value_or(a.total - a.current); };
    after[0][2] = QString::number(unread(state_.areas[0]));
    after[2][1] = QString::number(state_.areas[2].total);
    after[2][2] = QString::number(unread(state_.areas[2]));
    recount->start(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rows() == after; }, 5000));
    EXPECT_EQ(Rows(), after);
    EXPECT_TRUE(list->topLevelItem(1)->isSelected());

    // Inside an echo the list is hidden and asks nothing.
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_FALSE(list->isVisible());
    state_.areas[0].total += 1;
    recount->start(1);
    QTest::qWait(20);
    EXPECT_EQ(Rows(), after);
}

TEST_F(AreaPanelTest, TheVisibleListTakesTheKeyboardWhenTheClientGetsIt) {
    Load();
    main_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
    QTreeWidget* list = List();
    client_->setFocusPolicy(Qt::StrongFocus);
    client_->setFocus();
    EXPECT_TRUE(list->hasFocus());

    // With an echo open the message panel owns the keys, not the hidden list.
    HostSetCurrentEcho("RU.FIDO");
    client_->setFocus();
    EXPECT_TRUE(client_->hasFocus());
}

TEST_F(AreaPanelTest, InitRefusesWithoutClientAndDoneRemovesTheList) {
    EXPECT_EQ(Export<InitProc>("Init")(nullptr), 0);
    HostServices noClient = services_;
    noClient.hwndClient = nullptr;
    EXPECT_EQ(Export<InitProc>("Init")(&noClient), 0);

    Load();
    ASSERT_NE(List(), nullptr);
    Export<DoneProc>("Done")();
    initialised_ = false;
    EXPECT_EQ(List(), nullptr);
    // Events after Done find no list and do nothing.
    Export<OnSetCurrentEchoProc>("OnSetCurrentEcho")(nullptr);
    Export<OnRefreshProc>("OnRefresh")();

    // The host may destroy its client window, and the list with it, before Done.
    Load();
    delete client_;
    client_ = nullptr;
    Export<DoneProc>("Done")();
    initialised_ = false;
}

}  // namespace
