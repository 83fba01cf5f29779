// The crashmail.prefs reader on files like those crashmail users keep:
// quoting, case, tabs, CR LF, comments, descriptions, templates, duplicates
// and lines that say too little.

#include "plugins/crashmailcfg/crashmail_prefs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/scoped.h"
#include "tests/support/scratch_dir.h"

namespace {

using korvina::tosser::AreaKind;
using korvina::tosser::BaseType;
using korvina::tosser::TosserConfig;
namespace cm = korvina::crashmail;

// One area as "TAG|kind|base|path|description|address".
std::string Show(const korvina::tosser::Area& a) {
    // An empty field leaves two bars side by side, so a pass-through area, with neither base type
    // nor path, reads "R50.SYSOP|echo|||Passed on|2:5020/1.0".
    return a.tag + "|" + korvina::tosser::KindName(a.kind) + "|" + a.baseName + "|" + a.path + "|" +
           a.description + "|" + a.address;
}

// Keeps the order of the config, so comparing with an expected list also checks that areas come
// out in the order of their lines.
std::vector<std::string> Areas(const TosserConfig& c) {
    std::vector<std::string> out;
    for (const auto& a : c.areas)
        out.push_back(Show(a));
    return out;
}

// Renders each problem as the user would read it: "prefs:3: text" where a line is to blame, "path:
// text" where the whole file is.
std::vector<std::string> Problems(const TosserConfig& c) {
    std::vector<std::string> out;
    for (const auto& p : c.problems)
        out.push_back(korvina::tosser::Describe(p));
    return out;
}

// The problems default to an empty list, and the loop compares them in every case, so a case that
// names none asserts that its text is read without complaint.
struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> areas;
    std::vector<std::string> problems = {};
};

TEST(CrashmailPrefs, ReadsAreasAsCrashmailDoes) {
    // The text is a std::string because the long-line case builds its 20,000 characters at run
    // time. In the Ctrl-Z case the literal is split after \x1A on purpose: a hex escape takes in
    // every hex digit that follows, so the A of AREA would otherwise become part of it.
    const std::vector<Case> cases = {
        {"the three kinds, with descriptions after their lines",
         "NETMAIL \"NETMAIL\" 2:5020/1.0 MSG \"/var/spool/ftn/netmail\"\n"
         "AREA \"BAD\" 2:5020/1.0 JAM \"/var/spool/ftn/bad\"\n"
         "AREA \"RU.TEST\" 2:5020/1.0 JAM \"/var/spool/ftn/rutest\"\n"
         "EXPORT %2:5020/2.0 2:5020/3\n"
         "DESCRIPTION \"Testing, testing\"\n"
         "GROUP A\n"
         "LOCALAREA \"MY.NOTES\" 2:5020/1.0 JAM \"/var/spool/ftn/notes\"\n",
         {"NETMAIL|netmail|MSG|/var/spool/ftn/netmail||2:5020/1.0",
          "BAD|bad|JAM|/var/spool/ftn/bad||2:5020/1.0",
          "RU.TEST|echo|JAM|/var/spool/ftn/rutest|Testing, testing|2:5020/1.0",
          "MY.NOTES|local|JAM|/var/spool/ftn/notes||2:5020/1.0"}},
        {"pass-through: no base type, no path",
         "AREA \"R50.SYSOP\" 2:5020/1.0\nDESCRIPTION \"Passed on\"\n",
         {"R50.SYSOP|echo|||Passed on|2:5020/1.0"}},
        {"keywords in any case, tabs, CR LF, unquoted words",
         "area\tRU.TEST\t2:5020/1.0\tjam\t/srv/ru/test\r\n  Description\t\"Tabbed\"\r\n",
         {"RU.TEST|echo|jam|/srv/ru/test|Tabbed|2:5020/1.0"}},
        {"comments: whole lines and words from ';' on, not inside quotes",
         "; AREA \"OLD\" 2:5020/1.0 JAM \"/old\"\n"
         "AREA \"X;Y\" 2:5020/1.0 JAM \"/srv/x;y\" ; a comment\n"
         "DESCRIPTION \"semi; colon\" ;and another\n",
         {"X;Y|echo|JAM|/srv/x;y|semi; colon|2:5020/1.0"}},
        {"relative paths from the directory crashmail runs in",
         "AREA \"REL\" 2:5020/1.0 JAM \"jam/rel\"\nAREA \"DOT\" 2:5020/1.0 JAM \"./jam/dot\"\n",
         {"REL|echo|JAM|/home/point/fido/jam/rel||2:5020/1.0",
          "DOT|echo|JAM|/home/point/fido/jam/dot||2:5020/1.0"}},
        {"templates and unconfirmed areas are not areas",
         "AREA \"DEFAULT\" 2:5020/1.0 JAM \"/srv/%a\"\nDESCRIPTION \"template\"\n"
         "AREA \"DEFAULT_AB\" 2:5020/1.0 JAM \"/srv/%l\"\n"
         "AREA \"NEW.ONE\" 2:5020/1.0 JAM \"/srv/new\"\nUNCONFIRMED\n"
         "AREA \"DEFAULTS.TALK\" 2:5020/1.0 JAM \"/srv/dt\"\n",
         {"DEFAULTS.TALK|echo|JAM|/srv/dt||2:5020/1.0"}},
        {"a duplicate tag keeps the first, and its description does not move",
         "AREA \"RU.TEST\" 2:5020/1.0 JAM \"/srv/a\"\nDESCRIPTION \"first\"\n"
         "AREA \"ru.test\" 2:5020/1.0 JAM \"/srv/b\"\nDESCRIPTION \"second\"\n",
         {"RU.TEST|echo|JAM|/srv/a|first|2:5020/1.0"},
         {"prefs:3: area ru.test is defined twice; the first definition is kept"}},
        {"lines that say too little are reported, the rest still loads",
         "AREA\nAREA \"NOAKA\"\nDESCRIPTION \"orphan\"\n"
         "AREA \"NOPATH\" 2:5020/1.0 JAM\nDESCRIPTION \"orphan too\"\n"
         "AREA \"EMPTYPATH\" 2:5020/1.0 JAM \"\"\n"
         "LOCALAREA \"\" 2:5020/1.0 JAM \"/srv/notag\"\n"
         "AREA \"NOTYPE\" 2:5020/1.0 \"\" \"/srv/nt\"\n"
         "AREA \"OK\" 2:5020/1.0 MSG \"/srv/ok\"\n",
         {"OK|echo|MSG|/srv/ok||2:5020/1.0"},
         {"prefs:1: AREA needs a tag and an address; line skipped",
          "prefs:2: AREA needs a tag and an address; line skipped",
          "prefs:4: area NOPATH names a JAM base but no path; line skipped",
          "prefs:6: area EMPTYPATH names a JAM base but no path; line skipped",
          "prefs:7: LOCALAREA needs a tag and an address; line skipped",
          "prefs:8: area NOTYPE names no base type; line skipped"}},
        {"an unclosed quote runs to the end of the line",
         "AREA \"OPEN\" 2:5020/1.0 JAM \"/srv/open path\n",
         {"OPEN|echo|JAM|/srv/open path||2:5020/1.0"}},
        {"a line longer than any real one is skipped and reported",
         "AREA \"LONG\" 2:5020/1.0 JAM \"/" + std::string(20000, 'x') +
             "\"\nDESCRIPTION \"d\"\n"
             "AREA \"SHORT\" 2:5020/1.0 JAM \"/s\"\n",
         {"SHORT|echo|JAM|/s||2:5020/1.0"},
         {"prefs:1: line longer than any real one; skipped"}},
        {"a Ctrl-Z ends the text",
         "AREA \"A\" 2:5020/1.0 JAM \"/a\"\n\x1A"
         "AREA \"B\" 2:5020/1.0 JAM \"/b\"\n",
         {"A|echo|JAM|/a||2:5020/1.0"}},
    };
    for (const Case& c : cases) {
        // The checks below do not stop the loop when they fail, so the case's name has to go with
        // each failure.
        SCOPED_TRACE(c.name);
        // "prefs" is only the name that problems quote; the text is passed in directly. The last
        // argument is the run directory that relative paths are joined to: "./jam/dot" becomes
        // "/home/point/fido/jam/dot", with the "./" dropped.
        const TosserConfig config = cm::ParsePrefs(c.text, "prefs", "/home/point/fido");
        // Holds for the cases with bad lines too: problems in the text do not make the file count
        // as not found.
        EXPECT_TRUE(config.found);
        EXPECT_EQ(Areas(config), c.areas);
        EXPECT_EQ(Problems(config), c.problems);
    }
}

// Covers the settings that belong to no area. The two bad AKA lines are the 6th and 7th of the
// text, which is where the numbers in the expected problems come from.
TEST(CrashmailPrefs, SysopAndAkas) {
    const TosserConfig config = cm::ParsePrefs(
        "SYSOP \"Ivan Petrov\"\nSYSOP \"Someone Else\"\nAKA 2:5020/1234.5\nDOMAIN \"FidoNet\"\n"
        "aka 2:5020/9999\nAKA\nAKA nonsense\n",
        "prefs", "/");
    // The first SYSOP wins, and the second is dropped without a problem, unlike a duplicate area.
    EXPECT_EQ(config.sysop, "Ivan Petrov");
    // Addresses are gathered in file order, whatever the case of the keyword. The DOMAIN line
    // between them adds nothing here.
    EXPECT_EQ(config.addresses, (std::vector<std::string>{"2:5020/1234.5", "2:5020/9999"}));
    EXPECT_EQ(Problems(config),
              (std::vector<std::string>{"prefs:6: AKA without an address; line skipped",
                                        "prefs:7: AKA without an address; line skipped"}));
}

// A last directory named "etc" is taken off, since relative paths then start from its parent. Only
// the whole name counts, so "/srv/etcetera" stays as it is. Where nothing is left, as with
// "/etc/crashmail.prefs", the result is "/" and not an empty string.
TEST(CrashmailPrefs, RunDirectoryDefaultsToTheFilesDirectoryOrAboveEtc) {
    EXPECT_EQ(cm::DefaultRunDirectory("/home/point/fido/crashmail.prefs"), "/home/point/fido");
    EXPECT_EQ(cm::DefaultRunDirectory("/home/point/fido/etc/crashmail.prefs"), "/home/point/fido");
    EXPECT_EQ(cm::DefaultRunDirectory("/etc/crashmail.prefs"), "/");
    EXPECT_EQ(cm::DefaultRunDirectory("/crashmail.prefs"), "/");
    EXPECT_EQ(cm::DefaultRunDirectory("/srv/etcetera/crashmail.prefs"), "/srv/etcetera");
}

// The variable names the file itself, not a directory. The first setting has a block of its own so
// that it is over before the fallback to HOME is checked.
TEST(CrashmailPrefs, DefaultFileFollowsCrashmailsOwnVariable) {
    {
        const korvina::fixtures::ScopedEnv set("CMCONFIGFILE", "/srv/fido/cm.prefs");
        EXPECT_EQ(cm::DefaultPrefsPath(), "/srv/fido/cm.prefs");
    }
    const korvina::fixtures::ScopedEnv unset("CMCONFIGFILE", nullptr);
    const korvina::fixtures::ScopedEnv home("HOME", "/home/point");
    EXPECT_EQ(cm::DefaultPrefsPath(), "/home/point/.crashmail/crashmail.prefs");
}

TEST(CrashmailPrefs, AProblemOfEveryLineMakesAShortList) {
    std::string text = "SYSOP Point\n";
    for (int i = 0; i < 1000; ++i)
        text += "AKA nothing\n";
    const TosserConfig c = cm::ParsePrefs(text, "/home/p/crashmail.prefs", "/home/p");
    // Fatal on a mismatch, because the checks below index the list and take its last entry.
    ASSERT_EQ(c.problems.size(), korvina::tosser::kMaxProblems + 1);
    EXPECT_EQ(Problems(c).front(),
              "/home/p/crashmail.prefs:2: AKA without an address; line skipped");
    EXPECT_EQ(c.problems[499].line, 501);
    EXPECT_EQ(Problems(c).back(),
              "/home/p/crashmail.prefs:502: 500 more problems, the first here, not listed");
    // A full problem list must not cost the settings that were read.
    EXPECT_EQ(c.sysop, "Point");
}

TEST(CrashmailPrefs, MissingAndUnreadableFilesAreReported) {
    const std::string dir = korvina::fixtures::MakeScratchDirectory("cmprefs-");
    // With an empty name the paths below would point into the root directory, so the test stops
    // here.
    ASSERT_FALSE(dir.empty());
    TosserConfig missing = cm::LoadPrefs(dir + "/none.prefs", dir);
    EXPECT_FALSE(missing.found);
    EXPECT_EQ(Problems(missing), std::vector<std::string>{dir + "/none.prefs: not found"});
    // A directory exists but cannot be read as text, so it gets a message other than "not found".
    TosserConfig directory = cm::LoadPrefs(dir, dir);
    EXPECT_FALSE(directory.found);
    EXPECT_EQ(Problems(directory), std::vector<std::string>{dir + ": is not a regular file"});
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before LoadPrefs opens the file.
    std::ofstream(dir + "/ok.prefs") << "AREA \"A\" 2:5020/1 JAM \"a\"\n";
    TosserConfig ok = cm::LoadPrefs(dir + "/ok.prefs", dir);
    EXPECT_TRUE(ok.found);
    EXPECT_EQ(Areas(ok), std::vector<std::string>{"A|echo|JAM|" + dir + "/a||2:5020/1"});
    EXPECT_EQ(ok.files, std::vector<std::string>{dir + "/ok.prefs"});
    std::filesystem::remove_all(dir);
}

}  // namespace
