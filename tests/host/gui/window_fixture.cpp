/*
 * Builds a main window inside the test process, over a scratch directory that becomes the current
 * one and links to the test plug-ins. SetUp points the settings path there, Start then writes the
 * plug-in list and creates the frame, and ShowActive and CloseAndSettle need that frame. Events
 * drains the same log that set-up, start and tear-down empty.
 */
#include "tests/host/gui/window_fixture.h"

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/core/settings.h"
#include "platform/dospath.h"
#include "tests/support/recorder.h"
#include "tests/support/scratch_dir.h"

namespace korvina::guitest {

const std::vector<std::string>& AllPlugins() {
    static const std::vector<std::string> all = {"guitest_areas", "guitest_base", "guitest_panel_a",
                                                 "guitest_panel_b", "guitest_hook"};
    return all;
}

void WindowTest::SetUp() {
    dir_ = korvina::fixtures::MakeScratchDirectory("guitest-");
    ASSERT_FALSE(dir_.empty());
    std::filesystem::create_directory_symlink(GUITEST_PLUGIN_DIR, dir_ + "/plugins");
    cwd_.emplace(dir_);
    const std::string cfg = "/cfg:" + dir_ + "/korvina.cfg";
    const char* argv[] = {"korvina", cfg.c_str()};
    InitSettingsPath(2, argv);
    recorder::Take();
}

void WindowTest::TearDown() {
    // The frame goes while its directory still exists and is current. The log is emptied after it,
    // so nothing recorded on the way out reaches the next test.
    frame_.reset();
    recorder::Take();
    cwd_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

bool IsQuietCall(const std::string& event) {
    static const char* const quiet[] = {
        ".OnIdle(",
        ".GetDescription(",
        ".CfgGetEchoesNumber(",
        ".CfgGetEchoInfo(",
        ".MsgBaseSetCurrentEcho(",
        ".MsgBaseGetTotalMessageNumber(",
        ".MsgBaseGetCurrentMessageNumber(",
    };
    for (const char* call : quiet)
        if (event.find(call) != std::string::npos)
            return true;
    return false;
}

gui::CMainFrame& WindowTest::Start(const std::vector<std::string>& plugins) {
    {
        // The block closes the stream, so the list is on disk before the frame is created.
        std::ofstream list(dir_ + "/plugins.cfg");
        for (const std::string& name : plugins)
            list << name << ".dll\n";
    }
    frame_ = std::make_unique<gui::CMainFrame>();
    EXPECT_TRUE(frame_->Create());
    recorder::Take();
    return *frame_;
}

void WindowTest::ShowActive() {
    frame_->show();
    frame_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
    recorder::Take();
}

void WindowTest::CloseAndSettle() {
    frame_->close();
    // Delivers only the queued calls meant for the frame, without running timers or other events.
    QCoreApplication::sendPostedEvents(frame_.get(), QEvent::MetaCall);
}

std::vector<std::string> WindowTest::Events() {
    std::vector<std::string> events = recorder::Take();
    events.erase(std::remove_if(events.begin(), events.end(), IsQuietCall), events.end());
    return events;
}

}  // namespace korvina::guitest
