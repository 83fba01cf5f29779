// A main window built in this process, on a plug-in directory of recording
// test plug-ins, with the settings file in a fresh temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/gui/main_frame.h"
#include "tests/support/scoped.h"

namespace korvina::guitest {

// The recording plug-ins in load order: area source, message base, panel
// A, panel B, hook.
const std::vector<std::string>& AllPlugins();

// An idle tick, or a question the host asks a plug-in (its description, its
// areas, where the base stands): calls the window tests leave out of the
// log, which follows what the host does.
bool IsQuietCall(const std::string& event);

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes plugins.cfg naming `plugins` (".dll" is added) and creates the
    // frame as start-up does, without showing it. The log is emptied.
    gui::CMainFrame& Start(const std::vector<std::string>& plugins = AllPlugins());
    // Shows the frame and waits until it is the active window.
    void ShowActive();
    // Closes the frame as the user would and lets the event loop take it
    // down, as it does once the close has returned.
    void CloseAndSettle();
    // Everything recorded since the last call but the quiet calls.
    std::vector<std::string> Events();

    std::string dir_;
    std::optional<fixtures::ScopedCurrentDirectory> cwd_;
    std::unique_ptr<gui::CMainFrame> frame_;
};

}  // namespace korvina::guitest
