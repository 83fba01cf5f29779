// Where the settings file is, and reading and writing it.
#include <gmock/gmock.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/core/settings.h"
#include "platform/dospath.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

namespace fs = std::filesystem;

struct PathCase {
    const char* name;
    std::vector<const char*> args;  // after the program name
    std::string expected;
};

class SettingsPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(SettingsPathTest, Computes) {
    const PathCase& c = GetParam();
    std::vector<const char*> argv = {"/cfg:program-name"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(korvina::ComputeSettingsPath("/opt/korvina/bin/korvina",
                                           static_cast<int>(argv.size()), argv.data()),
              c.expected);
}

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
    EXPECT_EQ(korvina::ComputeSettingsPath("/korvina", 1, argv), "/korvina.cfg");
}

TEST(SettingsPath, IsNextToTheExecutableWhateverTheCurrentDirectory) {
    const std::string cwd = fs::current_path().string();
    fs::current_path("/");
    const char* argv[] = {"korvina"};
    korvina::InitSettingsPath(1, argv);
    fs::current_path(cwd);
    const std::string exe = korvina::platform::ExecutablePath();
    EXPECT_EQ(korvina::SettingsPath(), fs::path(exe).parent_path().string() + "/korvina.cfg");
}

class SettingsFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/korvina-settings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        file_ = dir_ + "/korvina.cfg";
        korvina::SetSettingsPathForTesting(file_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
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
    EXPECT_STREQ(korvina::ReadSetting("name", nullptr), "");
    EXPECT_FALSE(fs::exists(dir_ + "/korvina.cfg.tmp"));
}

TEST_F(SettingsFileTest, ReadsThroughJunkDuplicatesAndCrLf) {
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
    EXPECT_TRUE(korvina::WriteSetting("name", "Ivan"));
    EXPECT_STREQ(korvina::ReadSetting("name", ""), "Ivan");

    const std::string before =
        "; my comments\r\n[tosser]\r\npath=c:\\fe\r\n\r\n[Korvina]\r\n"
        "aka1=2:5020/1\r\nname=Old\r\n";
    Write(before);
    EXPECT_TRUE(korvina::WriteSetting("NAME", "New"));
    EXPECT_TRUE(korvina::WriteSetting("aka2", "none"));
    const std::string after = Contents();
    EXPECT_NE(after.find("; my comments\r\n[tosser]\r\npath=c:\\fe\r\n"), std::string::npos);
    EXPECT_NE(after.find("aka1=2:5020/1\r\n"), std::string::npos);
    EXPECT_EQ(after.find("Old"), std::string::npos);
    EXPECT_STREQ(korvina::ReadSetting("name", ""), "New");
    EXPECT_STREQ(korvina::ReadSetting("aka2", "x"), "none");
}

TEST_F(SettingsFileTest, AWriteThatCannotHappenFailsQuietly) {
    korvina::SetSettingsPathForTesting(dir_ + "/no/such/dir/korvina.cfg");
    EXPECT_FALSE(korvina::WriteSetting("name", "x"));
    EXPECT_FALSE(fs::exists(dir_ + "/no"));
}

TEST_F(SettingsFileTest, LoadUserDataTakesEveryUsedSlotInOrder) {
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
    korvina::LoadUserData(name, akas);
    EXPECT_EQ(name, "Ivan");
    EXPECT_THAT(akas, ElementsAre("None", "1:2/3"));
}

}  // namespace
