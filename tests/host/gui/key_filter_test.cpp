// The key filter: the host's key table, then every key to the panels, once,
// wherever inside the client window the focus is; while a message is being
// written, neither.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolBar>
#include <QWindow>

#include "host/core/plugin_host.h"
#include "host/gui/host_globals.h"
#include "host/gui/plugin_view.h"
#include "tests/host/gui/window_fixture.h"

namespace korvina::guitest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Creating is InEcho with BeginCreateMessage called on top, so an echo is selected and message 3
// is current there too.
enum class State { NoEcho, InEcho, Creating };

struct KeyCase {
    const char* name;
    Qt::Key key;
    State state;
    // What the host does before the panels get the key.
    std::vector<std::string> action;
    // Written in hex in the rows but recorded in decimal: 0x25 appears as OnKeyPressed(37). Not
    // used for Creating, where no panel is called.
    int virtualKey;
};

// Only the two panels are expected to hear a key, A before B; the base and the hook are not told.
std::vector<std::string> Keys(int vk) {
    return {"guitest_panel_a.OnKeyPressed(" + std::to_string(vk) + ")",
            "guitest_panel_b.OnKeyPressed(" + std::to_string(vk) + ")"};
}

// Must stay above kCases, which copies it while the globals of this file are initialised in order
// of definition.
const std::vector<std::string> kLeaveEcho = {"guitest_hook.OnSetCurrentEcho(null)",
                                             "guitest_panel_a.OnSetCurrentEcho(null)",
                                             "guitest_panel_b.OnSetCurrentEcho(null)"};

// The base is asked first and its answer goes round to the others. Moved("MsgBaseMove(0,2)=2", 2)
// gives that base call, then OnMove(2) for the hook, panel A and panel B.
std::vector<std::string> Moved(const std::string& call, int result) {
    const std::string move = "OnMove(" + std::to_string(result) + ")";
    return {"guitest_base." + call, "guitest_hook." + move, "guitest_panel_a." + move,
            "guitest_panel_b." + move};
}

// In an echo the base stands at message 3 of 5.
const std::vector<KeyCase> kCases = {
    {"EscapeLeavesTheEcho", Qt::Key_Escape, State::InEcho, kLeaveEcho, 0x1B},
    {"EscapeWithoutEchoStillLeaves", Qt::Key_Escape, State::NoEcho, kLeaveEcho, 0x1B},
    {"EscapeWhileCreatingStays", Qt::Key_Escape, State::Creating, {}, 0x1B},
    {"LeftMovesBack", Qt::Key_Left, State::InEcho, Moved("MsgBaseMove(0,2)=2", 2), 0x25},
    {"LeftWithoutEcho", Qt::Key_Left, State::NoEcho, {}, 0x25},
    {"LeftWhileCreating", Qt::Key_Left, State::Creating, {}, 0x25},
    {"RightMovesOn", Qt::Key_Right, State::InEcho, Moved("MsgBaseMove(0,1)=4", 4), 0x27},
    {"RightWithoutEcho", Qt::Key_Right, State::NoEcho, {}, 0x27},
    {"RightWhileCreating", Qt::Key_Right, State::Creating, {}, 0x27},
    {"InsertStartsAMessage",
     Qt::Key_Insert,
     State::InEcho,
     {"guitest_panel_a.OnBeginCreateMessage()"},
     0x2D},
    {"InsertWithoutEcho", Qt::Key_Insert, State::NoEcho, {}, 0x2D},
    {"InsertWhileCreating", Qt::Key_Insert, State::Creating, {}, 0x2D},
    {"DeleteDeletesTheCurrentMessage",
     Qt::Key_Delete,
     State::InEcho,
     {"guitest_hook.OnDeleteMessage(3)", "guitest_panel_a.OnDeleteMessage(3)",
      "guitest_panel_b.OnDeleteMessage(3)", "guitest_base.MsgBaseDeleteMessage(3)",
      "guitest_hook.OnRefresh()", "guitest_panel_a.OnRefresh()", "guitest_panel_b.OnRefresh()"},
     0x2E},
    {"DeleteWhileCreatingDeletesNothing", Qt::Key_Delete, State::Creating, {}, 0x2E},
    {"LettersWhileCreatingAreTheEditors", Qt::Key_V, State::Creating, {}, 0x56},
    {"DeleteWithoutEcho", Qt::Key_Delete, State::NoEcho, {}, 0x2E},
    {"OtherKeysOnlyReachThePanels", Qt::Key_A, State::InEcho, {}, 0x41},
    {"PageDownOnlyReachesThePanels", Qt::Key_PageDown, State::InEcho, {}, 0x22},
};

// Where the key goes in: the widget with the focus, and whether it comes
// through the window as the window system delivers it or straight to the
// widget as a synthesised event does.
enum class Route { ThroughWindow, ToWidget };

struct Target {
    const char* name;
    const char* widget;  // object name inside the client, "" for the client
    Route route;
};

// The plain widget leaves a key to its parents, so the same press can pass the filter more than
// once on its way up; the edit takes it at once. Both must end in a single OnKeyPressed for each
// panel.
const Target kTargets[] = {
    {"Client", "", Route::ThroughWindow},
    {"PanelWidgetThatLeavesKeysToItsParents", "panelA.plain", Route::ThroughWindow},
    {"PanelEditThatTakesKeys", "panelA.edit", Route::ThroughWindow},
    {"ClientDirect", "", Route::ToWidget},
    {"PanelWidgetDirect", "panelA.plain", Route::ToWidget},
    {"PanelEditDirect", "panelA.edit", Route::ToWidget},
};

// GoogleTest finds these by the namespace of their argument, so they have to stay beside the
// types. Without them a failure would not show the readable name of the row.
void PrintTo(const KeyCase& keyCase, std::ostream* os) {
    *os << keyCase.name;
}
void PrintTo(const Target& target, std::ostream* os) {
    *os << target.name;
}

class KeyFilterTest : public WindowTest,
                      public ::testing::WithParamInterface<std::tuple<KeyCase, Target>> {};

TEST_P(KeyFilterTest, RunsTheTableThenGivesThePanelsTheKeyOnce) {
    const auto& [keyCase, target] = GetParam();
    gui::CMainFrame& frame = Start();
    ShowActive();
    PluginHost* host = gui::Globals().host;
    if (keyCase.state != State::NoEcho) {
        ASSERT_NE(host->SelectEcho("ECHO.ONE"), 0);
        // Message 3 leaves room on both sides, so Left can reach 2 and Right 4.
        ASSERT_EQ(host->Move(3, 0), 3);
    }
    if (keyCase.state == State::Creating) {
        ASSERT_EQ(host->BeginCreateMessage(), 0);
    }

    QWidget* widget = frame.Client();
    if (*target.widget != '\0')
        widget = frame.Client()->findChild<QWidget*>(target.widget);
    ASSERT_NE(widget, nullptr);
    widget->setFocus();
    ASSERT_TRUE(widget->hasFocus());
    Events();

    if (target.route == Route::ThroughWindow) {
        // The window finds the focus widget itself, which is why the focus was asserted first.
        QTest::keyClick(frame.windowHandle(), keyCase.key);
    } else {
        QTest::keyClick(widget, keyCase.key);
    }

    // While a message is being written every key is the editor's: the
    // panels are not told of it.
    std::vector<std::string> expected = keyCase.action;
    if (keyCase.state != State::Creating)
        for (const std::string& key : Keys(keyCase.virtualKey))
            expected.push_back(key);
    // An exact match in order: the host acts first, then each panel gets the key, and a second
    // delivery fails the test.
    EXPECT_THAT(Events(), ElementsAreArray(expected));
}

// Gives names such as EscapeLeavesTheEcho_Client. GoogleTest wants them unique and made of
// letters, digits and underscores, so the name fields must keep to that.
std::string CaseName(const ::testing::TestParamInfo<std::tuple<KeyCase, Target>>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

// 18 key cases by 6 targets make 108 tests.
INSTANTIATE_TEST_SUITE_P(Keys, KeyFilterTest,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::ValuesIn(kTargets)),
                         CaseName);

using KeyFilterScopeTest = WindowTest;

TEST_F(KeyFilterScopeTest, KeysOutsideTheClientWindowAreNotSeen) {
    gui::CMainFrame& frame = Start();
    ShowActive();
    // With an echo selected, Right would move the base if the filter saw it, so silence means
    // something.
    ASSERT_NE(gui::Globals().host->SelectEcho("ECHO.ONE"), 0);
    Events();

    QTest::keyClick(frame.Rebar(), Qt::Key_Right);
    // A window of its own, even one owned by the client window.
    QWidget floating(frame.Client(), Qt::Tool);
    // The floating window has the client as its parent but is a window of its own: following
    // parents past that border would count this key as the client's.
    QTest::keyClick(&floating, Qt::Key_Escape);
    EXPECT_THAT(Events(), IsEmpty());
}

TEST_F(KeyFilterScopeTest, KeysWithAltBelongToTheSystem) {
    gui::CMainFrame& frame = Start();
    ShowActive();
    ASSERT_NE(gui::Globals().host->SelectEcho("ECHO.ONE"), 0);
    Events();
    QTest::keyClick(frame.Client(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_THAT(Events(), IsEmpty());

    // With Ctrl held as well the keys are ordinary ones.
    QTest::keyClick(frame.Client(), Qt::Key_Right, Qt::ControlModifier | Qt::AltModifier);
    // keyClick presses the modifiers first, Ctrl as 17 and Alt as 18. Then Right moves the base to
    // message 2 and reaches the panels as 39, which is 0x27 in the table.
    EXPECT_THAT(
        Events(),
        ElementsAre("guitest_panel_a.OnKeyPressed(17)", "guitest_panel_b.OnKeyPressed(17)",
                    "guitest_panel_a.OnKeyPressed(18)", "guitest_panel_b.OnKeyPressed(18)",
                    "guitest_base.MsgBaseMove(0,1)=2", "guitest_hook.OnMove(2)",
                    "guitest_panel_a.OnMove(2)", "guitest_panel_b.OnMove(2)",
                    "guitest_panel_a.OnKeyPressed(39)", "guitest_panel_b.OnKeyPressed(39)"));
}

TEST_F(KeyFilterScopeTest, ModifierKeysAndRepeatsArePassedAsTheyCome) {
    gui::CMainFrame& frame = Start({"guitest_panel_b"});
    ShowActive();
    QTest::keyClick(frame.Client(), Qt::Key_Down, Qt::ShiftModifier);
    // Two presses without a release stand for a key held down. With the Down of the click above
    // that makes three 40s, after Shift's 16.
    QTest::keyPress(frame.Client(), Qt::Key_Down);
    QTest::keyPress(frame.Client(), Qt::Key_Down);
    EXPECT_THAT(
        Events(),
        ElementsAre("guitest_panel_b.OnKeyPressed(16)", "guitest_panel_b.OnKeyPressed(40)",
                    "guitest_panel_b.OnKeyPressed(40)", "guitest_panel_b.OnKeyPressed(40)"));
}

TEST_F(KeyFilterScopeTest, TheFilterNeverSwallowsAKey) {
    gui::CMainFrame& frame = Start();
    ShowActive();
    auto* edit = frame.Client()->findChild<QLineEdit*>("panelA.edit");
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    // After "ab" the Left puts the cursor between the letters and Delete takes the b, so "a" shows
    // that both keys still reached the edit.
    QTest::keyClicks(edit, "ab");
    QTest::keyClick(edit, Qt::Key_Left);
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->text(), "a");
}

TEST_F(KeyFilterScopeTest, APanelMayDestroyTheWidgetThatHasTheKey) {
    gui::CMainFrame& frame = Start({"guitest_panel_b"});
    ShowActive();
    QPointer<QLineEdit> doomed = new QLineEdit(frame.Client());
    doomed->setObjectName("doomed");
    doomed->show();
    doomed->setFocus();
    // The focused edit is destroyed while this key is handled, so the filter must not touch the
    // receiver again after calling the panels. 75 is the code of K.
    QTest::keyClick(frame.windowHandle(), Qt::Key_K);
    EXPECT_TRUE(doomed.isNull());
    EXPECT_THAT(Events(), ElementsAre("guitest_panel_b.OnKeyPressed(75)"));
    // Keys go on to whatever has the focus now.
    frame.Client()->setFocus();
    QTest::keyClick(frame.windowHandle(), Qt::Key_A);
    EXPECT_THAT(Events(), ElementsAre("guitest_panel_b.OnKeyPressed(65)"));
}

TEST_F(KeyFilterScopeTest, NothingIsSeenAfterTheWindowClosed) {
    gui::CMainFrame& frame = Start();
    ShowActive();
    CloseAndSettle();
    Events();
    QWidget* client = frame.Client();
    // The closed frame still exists, so its client can be sent a key. Escape is a good one to try,
    // as it does something even with no echo selected.
    QTest::keyClick(client, Qt::Key_Escape);
    EXPECT_THAT(Events(), IsEmpty());
}

}  // namespace
}  // namespace korvina::guitest
