// The korvina program itself, started as a user would, under the offscreen
// platform, with the settings file given by "/cfg:".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "tests/host/gui/window_fixture.h"

namespace korvina::guitest {
namespace {

namespace fs = std::filesystem;

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// A settings file's text without the window's size and place, which every
// close keeps.
std::string WithoutWindowState(const std::string& text) {
    std::string kept;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("windowGeometry=", 0) != 0 && line.rfind("windowState=", 0) != 0)
            kept += line + "\n";
    }
    return kept;
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

class ProgramTest : public WindowTest {
  protected:
    // Runs korvina (program_) in dir_ with `arguments`; it closes its window
    // after a moment. Returns the exit code, -1 when it did not end by itself.
    int Run(const QStringList& arguments, const QStringList& extraEnvironment = {},
            int quitAfterMs = 300) {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& variable : extraEnvironment)
            env.insert(variable, "1");
        for (const auto& [name, value] : environment_)
            env.insert(name, value);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("KORVINA_QUIT_AFTER_MS", QString::number(quitAfterMs));
        env.insert("RECORDER_LOG_FILE", QString::fromStdString(log_));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(QString::fromStdString(dir_));
        program.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        program.start(program_, arguments);
        if (!program.waitForStarted(10000))
            return -2;
        if (!program.waitForFinished(30000)) {
            program.kill();
            program.waitForFinished();
            return -1;
        }
        errors_ = program.readAllStandardError().toStdString();
        std::fputs(errors_.c_str(), stderr);
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -3;
    }

    void WriteList(const std::vector<std::string>& plugins) {
        std::ofstream list(dir_ + "/plugins.cfg");
        for (const std::string& name : plugins)
            list << name << ".dll\n";
    }

    std::string log_ = "";
    std::string errors_;  // what the last run wrote to standard error
    QString program_ = KORVINA_PROGRAM;
    std::map<QString, QString> environment_;
};

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Inits(const std::vector<std::string>& events) {
    std::vector<std::string> inits;
    for (const std::string& e : events)
        if (e.size() > 7 && e.compare(e.size() - 7, 7, ".Init()") == 0)
            inits.push_back(e);
    return inits;
}

TEST_F(ProgramTest, StartsLoadsThePluginListAndClosesCleanly) {
    log_ = dir_ + "/events.log";
    // The settings file named by /cfg: names the list file; only that list
    // holds the plug-ins, so loading them shows the argument was taken.
    WriteList({});
    {
        std::ofstream list(dir_ + "/chosen.cfg");
        list << "guitest_hook.dll\nguitest_panel_b.dll\n";
    }
    const std::string settings = "[korvina]\nplugins=chosen.cfg\n";
    {
        std::ofstream cfg(dir_ + "/elsewhere.cfg");
        cfg << settings;
    }
    ASSERT_EQ(Run({"/CFG:" + QString::fromStdString(dir_) + "/ignored.cfg",
                   QString::fromStdString("/cfg:" + dir_ + "/elsewhere.cfg")}),
              0);

    std::vector<std::string> events = ReadLines(log_);
    events.erase(std::remove_if(events.begin(), events.end(),
                                [](const std::string& e) {
                                    return IsQuietCall(e) ||
                                           e.find(".OnSize(") != std::string::npos;
                                }),
                 events.end());
    EXPECT_THAT(events, ElementsAre("guitest_panel_b.Init()", "guitest_hook.Init()",
                                    "guitest_hook.OnSetCurrentEcho(null)",
                                    "guitest_panel_b.OnSetCurrentEcho(null)", "guitest_hook.Done()",
                                    "guitest_panel_b.Done()"));
    // The panel was told the size of the client window once it was shown.
    EXPECT_THAT(ReadLines(log_), Contains(::testing::StartsWith("guitest_panel_b.OnSize(")));
    // Nothing but the window's size and place is written to the settings
    // file, and that to the file /cfg: named.
    std::ifstream cfg(dir_ + "/elsewhere.cfg");
    std::stringstream after;
    after << cfg.rdbuf();
    EXPECT_NE(after.str().find("\nwindowGeometry="), std::string::npos);
    EXPECT_EQ(WithoutWindowState(after.str()), settings);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/ignored.cfg"));
}

TEST_F(ProgramTest, StartsWithNothingToLoad) {
    log_ = dir_ + "/events.log";
    ASSERT_EQ(Run({QString::fromStdString("/cfg:" + dir_ + "/korvina.cfg")}), 0);
    EXPECT_THAT(ReadLines(log_), Not(Contains(::testing::HasSubstr("Init"))));
}

TEST_F(ProgramTest, ClosingTheMainWindowEndsTheProgramWhateverAPluginLeftOpen) {
    log_ = dir_ + "/events.log";
    WriteList({"guitest_panel_b"});
    ASSERT_EQ(
        Run({QString::fromStdString("/cfg:" + dir_ + "/korvina.cfg")}, {"GUITEST_STRAY_WINDOW"}),
        0);
    EXPECT_THAT(ReadLines(log_), Contains("guitest_panel_b.Done()"));
}

TEST_F(ProgramTest, AListedPluginThatCannotBeLoadedIsNamedWithTheLoadersReason) {
    log_ = dir_ + "/events.log";
    WriteList({"guitest_hook", "nothere"});
    // The program asks in a message box and ends when its window is closed
    // meanwhile; what it said goes to standard error as well.
    ASSERT_EQ(Run({QString::fromStdString("/cfg:" + dir_ + "/korvina.cfg")}), 0);
    EXPECT_THAT(errors_, ::testing::HasSubstr("nothere.dll could not be loaded: "));
    EXPECT_THAT(errors_, ::testing::HasSubstr("nothere.dll: cannot open shared object file"));
    EXPECT_THAT(errors_, Not(::testing::HasSubstr("guitest_hook")));
    EXPECT_THAT(ReadLines(log_), Contains("guitest_hook.Init()"));
}

TEST_F(ProgramTest, APluginThatClosesTheMainWindowFromItsOwnCodeEndsTheProgramCleanly) {
    log_ = dir_ + "/events.log";
    WriteList({"guitest_hook", "guitest_panel_b"});
    // The quit timer comes far later: the plug-in's own timer closes first.
    ASSERT_EQ(Run({QString::fromStdString("/cfg:" + dir_ + "/korvina.cfg")},
                  {"GUITEST_CLOSE_FROM_TIMER"}, 20000),
              0);
    const std::vector<std::string> events = ReadLines(log_);
    const auto closed =
        std::find(events.begin(), events.end(), "guitest_panel_b.ClosedTheMainWindow()");
    const auto done = std::find(events.begin(), events.end(), "guitest_panel_b.Done()");
    ASSERT_NE(closed, events.end());
    ASSERT_NE(done, events.end());
    // Unloading waited until the plug-in's call had returned.
    EXPECT_LT(closed, done);
}

// The list file and the plug-in directory named relative in the settings are
// found next to the settings file, not in the directory the program was
// started from (which here holds a "plugins" directory of its own).
TEST_F(ProgramTest, RelativePluginPathsAreTakenFromTheSettingsFilesDirectory) {
    log_ = dir_ + "/events.log";
    WriteList({"guitest_panel_b"});
    fs::create_directories(dir_ + "/conf/lists");
    fs::create_directory_symlink(GUITEST_PLUGIN_DIR, dir_ + "/conf/mods");
    std::ofstream(dir_ + "/conf/lists/mine.cfg") << "guitest_hook.dll\n";
    std::ofstream(dir_ + "/conf/korvina.cfg") << "[korvina]\nplugins=lists\\mine.cfg\n"
                                                 "pluginspath=mods\\\n";
    ASSERT_EQ(Run({QString::fromStdString("/cfg:" + dir_ + "/conf/korvina.cfg")}), 0);
    EXPECT_THAT(Inits(ReadLines(log_)), ElementsAre("guitest_hook.Init()"));
}

// A copy of the program inside a prefix, as the install rules lay it out:
// bin/korvina, the defaults in share/korvina, the plug-ins in
// lib/korvina/plugins. Its settings go to the user's configuration
// directory, made from the defaults on the first start and the user's own
// from then on.
TEST_F(ProgramTest, AnInstalledProgramKeepsItsSettingsInTheUsersConfigurationDirectory) {
    log_ = dir_ + "/events.log";
    const std::string prefix = dir_ + "/prefix";
    fs::create_directories(prefix + "/bin");
    fs::create_directories(prefix + "/share/korvina");
    fs::create_directories(prefix + "/lib/korvina");
    fs::copy_file(KORVINA_PROGRAM, prefix + "/bin/korvina");
    fs::create_directory_symlink(GUITEST_PLUGIN_DIR, prefix + "/lib/korvina/plugins");
    const std::string defaults = "; defaults\n[korvina]\nname=Fred Sample\n";
    std::ofstream(prefix + "/share/korvina/korvina.cfg") << defaults;
    std::ofstream(prefix + "/share/korvina/plugins.cfg") << "guitest_panel_b.dll\n";
    // The directory the program starts in has a list of its own, unused.
    WriteList({"guitest_areas"});
    program_ = QString::fromStdString(prefix + "/bin/korvina");
    environment_["XDG_CONFIG_HOME"] = QString::fromStdString(dir_ + "/xdg");
    const std::string config = dir_ + "/xdg/korvina";

    ASSERT_EQ(Run({}), 0);
    EXPECT_EQ(WithoutWindowState(Contents(config + "/korvina.cfg")), defaults);
    EXPECT_EQ(Contents(config + "/plugins.cfg"), "guitest_panel_b.dll\n");
    EXPECT_THAT(Inits(ReadLines(log_)), ElementsAre("guitest_panel_b.Init()"));

    std::ofstream(config + "/plugins.cfg") << "guitest_hook.dll\n";
    fs::remove(log_);
    ASSERT_EQ(Run({}), 0);
    EXPECT_EQ(Contents(config + "/plugins.cfg"), "guitest_hook.dll\n");
    EXPECT_THAT(Inits(ReadLines(log_)), ElementsAre("guitest_hook.Init()"));

    // "/cfg:" still wins; a settings file that names no list, with none
    // beside it, gets the installed one, and nothing is made there.
    fs::remove(log_);
    ASSERT_EQ(Run({QString::fromStdString("/cfg:" + dir_ + "/other/korvina.cfg")}), 0);
    EXPECT_THAT(Inits(ReadLines(log_)), ElementsAre("guitest_panel_b.Init()"));
    EXPECT_FALSE(fs::exists(dir_ + "/other"));
}

}  // namespace
}  // namespace korvina::guitest
