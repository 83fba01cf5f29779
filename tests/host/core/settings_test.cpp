// Where the settings file is, and reading and writing it.
#include <gmock/gmock.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "host/core/install_layout.h"
#include "host/core/settings.h"
#include "platform/dospath.h"
#include "tests/support/scoped.h"
#include "tests/support/scratch_dir.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

namespace fs = std::filesystem;

// One command line and the settings path it must give. The name becomes part of the test's name,
// so it has to be unique and may hold only letters, digits and underscores.
struct PathCase {
    const char* name;
    std::vector<const char*> args;  // after the program name
    std::string expected;
};

class SettingsPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(SettingsPathTest, Computes) {
    const PathCase& c = GetParam();
    // The program name itself looks like the option. If the search started at index 0, every case
    // without a later /cfg: argument would fail.
    std::vector<const char*> argv = {"/cfg:program-name"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // The program sits in a bin directory, so the expected path beside it also depends on there
    // being no defaults under /opt/korvina/share/korvina on the machine running the test.
    EXPECT_EQ(korvina::ComputeSettingsPath("/opt/korvina/bin/korvina",
                                           static_cast<int>(argv.size()), argv.data()),
              c.expected);
}

// The option counts only in lower case and at the very start of an argument, so " /cfg:c" with a
// leading space is ignored. What follows the colon is taken literally, spaces and a second /cfg:
// included, and an empty rest gives an empty path, not the default.
INSTANTIATE_TEST_SUITE_P(
    Arguments, SettingsPathTest,
    ::testing::Values(
        PathCase{"none", {}, "/opt/korvina/bin/korvina.cfg"},
        PathCase{
            "others_ignored", {"-x", "cfg:a", "/cfgb", " /cfg:c"}, "/opt/korvina/bin/korvina.cfg"},
        PathCase{"one", {"/cfg:d:\\fido\\my.cfg"}, "d:\\fido\\my.cfg"},
        PathCase{"last_wins", {"/cfg:first.cfg", "other", "/cfg:second.cfg"}, "second.cfg"},
        PathCase{"capitals_not_recognised",
                 {"/CFG:upper.cfg", "/Cfg:x"},
                 "/opt/korvina/bin/korvina.cfg"},
        PathCase{"rest_unchanged", {"/cfg: spaced /cfg:.ini"}, " spaced /cfg:.ini"},
        PathCase{"empty_rest", {"/cfg:"}, ""}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST(SettingsPath, WithoutAKnownExecutableItIsInTheCurrentDirectory) {
    const char* argv[] = {"korvina"};
    EXPECT_EQ(korvina::ComputeSettingsPath("", 1, argv), "korvina.cfg");
    // A program in the root directory keeps its single slash.
    EXPECT_EQ(korvina::ComputeSettingsPath("/korvina", 1, argv), "/korvina.cfg");
}

TEST(SettingsPath, IsNextToTheExecutableWhateverTheCurrentDirectory) {
    {
        // The directory is changed only while the path is computed. A path that depended on it
        // would come out under the root directory and fail the comparison after the block.
        const korvina::fixtures::ScopedCurrentDirectory root("/");
        const char* argv[] = {"korvina"};
        korvina::InitSettingsPath(1, argv);
    }
    const std::string exe = korvina::platform::ExecutablePath();
    EXPECT_EQ(korvina::SettingsPath(), fs::path(exe).parent_path().string() + "/korvina.cfg");
}

using korvina::fixtures::ScopedEnv;

std::string MakeTempDir(const char* prefix) {
    return korvina::fixtures::MakeScratchDirectory(std::string(prefix) + "-");
}

// An installed tree: <root>/usr/bin/korvina and the defaults in
// <root>/usr/share/korvina; the program itself need not exist.
class InstalledTreeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = MakeTempDir("korvina-installed");
        // This must stop the test when no directory could be made: with an empty root the lines
        // below would write to the real /usr.
        ASSERT_FALSE(root_.empty());
        fs::create_directories(root_ + "/usr/bin");
        fs::create_directories(root_ + "/usr/share/korvina");
        // The stream is a temporary, so the file is flushed and closed at the end of the statement
        // and complete before the test reads it.
        std::ofstream(root_ + "/usr/share/korvina/korvina.cfg") << "[korvina]\nname=Fred Sample\n";
        std::ofstream(root_ + "/usr/share/korvina/plugins.cfg") << "areabase.dll\n";
        exe_ = root_ + "/usr/bin/korvina";
    }
    void TearDown() override {
        // The overload with an error code does not throw, so a failed clean-up cannot turn a
        // passed test into a failed one.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    std::string root_;
    std::string exe_;
};

TEST_F(InstalledTreeTest, IsFoundFromTheProgramsPath) {
    const std::optional<korvina::InstalledLayout> layout = korvina::FindInstalledLayout(exe_);
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->dataDirectory, root_ + "/usr/share/korvina");
    // This directory is derived from the path alone; the fixture does not create it.
    EXPECT_EQ(layout->pluginDirectory, root_ + "/usr/lib/korvina/plugins");
    // Not under a bin directory, no defaults beside it, or no path at all:
    // a build tree.
    EXPECT_FALSE(korvina::FindInstalledLayout(root_ + "/usr/korvina"));
    // The parent is called bin, but the defaults would have to be in usr/share/share/korvina,
    // which does not exist.
    EXPECT_FALSE(korvina::FindInstalledLayout(root_ + "/usr/share/bin/korvina"));
    EXPECT_FALSE(korvina::FindInstalledLayout("korvina"));
    EXPECT_FALSE(korvina::FindInstalledLayout(""));
    // Comes last because it destroys the tree: the same program path that was accepted above is
    // refused once its defaults are gone.
    fs::remove_all(root_ + "/usr/share/korvina");
    EXPECT_FALSE(korvina::FindInstalledLayout(exe_));
}

TEST_F(InstalledTreeTest, SettingsGoToTheUsersConfigurationDirectory) {
    const char* argv[] = {"korvina"};
    const char* withCfg[] = {"korvina", "/cfg:/srv/mine.cfg"};
    {
        // The variable is restored when the block ends, before the fallback cases below set their
        // own value.
        ScopedEnv xdg("XDG_CONFIG_HOME", "/home/u/.cfg");
        EXPECT_EQ(korvina::ComputeSettingsPath(exe_, 1, argv), "/home/u/.cfg/korvina/korvina.cfg");
        // An explicit /cfg: wins over both the installed layout and the environment.
        EXPECT_EQ(korvina::ComputeSettingsPath(exe_, 2, withCfg), "/srv/mine.cfg");
        // The build tree keeps its settings next to the program.
        EXPECT_EQ(korvina::ComputeSettingsPath(root_ + "/build/korvina", 1, argv),
                  root_ + "/build/korvina.cfg");
    }
    ScopedEnv home("HOME", "/home/u");
    // Unset, empty and relative values all count as unusable and lead to .config under HOME. The
    // cast gives the list one element type, since a bare nullptr has a type of its own and the
    // loop would not compile.
    for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
        ScopedEnv xdg("XDG_CONFIG_HOME", unusable);
        EXPECT_EQ(korvina::ComputeSettingsPath(exe_, 1, argv),
                  "/home/u/.config/korvina/korvina.cfg")
            << (unusable ? unusable : "(unset)");
    }
}

TEST_F(InstalledTreeTest, FirstStartCopiesTheDefaultsAndNeverOverwrites) {
    // The optional is dereferenced without a check, which relies on the tree made in SetUp.
    const korvina::InstalledLayout layout = *korvina::FindInstalledLayout(exe_);
    const std::string config = root_ + "/home/.config/korvina";
    ASSERT_TRUE(korvina::SeedUserConfig(layout, config));
    // None of these directories existed. Both the configuration directory and the missing parent
    // above it must be open to the owner only.
    EXPECT_EQ(fs::status(root_ + "/home/.config").permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(config).permissions(), fs::perms::owner_all);
    std::ifstream list(config + "/plugins.cfg");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(list), {}), "areabase.dll\n");

    // The user's own files stay as they are, and a missing one comes back.
    std::ofstream(config + "/plugins.cfg") << "mine.dll\n";
    // One file changed and one missing, so the second run shows that each file is decided on its
    // own, not by whether the directory exists.
    fs::remove(config + "/korvina.cfg");
    ASSERT_TRUE(korvina::SeedUserConfig(layout, config));
    std::ifstream mine(config + "/plugins.cfg");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(mine), {}), "mine.dll\n");
    EXPECT_TRUE(fs::exists(config + "/korvina.cfg"));

    // A directory that cannot be made is reported.
    std::ofstream(root_ + "/a-file") << "x";
    EXPECT_FALSE(korvina::SeedUserConfig(layout, root_ + "/a-file/korvina"));
}

// Gives each test its own directory and points the settings functions at a file in it. SetUp does
// not create that file, so a test starts with it missing until it calls Write.
class SettingsFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = korvina::fixtures::MakeScratchDirectory("korvina-settings-");
        ASSERT_FALSE(dir_.empty());
        file_ = dir_ + "/korvina.cfg";
        korvina::SetSettingsPathForTesting(file_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    // Replaces the whole file. Binary mode here and in Contents keeps line endings exactly as
    // given, which the tests with CR LF depend on.
    void Write(const std::string& content) { std::ofstream(file_, std::ios::binary) << content; }
    std::string Contents() const {
        std::ifstream in(file_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string dir_;
    std::string file_;
};

TEST_F(SettingsFileTest, MissingFileSectionOrKeyGivesTheDefault) {
    EXPECT_STREQ(korvina::ReadSetting("name", "Fred Sample"), "Fred Sample");
    Write("[other]\nname=Not Mine\n");
    EXPECT_STREQ(korvina::ReadSetting("name", "Fred Sample"), "Fred Sample");
    Write("[korvina]\nplugins=x.cfg\n");
    EXPECT_STREQ(korvina::ReadSetting("name", "Fred Sample"), "Fred Sample");
    // A null default is turned into an empty string, so the result can be used without a null
    // check.
    EXPECT_STREQ(korvina::ReadSetting("name", nullptr), "");
    // Reading must leave no temporary file behind.
    EXPECT_FALSE(fs::exists(dir_ + "/korvina.cfg.tmp"));
}

TEST_F(SettingsFileTest, ReadsThroughJunkDuplicatesAndCrLf) {
    // Section and key names match in any case, blanks around key and value are dropped, and the
    // first of several equal keys wins: of the three names, the one in the first [KORVINA] part is
    // returned. Lines without an equals sign, with an empty key, with an unclosed bracket or of
    // 5000 characters must not disturb the rest.
    Write(std::string("\x01\x02 junk without equals\r\n=no key\r\n[KORVINA]\r\n") +
          "Name = Ivan Petrov \r\nname=Second Name\r\n[korvina]\r\nname=Third\r\naka1=from the "
          "second\r\n"
          "[broken\r\n" +
          std::string(5000, 'z') + "\r\n");
    EXPECT_STREQ(korvina::ReadSetting("NAME", "x"), "Ivan Petrov");
    // A section given twice is one section: its keys are found in both parts.
    EXPECT_STREQ(korvina::ReadSetting("aka1", "none"), "from the second");
}

TEST_F(SettingsFileTest, LongValuesAreCutTo1023Characters) {
    std::string value;
    // A running alphabet, unlike one repeated letter, also shows a value that was shifted. The
    // last character kept has index 1022, which is 8 modulo 26, so the result ends in i.
    for (int i = 0; i < 2000; ++i)
        value += static_cast<char>('a' + i % 26);
    Write("[korvina]\nname=" + value + "\n");
    const char* read = korvina::ReadSetting("name", "");
    EXPECT_EQ(std::string(read), value.substr(0, 1023));
    // One shared buffer: the next read replaces what the pointer shows.
    EXPECT_EQ(korvina::ReadSetting("aka1", "none"), read);
    EXPECT_STREQ(read, "none");
}

TEST_F(SettingsFileTest, WriteCreatesAndKeepsEveryOtherLine) {
    // There is no file yet, so this write has to create it.
    EXPECT_TRUE(korvina::WriteSetting("name", "Ivan"));
    EXPECT_STREQ(korvina::ReadSetting("name", ""), "Ivan");

    const std::string before =
        "; my comments\r\n[tosser]\r\npath=c:\\fe\r\n\r\n[Korvina]\r\n"
        "aka1=2:5020/1\r\nname=Old\r\n";
    Write(before);
    // The key is found as "name" under [Korvina] although the case differs, and its old value is
    // replaced. aka2 is new and gets added; the test does not fix where.
    EXPECT_TRUE(korvina::WriteSetting("NAME", "New"));
    EXPECT_TRUE(korvina::WriteSetting("aka2", "none"));
    const std::string after = Contents();
    // Comment, foreign section and blank layout must survive byte for byte, CR LF included.
    EXPECT_NE(after.find("; my comments\r\n[tosser]\r\npath=c:\\fe\r\n"), std::string::npos);
    EXPECT_NE(after.find("aka1=2:5020/1\r\n"), std::string::npos);
    EXPECT_EQ(after.find("Old"), std::string::npos);
    EXPECT_STREQ(korvina::ReadSetting("name", ""), "New");
    EXPECT_STREQ(korvina::ReadSetting("aka2", "x"), "none");
}

TEST_F(SettingsFileTest, AWriteThatCannotHappenFailsQuietly) {
    korvina::SetSettingsPathForTesting(dir_ + "/no/such/dir/korvina.cfg");
    EXPECT_FALSE(korvina::WriteSetting("name", "x"));
    // A failed write must not create the missing directories either.
    EXPECT_FALSE(fs::exists(dir_ + "/no"));
}

TEST_F(SettingsFileTest, LoadUserDataTakesEveryUsedSlotInOrder) {
    // Old contents show that both outputs are replaced: the name falls back to its default and the
    // list is emptied, not appended to.
    std::string name = "stale";
    std::vector<std::string> akas = {"stale"};
    korvina::LoadUserData(name, akas);
    EXPECT_EQ(name, "Fred Sample");
    EXPECT_THAT(akas, IsEmpty());

    Write("[korvina]\naka1=none\naka2=2:5020/1\n");
    korvina::LoadUserData(name, akas);
    EXPECT_THAT(akas, ElementsAre("2:5020/1"));

    // "None" is not the marker; a free slot does not end the list; aka17 is
    // not a slot.
    Write("[korvina]\nname=Ivan\naka1=None\naka2=none\naka16=1:2/3\naka17=9:9/9\naka0=8:8/8\n");
    // Slots run from aka1 to aka16, so aka0 and aka17 are ignored. The free marker is exactly
    // "none" in lower case: aka1 stays as "None", aka2 is skipped and aka16 follows, which gives
    // two entries.
    korvina::LoadUserData(name, akas);
    EXPECT_EQ(name, "Ivan");
    EXPECT_THAT(akas, ElementsAre("None", "1:2/3"));
}

struct ResolveCase {
    const char* settings;
    const char* value;
    const char* expected;
};

// A value that starts with a slash, a backslash or a drive is returned as it is. Any other is
// appended to the settings file's directory with a forward slash, even after a DOS path, while
// backslashes inside the value stay. An empty value gives the directory with its closing slash,
// and a settings file without a directory adds nothing.
TEST(ResolveSettingsPath, RelativePathsAreTakenFromTheSettingsFilesDirectory) {
    const ResolveCase cases[] = {
        {"/home/u/.config/korvina/korvina.cfg", "plugins.cfg",
         "/home/u/.config/korvina/plugins.cfg"},
        {"/home/u/.config/korvina/korvina.cfg", "plugins\\", "/home/u/.config/korvina/plugins\\"},
        {"/home/u/korvina.cfg", "lists\\mine.cfg", "/home/u/lists\\mine.cfg"},
        {"/home/u/korvina.cfg", "/srv/plugins.cfg", "/srv/plugins.cfg"},
        {"/home/u/korvina.cfg", "d:\\fido\\plugins.cfg", "d:\\fido\\plugins.cfg"},
        {"/home/u/korvina.cfg", "\\plugins.cfg", "\\plugins.cfg"},
        {"/korvina.cfg", "plugins.cfg", "/plugins.cfg"},
        {"/home/u/korvina.cfg", "", "/home/u/"},
        // Settings named relative to the current directory: so are the rest.
        {"conf/korvina.cfg", "plugins.cfg", "conf/plugins.cfg"},
        {"korvina.cfg", "plugins.cfg", "plugins.cfg"},
        {"d:\\fido\\korvina.cfg", "plugins.cfg", "d:\\fido/plugins.cfg"},
    };
    for (const ResolveCase& c : cases) {
        // The path is shared by the whole process, so each case sets its own before resolving.
        korvina::SetSettingsPathForTesting(c.settings);
        EXPECT_EQ(korvina::ResolveSettingsPath(c.value), c.expected)
            << c.settings << " + " << c.value;
    }
}

TEST_F(SettingsFileTest, PluginListAndDirectoryFollowTheSettingsFile) {
    // Neither the settings file nor the list exists at this point; the default paths are returned
    // all the same.
    EXPECT_EQ(korvina::PluginListPath(), dir_ + "/plugins.cfg");
    EXPECT_EQ(korvina::PluginListSource(), dir_ + "/plugins.cfg");
    EXPECT_EQ(korvina::PluginDirectory(), dir_ + "/plugins");
    Write("[korvina]\nplugins=lists\\mine.cfg\npluginspath=mods\\\n");
    EXPECT_EQ(korvina::PluginListPath(), dir_ + "/lists\\mine.cfg");
    // The closing backslash is dropped here, while the one inside the list's path above is kept.
    EXPECT_EQ(korvina::PluginDirectory(), dir_ + "/mods");
    Write("[korvina]\npluginspath=/opt/mods//\n");
    // All closing slashes go, not just one.
    EXPECT_EQ(korvina::PluginDirectory(), "/opt/mods");
    Write("[korvina]\npluginspath=/\n");
    // The root directory is the exception: stripping its only slash would leave an empty path.
    EXPECT_EQ(korvina::PluginDirectory(), "/");
}

}  // namespace
