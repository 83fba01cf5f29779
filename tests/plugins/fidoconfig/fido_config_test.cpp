// The fidoconfig reader on configurations like those husky users keep:
// includes, variables, conditionals, defaults, comments, case, tabs, CR LF,
// duplicate tags and missing paths. Files come from a map, so that every
// case shows its whole tree.

#include "plugins/fidoconfig/fido_config.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/scoped.h"
#include "tests/support/scratch_dir.h"

namespace {

using korvina::tosser::Problem;
using korvina::tosser::TosserConfig;
namespace husky = korvina::husky;

using Files = std::map<std::string, std::string>;

// Like the crashmail test's listing but with the group as a seventh field, so an area without
// address and group ends in "|||" when its description is empty too.
std::vector<std::string> Areas(const TosserConfig& c) {
    std::vector<std::string> out;
    for (const auto& a : c.areas) {
        out.push_back(a.tag + "|" + korvina::tosser::KindName(a.kind) + "|" + a.baseName + "|" +
                      a.path + "|" + a.description + "|" + a.address + "|" + a.group);
    }
    return out;
}

// Problems stay in the order they were found, which for includes means that those of an included
// file come before later ones of the file that includes it.
std::vector<std::string> Problems(const TosserConfig& c) {
    std::vector<std::string> out;
    for (const auto& p : c.problems)
        out.push_back(korvina::tosser::Describe(p));
    return out;
}

// Runs the reader on maps instead of the disk and the process environment. The reading starts at
// "/etc/fido/config", so each tree needs that key. Both lookups capture the maps by reference,
// which is sound because they are used only while ParseFidoconfig runs.
TosserConfig Parse(const Files& files, const Files& env = {}) {
    return husky::ParseFidoconfig(
        "/etc/fido/config",
        [&](const std::string& path, std::vector<Problem>& problems) -> std::optional<std::string> {
            // The path has to match a key exactly, so this also checks how the reader resolves
            // names: "Include more" inside "/etc/fido/areas/echo" must ask for
            // "/etc/fido/areas/more".
            auto it = files.find(path);
            if (it == files.end()) {
                problems.push_back({path, 0, "not found"});
                return std::nullopt;
            }
            return it->second;
        },
        [&](const std::string& name) -> std::optional<std::string> {
            auto it = env.find(name);
            // A name missing from the map gives no value rather than an empty one, which lets the
            // reader leave "[RU]" in a description as it stands.
            return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
        });
}

// Problems and environment default to empty, so a case that gives neither expects no complaint and
// offers no variables from outside its files.
struct Case {
    const char* name;
    Files files;
    std::vector<std::string> areas;
    std::vector<std::string> problems = {};
    Files env = {};
};

// An area without -a takes the first Address, or none if the configuration has no Address line.
// Option letters keep their case: "-B Jam" does not set the base, so that area stays Msg, while
// "-b jam" does and keeps its spelling. Variable names ignore case, "set BASE" without "=" removes
// the variable, and "[BASE]/after" is then an ordinary relative path below /etc/fido. String
// comparisons in conditionals ignore case as well, so "point" equals "Point".
TEST(Fidoconfig, ReadsAreasAsHuskyDoes) {
    // In the back-quote case the skipped "if `true`" still opens a block, and a false one: its
    // area is not loaded and its endif is not reported as stray. In the case of long lines, each
    // "set L" makes the list four times as long, from 4 addresses to 16, 64 and 256, or 2,303
    // characters. In the last case the 10,000 characters of X are accepted, but "[X][X]" comes to
    // more than 20,000 once replaced, so the length has to be checked both before and after
    // replacement.
    const std::vector<Case> cases = {
        {"every area kind, with options and links",
         {{"/etc/fido/config",
           "Address 2:5020/1234.5@fidonet\n"
           "NetmailArea NetMail /var/spool/fido/netmail -b Msg\n"
           "BadArea BadMail /var/spool/fido/bad -b Jam\n"
           "DupeArea Dupes /var/spool/fido/dupes -b Squish\n"
           "LocalArea MY.NOTES /var/spool/fido/notes -b Jam -d \"My own notes\"\n"
           "EchoArea RU.TEST /var/spool/fido/rutest -b Jam -a 2:5020/1234.7 -g R -p 30 "
           "-dupeCheck del 2:5020/1 2:5020/2\n"}},
         {"NetMail|netmail|Msg|/var/spool/fido/netmail||2:5020/1234.5|",
          "BadMail|bad|Jam|/var/spool/fido/bad||2:5020/1234.5|",
          "Dupes|dupe|Squish|/var/spool/fido/dupes||2:5020/1234.5|",
          "MY.NOTES|local|Jam|/var/spool/fido/notes|My own notes|2:5020/1234.5|",
          "RU.TEST|echo|Jam|/var/spool/fido/rutest||2:5020/1234.7|R"}},
        {"pass-through keeps no base; *.msg is husky's default",
         {{"/etc/fido/config",
           "EchoArea R50.SYSOP Passthrough -d \"Passed on\" 2:5020/1\n"
           "EchoArea SU.MSG /var/spool/fido/sumsg\n"
           "EchoArea R50.BY.OPTION /var/spool/fido/opt -b passthrough\n"
           "EchoArea EMPTY.TYPE /var/spool/fido/et -b \"\"\n"}},
         {"R50.SYSOP|echo|||Passed on||", "SU.MSG|echo|Msg|/var/spool/fido/sumsg|||",
          "R50.BY.OPTION|echo|||||", "EMPTY.TYPE|echo|Msg|/var/spool/fido/et|||"}},
        {"keywords in any case, tabs and CR LF",
         {{"/etc/fido/config",
           "ECHOAREA\tRU.TEST\t/srv/rt\t-B\tJam\r\nechoarea su.x /srv/x -b jam\r\n"}},
         {"RU.TEST|echo|Msg|/srv/rt|||", "su.x|echo|jam|/srv/x|||"}},
        {"comments: at the start, after a blank, not inside a word or quotes",
         {{"/etc/fido/config",
           "# EchoArea OLD /old\n"
           "  #EchoArea OLD2 /old2\n"
           "EchoArea A#B /srv/a#b -d \"Area # one\" # the end\n"}},
         {"A#B|echo|Msg|/srv/a#b|Area # one||"}},
        {"CommentChar changes what starts a comment",
         {{"/etc/fido/config",
           "CommentChar ;\n"
           "EchoArea C#1 /srv/c1 ; a comment\n"
           "; EchoArea GONE /gone\n"}},
         {"C#1|echo|Msg|/srv/c1|||"}},
        {"set, [VAR], environment variables, and names nobody defines",
         {{"/etc/fido/config",
           "set BASE=/var/spool/fido\n"
           "set Desc=\"Quoted value\"\n"
           "EchoArea RU.TEST [base]/rutest -b Jam -d \"[DESC]\"\n"
           "EchoArea RU.HOME [HOME]/msg/ruhome -b Jam -d \"[RU] Russian\"\n"
           "set BASE\n"
           "EchoArea AFTER [BASE]/after\n"}},
         {"RU.TEST|echo|Jam|/var/spool/fido/rutest|Quoted value||",
          "RU.HOME|echo|Jam|/home/point/msg/ruhome|[RU] Russian||",
          "AFTER|echo|Msg|/etc/fido/[BASE]/after|||"},
         {},
         {{"HOME", "/home/point"}}},
        {"conditionals: if, elseif, else, ifdef, ifndef, nested",
         {{"/etc/fido/config",
           "set MODE=point\n"
           "if \"[MODE]\"==\"node\"\n EchoArea NO1 /n1\n"
           "elseif [MODE] == Point\n EchoArea YES1 /y1\n"
           "else\n EchoArea NO2 /n2\nendif\n"
           "ifdef MODE\n  ifndef MODE\n   EchoArea NO3 /n3\n  else\n   EchoArea YES2 /y2\n  "
           "endif\nendif\n"
           "if [MODE]!=point\nEchoArea NO4 /n4\nendif\n"
           "if \"[module]\"==\"hpt\"\nEchoArea NO5 /n5\nendif\n"
           "if [OS] =~ UN*\nEchoArea YES3 /y3\nendif\n"
           "ifdef NOTSET\nEchoArea NO6 /n6\nendif\n"}},
         {"YES1|echo|Msg|/y1|||", "YES2|echo|Msg|/y2|||", "YES3|echo|Msg|/y3|||"}},
        {"unbalanced conditionals are reported",
         {{"/etc/fido/config", "endif\nelse\nif 1\nEchoArea IN /in\n"}},
         {"IN|echo|Msg|/in|||"},
         {"/etc/fido/config:1: endif without an if; ignored",
          "/etc/fido/config:2: else without a matching if; ignored",
          "/etc/fido/config: an if has no endif"}},
        {"EchoAreaDefaults for the EchoArea lines after it, until off",
         {{"/etc/fido/config",
           "EchoArea BEFORE /b\n"
           "EchoAreaDefaults -b Jam -g A -d \"Default text\"\n"
           "EchoArea WITH /w\n"
           "EchoArea OWN /o -b Squish -g B\n"
           "LocalArea LOCAL /l\n"
           "EchoAreaDefaults off\n"
           "EchoArea AFTER /a\n"
           "EchoAreaDefaults Passthrough\n"
           "EchoArea PASSED\n"
           "EchoArea STORED /s -b Jam\n"}},
         {"BEFORE|echo|Msg|/b|||", "WITH|echo|Jam|/w|Default text||A",
          "OWN|echo|Squish|/o|Default text||B", "LOCAL|local|Msg|/l|||", "AFTER|echo|Msg|/a|||",
          "PASSED|echo|||||", "STORED|echo|Jam|/s|||"}},
        {"includes: in place, relative to the including file, cycles and missing files reported",
         {{"/etc/fido/config",
           "EchoArea FIRST /f\nInclude areas/echo\nInclude /etc/fido/missing\nEchoArea LAST /l\n"},
          {"/etc/fido/areas/echo", "EchoArea INNER /i\ninclude ../config\nInclude more\n"},
          {"/etc/fido/areas/more", "EchoArea MORE /m\nInclude echo\n"}},
         {"FIRST|echo|Msg|/f|||", "INNER|echo|Msg|/i|||", "MORE|echo|Msg|/m|||",
          "LAST|echo|Msg|/l|||"},
         {"/etc/fido/areas/echo:2: Include of /etc/fido/config would read it inside itself; "
          "skipped",
          "/etc/fido/areas/more:2: Include of /etc/fido/areas/echo would read it inside itself; "
          "skipped",
          "/etc/fido/config:3: Include /etc/fido/missing: not found"}},
        {"back-quoted commands are never run: the lines are skipped, reported once",
         {{"/etc/fido/config",
           "set HOST=`hostname`\n"
           "EchoArea CMD `rm -rf /tmp/x` -b Jam\n"
           "if `true`\nEchoArea NOT.IN.FALSE /n\nendif\n"
           "EchoArea KEPT /k -d \"[HOST]\"\n"}},
         {"KEPT|echo|Msg|/k|[HOST]||"},
         {"/etc/fido/config:1: 3 lines with a back-quoted command, the first here, were skipped; "
          "commands are never run"}},
        {"duplicate tags keep the first; areas without a path or tag are reported",
         {{"/etc/fido/config",
           "EchoArea RU.TEST /a\nEchoArea ru.test /b\nEchoArea NOPATH\nEchoArea OPTS -b Jam\n"
           "EchoArea\nNetmailArea\nEchoArea \"\" /x\nEchoArea EMPTY \"\" -b Jam\n"}},
         {"RU.TEST|echo|Msg|/a|||"},
         {"/etc/fido/config:2: area ru.test is defined twice; the first definition is kept",
          "/etc/fido/config:3: area NOPATH has no path; line skipped",
          "/etc/fido/config:4: area OPTS has no path; line skipped",
          "/etc/fido/config:5: EchoArea without a tag; line skipped",
          "/etc/fido/config:6: NetmailArea without a tag; line skipped",
          "/etc/fido/config:7: EchoArea without a tag; line skipped",
          "/etc/fido/config:8: area EMPTY has no path; line skipped"}},
        {"relative area paths from the configuration's directory",
         {{"/etc/fido/config", "EchoArea REL msgbase/rel -b Jam\nEchoArea HOME ~/msg/home\n"}},
         {"REL|echo|Jam|/etc/fido/msgbase/rel|||", "HOME|echo|Msg|/home/point/msg/home|||"},
         {},
         {}},
        {"lines made long by variables keep their words, quotes and comments; includes between",
         {{"/etc/fido/config",
           "set L=2:5020/1 2:5020/2 2:5020/3 2:5020/4\n"
           "set L=[L] [L]\t[L] [L]\n"
           "set L=[L] [L] [L] [L]\n"
           "set L=[L] [L] [L] [L]\n"
           "set D=/etc/fido\n"
           "EchoArea MANY /srv/many [L] -d \"quoted # not a comment\" -g G#1 [L] # a comment\n"
           "Include [D]/more\n"
           "EchoArea AFTER [D]/after -d \"[D] \"x\"y\" z\" #[L]\n"},
          {"/etc/fido/more", "EchoArea IN [D]/in [L] -a 2:5020/9 # [D]\n"}},
         {"MANY|echo|Msg|/srv/many|quoted # not a comment||G#1",
          "IN|echo|Msg|/etc/fido/in||2:5020/9|", "AFTER|echo|Msg|/etc/fido/after|/etc/fido xy||"}},
        {"a line longer than any real one, also once variables are replaced",
         {{"/etc/fido/config", "set X=" + std::string(10000, 'x') + "\nEchoArea LONG /" +
                                   std::string(20000, 'y') +
                                   "\nEchoArea LONGER /[X][X]\n"
                                   "EchoArea SHORT /s\n"}},
         {"SHORT|echo|Msg|/s|||"},
         {"/etc/fido/config:2: line longer than any real one; skipped",
          "/etc/fido/config:3: line longer than any real one once its variables are replaced; "
          "skipped"}},
    };
    // "~" in a path is resolved from the real HOME and not through the lookup passed to Parse: the
    // case with "~/msg/home" gives an empty environment and still expects /home/point. Without
    // this line its result would depend on who runs the test.
    const korvina::fixtures::ScopedEnv home("HOME", "/home/point");
    for (const Case& c : cases) {
        // Names the case in each failure, as the loop goes on after one.
        SCOPED_TRACE(c.name);
        const TosserConfig config = Parse(c.files, c.env);
        // The main file was supplied, so this holds even where includes are missing or lines were
        // skipped.
        EXPECT_TRUE(config.found);
        EXPECT_EQ(Areas(config), c.areas);
        EXPECT_EQ(Problems(config), c.problems);
    }
}

// Covers the settings outside areas and how they reach the areas.
TEST(Fidoconfig, SysopAndAddresses) {
    const TosserConfig config =
        Parse({{"/etc/fido/config",
                "Sysop Ivan Petrov\nsysop Other\nAddress 2:5020/1234.5@fidonet\n"
                "ADDRESS 2:5020/9999\nAddress\nEchoArea A /a\n"}});
    // The name is everything after the keyword, without quotes. The second sysop line is ignored
    // and not reported.
    EXPECT_EQ(config.sysop, "Ivan Petrov");
    // The domain after "@" is dropped, so "2:5020/1234.5@fidonet" is kept as "2:5020/1234.5".
    EXPECT_EQ(config.addresses, (std::vector<std::string>{"2:5020/1234.5", "2:5020/9999"}));
    // The area names no address of its own and gets the first of the two, not the one nearest
    // above it.
    EXPECT_EQ(Areas(config), std::vector<std::string>{"A|echo|Msg|/a||2:5020/1234.5|"});
    EXPECT_EQ(
        Problems(config),
        std::vector<std::string>{"/etc/fido/config:5: Address without an address; line skipped"});
}

// Two limits are at work, one on how deeply files nest and one on how many are read in all. Cycle
// detection would not help here, since no file includes itself, directly or through others.
TEST(Fidoconfig, IncludingTheSameFilesOverAndOverIsBounded) {
    // Each file includes the next twice: 2^20 readings without a bound.
    Files files;
    files["/etc/fido/config"] = "Include f0\nInclude f0\n";
    // The tags differ from file to file, so the number of areas shows how deep the reading went.
    // The paths are all "/a", which does not matter: duplicates are told by tag.
    for (int i = 0; i < 20; ++i) {
        const std::string next = "f" + std::to_string(i + 1);
        files["/etc/fido/f" + std::to_string(i)] =
            "EchoArea A" + std::to_string(i) + " /a\nInclude " + next + "\nInclude " + next + "\n";
    }
    const TosserConfig config = Parse(files);
    // The list has an entry for each reading, not for each distinct file, so its size measures the
    // work done.
    EXPECT_LE(config.files.size(), 256u);
    EXPECT_FALSE(config.problems.empty());
    // The main file and f0 to f14 make sixteen files open inside one another, and f15 is not
    // entered. The first descent already collects all fifteen areas; later readings only repeat
    // their tags.
    EXPECT_EQ(config.areas.size(), 15u) << "A0 to A14, before the nesting bound";
}

// The budget counts text after variables are replaced and once for each inclusion, so neither a
// small file that expands nor one that is included often gets round it. What was read before the
// limit is kept.
TEST(Fidoconfig, ATreeOfMoreTextThanAnyRealOneIsReadUpToItsBudget) {
    const std::string budget =
        "the configuration comes to more than 64 MB of text here (each "
        "file counted as often as it is included, its variables "
        "replaced), more than any real one; the rest was not read";
    {
        // Variables make 7 bytes a line 16,000 long. Lines 1 and 2 take
        // 8,026 bytes, each "[X][X]" line 16,001 (its 7 and the 15,994 its
        // variables add): the 4,194th of them, line 4,196, passes 64 MB. The
        // if it leaves open is not reported.
        std::string config = "set X=" + std::string(8000, 'x') + "\nEchoArea BEFORE /b\n";
        // More lines than the budget allows: the last 806 are left unread, and so is what follows
        // them.
        for (int i = 0; i < 5000; ++i)
            config += "[X][X]\n";
        // AFTER would turn up among the areas if reading went on past the limit.
        config += "if 1\nEchoArea AFTER /a\n";
        const TosserConfig c = Parse({{"/etc/fido/config", config}});
        EXPECT_EQ(Areas(c), std::vector<std::string>{"BEFORE|echo|Msg|/b|||"});
        // A single problem is expected, which also shows that lines of 16,000 characters are still
        // within the limit on line length.
        EXPECT_EQ(Problems(c), std::vector<std::string>{"/etc/fido/config:4196: " + budget});
    }
    {
        // One file of 1 MB included a hundred times: each reading counts,
        // so the 64th is cut short and the later ones are never read.
        std::string areas = "EchoArea A /a\n";
        // Stops at the first size of at least 1,048,576 bytes, which is 1,049,152: 14 for the area
        // line and 1,046 comments of 1,003 each. So 63 readings fit into 64 MB and the 64th passes
        // it.
        while (areas.size() < (1u << 20))
            areas += "# " + std::string(1000, 'c') + "\n";
        std::string config = "EchoArea FIRST /f\n";
        for (int i = 0; i < 100; ++i)
            config += "Include areas\n";
        // Its absence from the areas shows that the limit ends the whole reading and not just the
        // included file.
        config += "EchoArea LAST /l\n";
        const TosserConfig c = Parse({{"/etc/fido/config", config}, {"/etc/fido/areas", areas}});
        // A comes from the first reading; the later ones only add duplicates.
        EXPECT_EQ(Areas(c), (std::vector<std::string>{"FIRST|echo|Msg|/f|||", "A|echo|Msg|/a|||"}));
        // The main file and 64 readings of the included one, the last of them listed although it
        // was cut short.
        EXPECT_EQ(c.files.size(), 65u);
        // Readings 2 to 64 each report A as a duplicate, which makes 63 problems, and the budget
        // adds one more. Index 62 below is therefore the last duplicate. Fatal on a mismatch, as
        // that index would otherwise be out of range.
        ASSERT_EQ(c.problems.size(), 64u);
        EXPECT_EQ(Problems(c)[62],
                  "/etc/fido/areas:1: area A is defined twice; the first definition is kept");
        // File and text are compared apart from the line, which depends on exactly where in the
        // 64th reading the budget runs out.
        EXPECT_EQ(c.problems.back().file, "/etc/fido/areas");
        EXPECT_EQ(c.problems.back().text, budget);
    }
}

// Both the number of problems and the length of each are bounded, so a bad file cannot fill memory
// or the screen with its own text.
TEST(Fidoconfig, AProblemOfEveryLineMakesAShortList) {
    // Every line after the first defines the same long tag again: each is a
    // problem quoting the tag, but the list keeps 500, each cut, and says
    // how many more there were.
    const std::string tag(2000, 'T');
    std::string config;
    for (int i = 0; i < 3000; ++i)
        config += "EchoArea " + tag + " /x\n";
    const TosserConfig c = Parse({{"/etc/fido/config", config}});
    ASSERT_EQ(c.areas.size(), 1u);
    // One more than the limit, for the closing entry. Fatal, because the checks below read fixed
    // positions in the list.
    ASSERT_EQ(c.problems.size(), korvina::tosser::kMaxProblems + 1);
    const std::string first = c.problems.front().text;
    EXPECT_EQ(c.problems.front().line, 2);
    // The limit applies to the quoted text, and the three dots that mark the cut come on top of
    // it.
    EXPECT_EQ(first.size(), korvina::tosser::kMaxProblemText + 3);
    EXPECT_EQ(first.substr(0, 13), "area TTTTTTTT");
    EXPECT_EQ(first.substr(first.size() - 3), "...");
    EXPECT_EQ(c.problems[499].line, 501);
    EXPECT_EQ(Problems(c).back(),
              "/etc/fido/config:502: 2499 more problems, the first here, not listed");
}

// Goes through LoadFidoconfig, and so through real files, which the map-based tests leave out.
TEST(Fidoconfig, TheMainFileMissingOrADirectory) {
    const std::string dir = korvina::fixtures::MakeScratchDirectory("fidoconfig-");
    // An empty name would turn the paths below into ones in the root directory.
    ASSERT_FALSE(dir.empty());
    const TosserConfig missing = husky::LoadFidoconfig(dir + "/config");
    EXPECT_FALSE(missing.found);
    EXPECT_EQ(Problems(missing), std::vector<std::string>{dir + "/config: not found"});
    const TosserConfig directory = husky::LoadFidoconfig(dir);
    EXPECT_FALSE(directory.found);
    // Each stream is a temporary that closes at the end of its statement, so both files are
    // complete before they are loaded. Area path and Include are both relative here and must both
    // resolve to the scratch directory.
    std::ofstream(dir + "/config") << "EchoArea A a -b Jam\nInclude inc\n";
    std::ofstream(dir + "/inc") << "EchoArea B /b\n";
    const TosserConfig ok = husky::LoadFidoconfig(dir + "/config");
    EXPECT_EQ(Areas(ok),
              (std::vector<std::string>{"A|echo|Jam|" + dir + "/a|||", "B|echo|Msg|/b|||"}));
    // The files are listed in the order they were opened, the main one first.
    EXPECT_EQ(ok.files, (std::vector<std::string>{dir + "/config", dir + "/inc"}));
    std::filesystem::remove_all(dir);
}

// FIDOCONFIG gives the full path of the file. The block ends the first setting before the second
// half checks the fixed default, which, unlike crashmail's, does not depend on HOME.
TEST(Fidoconfig, DefaultPathFollowsFidoconfigVariable) {
    {
        const korvina::fixtures::ScopedEnv set("FIDOCONFIG", "/home/point/fido/config");
        EXPECT_EQ(husky::DefaultConfigPath(), "/home/point/fido/config");
    }
    const korvina::fixtures::ScopedEnv unset("FIDOCONFIG", nullptr);
    EXPECT_EQ(husky::DefaultConfigPath(), "/etc/fido/config");
}

}  // namespace
