// Menu 128, the Plugins menu that plug-ins build, and command routing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include "host/core/plugin_host.h"
#include "host/gui/host_globals.h"
#include "host/gui/plugin_view.h"
#include "host/gui/resources.h"
#include "platform/qt/dialogs.h"
#include "tests/host/gui/window_fixture.h"
#include "tests/support/scoped.h"

namespace korvina::guitest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A popup's items as "text=id", "-" for a separator and "text>" for a popup.
std::vector<std::string> Items(const QMenu* menu) {
    std::vector<std::string> items;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            items.push_back("-");
        } else if (action->menu() != nullptr) {
            items.push_back(action->text().toStdString() + ">");
        } else {
            items.push_back(action->text().toStdString() + "=" +
                            std::to_string(action->data().toInt()));
        }
    }
    return items;
}

QMenu* Popup(const QMenu* menu, const QString& title) {
    for (const QAction* action : menu->actions()) {
        if (action->menu() != nullptr && action->text() == title)
            return action->menu();
    }
    return nullptr;
}

using MenuTest = WindowTest;

TEST_F(MenuTest, MenuHoldsTheSystemPluginsAndHelpPopupsWithTheirCommands) {
    gui::CMainFrame& frame = Start({});
    const QList<QAction*> popups = frame.menuBar()->actions();
    ASSERT_EQ(popups.size(), 3);
    EXPECT_EQ(popups[0]->text(), "&System");
    EXPECT_EQ(popups[1]->text(), "&Plugins");
    EXPECT_EQ(popups[2]->text(), "&Help");
    EXPECT_THAT(Items(popups[0]->menu()),
                ElementsAre("Plugin &manager=32771", "&Preferences=32773", "-", "E&xit=57665"));
    EXPECT_THAT(Items(popups[2]->menu()), ElementsAre("&Keys...=57666", "&About Korvina...=57664"));
    // The placeholder "Empty" is gone before any plug-in could add items.
    EXPECT_THAT(Items(popups[1]->menu()), IsEmpty());
    EXPECT_EQ(frame.windowTitle(), "Korvina");
}

TEST_F(MenuTest, PluginsBuildTheirPopupsAtInit) {
    gui::CMainFrame& frame = Start();
    gui::CPluginView* view = frame.Client();
    QMenu* plugins = view->PluginsMenu();
    ASSERT_NE(plugins, nullptr);
    EXPECT_EQ(plugins, frame.menuBar()->actions()[1]->menu());

    // Panel A: "&First" appended to a new "Tools", a separator behind it,
    // and an item without a popup title, which goes nowhere. Panel B:
    // "Second" at position 0 of "TOOLS" (the same popup), "Only" in a new
    // "Other".
    EXPECT_THAT(Items(plugins), ElementsAre("Tools>", "Other>"));
    EXPECT_THAT(Items(Popup(plugins, "Tools")), ElementsAre("Second=50001", "&First=50000", "-"));
    EXPECT_THAT(Items(Popup(plugins, "Other")), ElementsAre("Only=50002"));
    // Neither the separator nor the item without a popup used an identifier.
    EXPECT_EQ(view->NextCommandId(), 50003);
    EXPECT_EQ(view->Handlers().size(), 3u);
}

TEST_F(MenuTest, PositionsPastTheEndAppendAndNegativeOnesToo) {
    gui::CMainFrame& frame = Start({});
    gui::CPluginView* view = frame.Client();
    view->AddPluginMenuItem("P", "a", -1, nullptr);
    view->AddPluginMenuItem("p", "b", 7, nullptr);
    view->AddPluginMenuItem("P", "c", 1, nullptr);
    view->AddPluginMenuItem("P", "d", -5, nullptr);
    view->AddPluginMenuItem("P", nullptr, 0, nullptr);
    EXPECT_THAT(Items(view->PluginsMenu()), ElementsAre("P>"));
    EXPECT_THAT(Items(Popup(view->PluginsMenu(), "P")),
                ElementsAre("-", "a=50000", "c=50002", "b=50001", "d=50003"));
}

TEST_F(MenuTest, PopupTitlesMatchWithoutRegardToCaseBeyondAscii) {
    gui::CMainFrame& frame = Start({});
    gui::CPluginView* view = frame.Client();
    view->AddPluginMenuItem("Почта", "one", -1, nullptr);
    view->AddPluginMenuItem("ПОЧТА", "two", -1, nullptr);
    // A plain item of that name is no popup and is not taken for one.
    view->AddPluginMenuItem("Plain", "x", -1, nullptr);
    EXPECT_THAT(Items(view->PluginsMenu()), ElementsAre("Почта>", "Plain>"));
    EXPECT_THAT(Items(Popup(view->PluginsMenu(), "Почта")), ElementsAre("one=50000", "two=50001"));
}

TEST_F(MenuTest, PluginCommandsReachTheirHandlersAndNothingElse) {
    gui::CMainFrame& frame = Start();
    QMenu* tools = Popup(frame.Client()->PluginsMenu(), "Tools");
    ASSERT_NE(tools, nullptr);

    // Through the menu item itself, as a click would.
    tools->actions()[1]->trigger();
    EXPECT_THAT(Events(), ElementsAre("guitest_panel_a.Menu(First)"));
    EXPECT_TRUE(frame.OnCommand(50001));
    EXPECT_THAT(Events(), ElementsAre("guitest_panel_b.Menu(Second)"));
    EXPECT_TRUE(frame.OnCommand(50002));
    EXPECT_THAT(Events(), ElementsAre("guitest_panel_b.Menu(Only)"));

    // One past the handler list and the rest of the range: handled, no call.
    EXPECT_TRUE(frame.OnCommand(50003));
    EXPECT_TRUE(frame.OnCommand(51000));
    EXPECT_FALSE(frame.OnCommand(51001));
    EXPECT_FALSE(frame.OnCommand(49999));
    EXPECT_THAT(Events(), IsEmpty());
}

TEST_F(MenuTest, ItemsPastTheCommandRangeAreNotDispatched) {
    gui::CMainFrame& frame = Start({});
    gui::CPluginView* view = frame.Client();
    static int calls = 0;
    calls = 0;
    for (int i = 0; i <= 1001; ++i) {
        view->AddPluginMenuItem("Many", "item", -1, [] { ++calls; });
    }
    QMenu* many = Popup(view->PluginsMenu(), "Many");
    ASSERT_EQ(many->actions().size(), 1002);
    many->actions()[1000]->trigger();  // 51000, the last one dispatched
    EXPECT_EQ(calls, 1);
    many->actions()[1001]->trigger();  // 51001
    EXPECT_EQ(calls, 1);
}

TEST_F(MenuTest, ResetEmptiesTheMenuAndRestartsTheIdentifiers) {
    gui::CMainFrame& frame = Start();
    gui::CPluginView* view = frame.Client();
    view->ResetPluginMenu();
    EXPECT_THAT(Items(view->PluginsMenu()), IsEmpty());
    EXPECT_TRUE(view->Handlers().empty());
    EXPECT_TRUE(frame.OnCommand(50000));
    EXPECT_THAT(Events(), IsEmpty());

    view->AddPluginMenuItem("Again", "x", -1, nullptr);
    EXPECT_THAT(Items(Popup(view->PluginsMenu(), "Again")), ElementsAre("x=50000"));
}

TEST_F(MenuTest, ReloadAsThePluginManagerDoesItRebuildsTheMenu) {
    gui::CMainFrame& frame = Start();
    gui::CPluginView* view = frame.Client();
    PluginHost* host = gui::Globals().host;
    ASSERT_NE(host, nullptr);

    // Something a plug-in left in the status bar.
    auto* leftover = new QLabel("part", frame.statusBar());
    frame.statusBar()->addWidget(leftover);
    frame.statusBar()->showMessage("text");

    host->Unload();
    view->ResetPluginMenu();
    view->ResetStatusBar();
    EXPECT_TRUE(frame.statusBar()->currentMessage().isEmpty());
    EXPECT_TRUE(leftover->isHidden());
    host->Load("plugins");
    view->RecalcFrameLayout();
    host->Size(view->ClientSize().width(), view->ClientSize().height());

    EXPECT_THAT(Items(Popup(view->PluginsMenu(), "Tools")),
                ElementsAre("Second=50001", "&First=50000", "-"));
    EXPECT_TRUE(frame.OnCommand(50000));
    const std::vector<std::string> events = Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "guitest_panel_a.Menu(First)");
}

TEST_F(MenuTest, SystemCommandsGoToTheirHooksAndExitCloses) {
    gui::CMainFrame& frame = Start({"guitest_hook"});
    // The frame binds the two items to the Plugin Manager and the
    // preferences sheet; each opens its dialog (answered with Cancel here).
    std::vector<std::string> dialogs;
    {
        const fixtures::ScopedHandler modal(platform::SetModalHandler, [&](QDialog& dialog) {
            dialogs.push_back(dialog.windowTitle().toStdString());
            return int(QDialog::Rejected);
        });
        EXPECT_TRUE(frame.OnCommand(gui::ID_PLUGIN_MANAGER));
        EXPECT_TRUE(frame.OnCommand(gui::ID_PREFERENCES));
    }
    EXPECT_THAT(dialogs, ElementsAre("Plugin Manager", "Preferences"));

    std::vector<std::string> ran;
    frame.Client()->SetPluginManagerCommand([&] { ran.push_back("manager"); });
    frame.Client()->SetPreferencesCommand([&] { ran.push_back("preferences"); });
    frame.CommandAction(gui::ID_PLUGIN_MANAGER)->trigger();
    frame.CommandAction(gui::ID_PREFERENCES)->trigger();
    EXPECT_THAT(ran, ElementsAre("manager", "preferences"));

    frame.show();
    frame.CommandAction(gui::ID_APP_EXIT)->trigger();
    EXPECT_FALSE(frame.isVisible());
    QCoreApplication::sendPostedEvents(&frame, QEvent::MetaCall);
    EXPECT_THAT(Events(), ElementsAre("guitest_hook.Done()"));
}

}  // namespace
}  // namespace korvina::guitest
