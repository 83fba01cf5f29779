// A work directory with a plug-in directory, a settings file and a list file,
// and a PluginHost that loads the recording plug-ins from it through the
// real loader.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/core/plugin_host.h"
#include "tests/support/recorder.h"
#include "tests/support/scoped.h"

class HostFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `content` to `name` inside the work directory.
    void WriteFile(const std::string& name, const std::string& content);
    // Writes the list file "plugins.cfg" in the work directory.
    void WriteList(const std::string& content) { WriteFile("plugins.cfg", content); }
    // Lists core_<tag>.dll for every tag, one per line, and loads.
    void LoadTags(const std::vector<std::string>& tags);

    // Every file below the work directory with its size and modification time.
    std::vector<std::string> Snapshot() const;

    std::string dir_;
    korvina::PluginHost host_;

  private:
    std::optional<korvina::fixtures::ScopedCurrentDirectory> cwd_;
};

// The log lines that contain `part`, in order.
std::vector<std::string> LogWith(const std::string& part);

// Fills the host with: area1 supplying ECHO.A (path pa), ECHO.B (pb) and
// NOBASE (pn); base1 serving pa and pb with 4 messages; a hook and a panel.
void StandardBehaviour();
