// The frame: its windows and handles, sizes, idle ticks, closing, and the
// About box.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include "host/core/plugin_host.h"
#include "host/core/services.h"
#include "host/core/settings.h"
#include "host/gui/about_dlg.h"
#include "host/gui/host_globals.h"
#include "host/gui/plugin_view.h"
#include "host/gui/resources.h"
#include "platform/clock.h"
#include "platform/messagebox.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/ui.h"
#include "tests/host/gui/window_fixture.h"
#include "tests/support/recorder.h"
#include "tests/support/scoped.h"

namespace korvina::guitest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

using FrameTest = WindowTest;

// The same windows are reached two ways, through the services table and through the host's own
// globals, and both must name the same objects. The count of 2 is the length of the list given to
// Start.
TEST_F(FrameTest, CreationFillsTheHandlesAndLoadsThePlugins) {
    gui::CMainFrame& frame = Start({"guitest_panel_a", "guitest_hook"});
    const HostServices& services = Services();
    EXPECT_EQ(services.hwndMain, &frame);
    EXPECT_EQ(services.hwndClient, frame.Client());
    EXPECT_EQ(services.hwndStatus, frame.statusBar());
    EXPECT_EQ(frame.centralWidget(), frame.Client());
    EXPECT_EQ(gui::Globals().frame, &frame);
    EXPECT_EQ(gui::Globals().client, frame.Client());
    ASSERT_NE(gui::Globals().host, nullptr);
    EXPECT_EQ(gui::Globals().host->LoadedCount(), 2);
    EXPECT_TRUE(frame.Client()->TimerActive());
    EXPECT_NE(gui::Globals().nodelist, nullptr);
    EXPECT_NE(frame.Rebar(), nullptr);
    EXPECT_TRUE(frame.Rebar()->actions().isEmpty());
    // Panel A made its widgets inside the client window during Init.
    QWidget* panel = frame.Client()->findChild<QWidget*>("panelA");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parentWidget(), frame.Client());
}

TEST_F(FrameTest, PanelsHearTheClientSizeAfterEveryResize) {
    gui::CMainFrame& frame = Start();
    frame.resize(640, 480);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // A second size, asked for once the window is exposed, has to reach the panels as well.
    // processEvents lets any pending layout finish, so the client size read next is the final one.
    frame.resize(500, 300);
    QApplication::processEvents();

    // The expected text is built from the client window, not from the 500 by 300 asked of the
    // frame: menu and status bar take their share of that.
    const QSize client = frame.Client()->size();
    ASSERT_TRUE(client.isValid());
    const std::string size =
        "OnSize(" + std::to_string(client.width()) + "," + std::to_string(client.height()) + ")";
    // The recorder also holds the sizes of earlier layouts, so the OnSize calls are picked out
    // first and then cut down to the last one for each of the two panels.
    std::vector<std::string> last;
    for (const std::string& event : Events()) {
        if (event.find(".OnSize(") != std::string::npos)
            last.push_back(event);
    }
    ASSERT_GE(last.size(), 2u);
    last.erase(last.begin(), last.end() - 2);
    EXPECT_THAT(last, ElementsAre("guitest_panel_a." + size, "guitest_panel_b." + size));
}

TEST_F(FrameTest, TheFrameDoesNotShrinkBelowItsMinimum) {
    gui::CMainFrame& frame = Start({});
    frame.show();
    frame.resize(100, 50);
    EXPECT_GE(frame.width(), 300);
    EXPECT_GE(frame.height(), 200);
}

TEST_F(FrameTest, FocusGoesToTheClientWindow) {
    gui::CMainFrame& frame = Start({});
    ShowActive();
    EXPECT_TRUE(frame.Client()->hasFocus());
    // Taking the focus away first means the last check can only pass if the frame hands it on, not
    // because the client still had it.
    frame.Client()->clearFocus();
    frame.setFocus();
    EXPECT_TRUE(frame.Client()->hasFocus());
}

TEST_F(FrameTest, APanelThatTookTheFocusWhileLoadingKeepsIt) {
    gui::CMainFrame& frame = Start({"guitest_panel_a"});
    ShowActive();
    QWidget* edit = frame.Client()->findChild<QWidget*>("panelA.edit");
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->hasFocus());
}

TEST_F(FrameTest, IdleTicksReachEveryGroupInOrder) {
    // With the clock held still, each OnIdle call carries a known time, 1234567890.
    platform::SetClockForTesting([] { return timespec{1234567890, 0}; });
    gui::CMainFrame& frame = Start();
    recorder::Take();
    // Calling the timer's handler directly gives exactly one tick: the real timer cannot fire
    // before the event loop runs, and nothing runs it between here and the check.
    frame.Client()->OnTimer();
    EXPECT_THAT(recorder::Take(),
                ElementsAre("guitest_areas.OnIdle(1234567890)", "guitest_base.OnIdle(1234567890)",
                            "guitest_hook.OnIdle(1234567890)", "guitest_panel_a.OnIdle(1234567890)",
                            "guitest_panel_b.OnIdle(1234567890)"));

    // No tick reaches a plug-in that waits inside a modal dialog.
    {
        // The dialog lives only in this block. Its destruction ends the modal state, so the tick
        // after the block goes out again to all five plug-ins.
        QDialog modal(&frame);
        modal.setModal(true);
        modal.show();
        frame.Client()->OnTimer();
        EXPECT_THAT(recorder::Take(), IsEmpty());
    }
    frame.Client()->OnTimer();
    EXPECT_EQ(recorder::Take().size(), 5u);

    // And the timer really ticks on its own.
    bool ticked = false;
    // qWait runs the event loop, which the timer needs. The loop allows up to 40 waits of 100 ms,
    // about four seconds, and leaves after the first batch that holds a tick.
    for (int i = 0; i < 40 && !ticked; ++i) {
        QTest::qWait(100);
        for (const std::string& event : recorder::Take()) {
            ticked = ticked || event == "guitest_areas.OnIdle(1234567890)";
        }
    }
    EXPECT_TRUE(ticked);
    // The checks above are all EXPECTs, so a failed one still gets here and the fixed clock does
    // not leak into the next test.
    platform::SetClockForTesting({});
}

TEST_F(FrameTest, ClosingUnloadsEveryPluginOnceAndLetsGoOfTheHost) {
    gui::CMainFrame& frame = Start();
    frame.show();
    // QPointer turns null when its widget is destroyed, so the test can ask later whether the
    // panel is gone without touching freed memory.
    QPointer<QWidget> panel = frame.Client()->findChild<QWidget*>("panelA");
    ASSERT_FALSE(panel.isNull());
    Events();
    frame.close();
    // The close returns before anything is unloaded: the plug-in that asked
    // for it may still be on the call stack.
    EXPECT_THAT(Events(), IsEmpty());
    EXPECT_FALSE(frame.isVisible());
    // The unloading waits as a queued call on the frame. Delivering just the MetaCall events of
    // that one object runs it here, without spinning the event loop.
    QCoreApplication::sendPostedEvents(&frame, QEvent::MetaCall);

    // The hook is unloaded last although it gets idle ticks before the panels, so the two orders
    // must not be taken for one another.
    EXPECT_THAT(Events(),
                ElementsAre("guitest_areas.Done()", "guitest_base.Done()", "guitest_panel_a.Done()",
                            "guitest_panel_b.Done()", "guitest_hook.Done()"));
    EXPECT_TRUE(panel.isNull());  // Done destroyed it while the client still stood
    EXPECT_EQ(gui::Globals().host, nullptr);
    EXPECT_EQ(gui::Globals().nodelist, nullptr);
    EXPECT_FALSE(frame.Client()->TimerActive());
    EXPECT_TRUE(frame.Client()->PluginsMenu()->actions().isEmpty());
    EXPECT_EQ(Services().hwndMain, nullptr);
    EXPECT_EQ(Services().hwndClient, nullptr);
    EXPECT_EQ(Services().hwndStatus, nullptr);

    // Destroying the closed frame calls nobody again.
    frame_.reset();
    // The Done calls were already taken above, so a second unload would show up here. The
    // reference frame is dead from the reset on.
    EXPECT_THAT(Events(), IsEmpty());
}

TEST_F(FrameTest, LoadFailuresAreReportedInOneMessageBox) {
    std::vector<std::string> texts;
    const fixtures::ScopedHandler boxes(
        platform::SetMessageBoxHandler,
        [&](void*, const std::string& text, const std::string& caption, unsigned type) {
            texts.push_back(text);
            EXPECT_EQ(caption, "Korvina");
            EXPECT_EQ(type, unsigned(platform::MB_OK | platform::MB_ICONWARNING));
            return int(platform::IDOK);
        });
    Start({"guitest_hook"}).ReportLoadFailures();
    EXPECT_THAT(texts, IsEmpty()) << "nothing to say when everything loaded";
    frame_.reset();

    Start({"guitest_hook", "missing", "gone"}).ReportLoadFailures();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_THAT(texts[0], HasSubstr("missing.dll could not be loaded: "));
    // The tail of this text is the dynamic loader's own wording, so the check depends on the C
    // library in use.
    EXPECT_THAT(texts[0], HasSubstr("gone.dll: cannot open shared object file"));
    EXPECT_THAT(texts[0], HasSubstr("plugins.cfg"));
    EXPECT_THAT(texts[0], Not(HasSubstr("guitest_hook")));
}

TEST_F(FrameTest, DestroyingTheFrameWithoutClosingUnloadsToo) {
    Start({"guitest_hook", "guitest_panel_b"});
    frame_.reset();
    // No posted events are needed on this path: both Done calls have been made by the time reset
    // returns, in the order the list gave.
    EXPECT_THAT(Events(), ElementsAre("guitest_hook.Done()", "guitest_panel_b.Done()"));
    EXPECT_EQ(gui::Globals().host, nullptr);
}

TEST_F(FrameTest, StartsWithoutAnyPluginList) {
    frame_ = std::make_unique<gui::CMainFrame>();
    ASSERT_TRUE(frame_->Create());
    EXPECT_EQ(gui::Globals().host->LoadedCount(), 0);
    EXPECT_TRUE(frame_->Client()->PluginsMenu()->actions().isEmpty());
    // There is nothing to check after these two calls: a key and a tick must simply get through
    // with no plug-in to receive them.
    QTest::keyClick(frame_->Client(), Qt::Key_Escape);
    frame_->Client()->OnTimer();
}

// The About box, run through the modal seam by a handler that plays the user.
class AboutTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A test installs its own modal handler; the fixture's end puts
        // back the one from before.
        modal_.emplace(platform::SetModalHandler, nullptr);
        box_.emplace(
            platform::SetMessageBoxHandler,
            [this](void*, const std::string& text, const std::string& caption, unsigned type) {
                boxes_.push_back(caption + "|" + text + "|" + std::to_string(type));
                return int(platform::IDOK);
            });
    }
    void TearDown() override {
        WindowTest::TearDown();
        box_.reset();
        modal_.reset();
    }

    // One entry for each box, as caption|text|type, for example "Korvina|Press this button now|0".
    std::vector<std::string> boxes_;
    // Optional because a ScopedHandler takes effect when constructed: these two must come after
    // WindowTest::SetUp and go at a chosen point in TearDown.
    std::optional<fixtures::ScopedHandler<platform::ModalHandler>> modal_;
    std::optional<fixtures::ScopedHandler<platform::MessageBoxHandler>> box_;
};

TEST_F(AboutTest, ShowsItsTextsInDialogUnitLayout) {
    gui::CAboutDlg dialog;
    // Dialog units scale with the font, so the expected places are worked out from the dialog's
    // own font instead of being fixed in pixels.
    const platform::DialogUnits du(dialog.font());
    EXPECT_EQ(dialog.windowTitle(), "About Korvina");
    EXPECT_EQ(dialog.Version()->text(), "Korvina Version 1.0 (light) alpha");
    EXPECT_EQ(dialog.OkButton()->text(), "OK");
    EXPECT_TRUE(dialog.OkButton()->isDefault());
    EXPECT_EQ(dialog.Icon()->objectName(), "icon");
    EXPECT_EQ(dialog.Icon()->geometry(), du.Rect(15, 8, 20, 20));
    EXPECT_EQ(dialog.OkButton()->size(), du.Size(50, 17));
    EXPECT_EQ(dialog.height(), du.Y(45));
    EXPECT_EQ(dialog.SettingsLine()->text(),
              QString::fromStdString("Settings: " + dir_ + "/korvina.cfg"));
    EXPECT_GE(dialog.width(), du.X(209));
    EXPECT_FALSE(dialog.Icon()->pixmap().isNull());
    // Nothing overlaps and nothing sticks out: the text stays readable.
    EXPECT_GE(dialog.Version()->width(),
              dialog.Version()->fontMetrics().horizontalAdvance(dialog.Version()->text()));
    // QRect's right() and bottom() give the last pixel inside, for instance x + width - 1, so the
    // strict comparisons here and with bottom() below mean that no pixel column or row is shared.
    EXPECT_LT(dialog.Version()->geometry().right(), dialog.OkButton()->x());
    EXPECT_LE(dialog.OkButton()->geometry().right(), dialog.width());
    EXPECT_GT(dialog.SettingsLine()->y(), dialog.OkButton()->geometry().bottom());
    EXPECT_LE(dialog.SettingsLine()->geometry().right(), dialog.width());
}

TEST_F(AboutTest, ALongSettingsPathWidensTheBoxRatherThanBeingCut) {
    // The path comes to 6 + 200 + 28 = 234 characters, 244 with "Settings: " in front.
    const std::string path = "/home/" + std::string(200, 'x') + "/.config/korvina/korvina.cfg";
    SetSettingsPathForTesting(path);
    gui::CAboutDlg dialog;
    QLabel* line = dialog.SettingsLine();
    EXPECT_EQ(line->text(), QString::fromStdString("Settings: " + path));
    EXPECT_GE(line->width(), line->fontMetrics().horizontalAdvance(line->text()));
    EXPECT_LE(line->geometry().right(), dialog.width());
}

TEST_F(AboutTest, OnlyLeftCtrlWithLeftAltOnTheIconShowsTheMessage) {
    struct Click {
        Qt::KeyboardModifiers modifiers;
        Qt::MouseButton button;
        bool shows;
    };
    const Click clicks[] = {
        {Qt::NoModifier, Qt::LeftButton, false},
        {Qt::ControlModifier, Qt::LeftButton, false},
        {Qt::AltModifier, Qt::LeftButton, false},
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::LeftButton, false},
        {Qt::ControlModifier | Qt::AltModifier, Qt::RightButton, false},
        {Qt::ControlModifier | Qt::AltModifier, Qt::LeftButton, true},
    };
    for (const Click& click : clicks) {
        SCOPED_TRACE(int(click.modifiers));
        boxes_.clear();
        gui::CAboutDlg dialog;
        dialog.show();
        QTest::mouseClick(dialog.Icon(), click.button, click.modifiers);
        // The same click on the version text must stay silent: in the last row one entry, not two,
        // proves it.
        QTest::mouseClick(dialog.Version(), click.button, click.modifiers);
        if (click.shows) {
            EXPECT_THAT(boxes_, ElementsAre("Korvina|Press this button now|0"));
        } else {
            EXPECT_THAT(boxes_, IsEmpty());
        }
    }
}

TEST_F(AboutTest, TheHelpCommandRunsTheBoxAndGivesTheFocusBack) {
    gui::CMainFrame& frame = Start({"guitest_panel_a"});
    ShowActive();
    QWidget* edit = frame.Client()->findChild<QWidget*>("panelA.edit");
    ASSERT_NE(edit, nullptr);
    edit->setFocus();

    std::vector<std::string> shown;
    // The handler stands in for the dialog's event loop: it runs inside trigger() below, so shown
    // is filled once that returns.
    platform::SetModalHandler([&](QDialog& dialog) {
        auto* about = dynamic_cast<gui::CAboutDlg*>(&dialog);
        shown.push_back(about ? about->windowTitle().toStdString() : "other");
        if (about != nullptr) {
            EXPECT_EQ(about->parentWidget(), &frame);
            // Whatever the dialog did to the focus meanwhile is undone.
            frame.Client()->setFocus();
            about->show();
            about->OkButton()->setFocus();
            QTest::mouseClick(about->OkButton(), Qt::LeftButton);
        }
        return dialog.result();
    });
    frame.CommandAction(gui::ID_APP_ABOUT)->trigger();
    EXPECT_THAT(shown, ElementsAre("About Korvina"));
    // focusWidget() names the child the frame would give the focus to, so this does not depend on
    // the window being active.
    EXPECT_EQ(frame.focusWidget(), edit);
}

}  // namespace
}  // namespace korvina::guitest
