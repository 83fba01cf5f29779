// The Plugin Manager and the preferences reached from the real main window's
// menu, wired the way the window's command hooks are meant to be.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QStatusBar>
#include <QTest>

#include "host/core/plugin_host.h"
#include "host/core/settings.h"
#include "host/gui/host_globals.h"
#include "host/gui/main_frame.h"
#include "host/gui/plugin_view.h"
#include "host/gui/resources.h"
#include "host/prefs/plugin_manager.h"
#include "host/prefs/preferences.h"
#include "prefs_fixture.h"

namespace korvina::prefs::testing {
namespace {

using ::testing::ElementsAre;

// Drives the real main window through its menu actions and checks what the two commands leave
// behind in files, menu, status bar and focus. The fixture installs two plugins, creates the
// window, and only then connects the commands, since they hang on the window's client. Each test
// sets up the script that answers the dialog before it triggers the action, because the dialog is
// opened and closed within that call. The log written by the plugins shows which of their
// functions ran, and in what order.
void KORVINA_CALL NoOp() {}

void ConnectCommands(gui::CPluginView& client) {
    // The lambdas hold the client by reference, so it must outlive every call of the command. The
    // globals are read when the command runs, not when it is connected.
    client.SetPluginManagerCommand([&client] {
        PluginReloadSteps steps;
        steps.resetPluginMenu = [&client] { client.ResetPluginMenu(); };
        steps.resetStatusBar = [&client] { client.ResetStatusBar(); };
        steps.relayoutFrame = [&client] { client.RecalcFrameLayout(); };
        steps.clientSize = [&client] { return client.ClientSize(); };
        RunPluginManagerCommand(gui::Globals().frame, *gui::Globals().host, steps);
    });
    client.SetPreferencesCommand([] {
        RunPreferencesCommand(gui::Globals().frame, *gui::Globals().host, *gui::Globals().nodelist);
    });
}

class MainWindowTest : public ScratchTree {
  protected:
    void SetUp() override {
        ScratchTree::SetUp();
        InstallPlugin("alpha");
        InstallPlugin("beta");
        // Only beta is listed, so alpha is installed but not loaded, which leaves the Plugin
        // Manager something to add.
        WriteFile("plugins.cfg", "beta.dll\n");
        frame_ = std::make_unique<gui::CMainFrame>();
        ASSERT_TRUE(frame_->Create());
        ConnectCommands(*frame_->Client());
        frame_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
        // Drops what the plugins logged while the window was created and shown, so a test sees
        // only the calls its own command causes.
        TakeLog();
    }
    void TearDown() override {
        // The window goes first, while the scratch tree it was started from still exists.
        frame_.reset();
        ScratchTree::TearDown();
    }
    std::unique_ptr<gui::CMainFrame> frame_;
};

TEST_F(MainWindowTest, PluginManagerFromTheMenuReloadsIntoTheWindow) {
    gui::CPluginView& client = *frame_->Client();
    // This menu item and the status text below are planted so that an empty menu, the first
    // command id and an empty status bar afterwards prove the resets took place.
    client.AddPluginMenuItem("Tools", "Left over", -1, &NoOp);
    frame_->statusBar()->showMessage("left over");
    ModalScript script([](QDialog& d) {
        SelectItem(*Control<QListWidget>(d, "available"), "alpha.dll");
        Click(d, "add");
        PressOk(d);
    });
    frame_->CommandAction(gui::ID_PLUGIN_MANAGER)->trigger();
    ASSERT_EQ(script.Runs(), 1);
    EXPECT_EQ(ReadFile("plugins.cfg"), "beta.dll\nalpha.dll\n");
    EXPECT_TRUE(client.PluginsMenu()->actions().isEmpty());
    EXPECT_EQ(client.NextCommandId(), gui::ID_FIRST_PLUGIN_COMMAND);
    EXPECT_EQ(frame_->statusBar()->currentMessage(), "");
    // Measured after the command, so it is the size after the new layout. The old plugin must
    // finish before both start in plugins.cfg order, and sizes come last.
    const std::string size = std::to_string(client.width()) + " " + std::to_string(client.height());
    EXPECT_THAT(TakeLog(), ElementsAre("beta Done", "beta Init", "alpha Init",
                                       "beta OnSize " + size, "alpha OnSize " + size));
}

TEST_F(MainWindowTest, PreferencesFromTheMenuSaveTheNameAndGiveTheFocusBack) {
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    ModalScript script([](QDialog& d) {
        auto* name = Control<QLineEdit>(d, "name");
        // Moves the focus into the dialog, so that the last check has a real change to undo.
        name->setFocus();
        name->setText("Fred Reader");
        PressOk(d);
    });
    frame_->CommandAction(gui::ID_PREFERENCES)->trigger();
    ASSERT_EQ(script.Runs(), 1);
    EXPECT_EQ(gui::Globals().host->UserName(), "Fred Reader");
    EXPECT_EQ(std::string(ReadSetting("name", "")), "Fred Reader");
    EXPECT_EQ(QApplication::focusWidget(), focus);
}

}  // namespace
}  // namespace korvina::prefs::testing
