// Wildcard search and matching.
#include "platform/dirsearch.h"

#include <gmock/gmock.h>
#include <unistd.h>

#include <filesystem>

#include "tests/platform/temp_dir.h"

namespace korvina::platform {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(Wildcard, Matches) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    for (const Case& c : {
             Case{"*.msg", "1.msg", true}, Case{"*.msg", "12.MSG", true},
             Case{"*.msg", "1.msgx", false}, Case{"*.msg", "msg", false},
             Case{"*.MSG", ".msg", true}, Case{"?.txt", "a.txt", true},
             Case{"?.txt", "ab.txt", false}, Case{"*.*", "lastread", true},
             Case{"*.*", "a.b", true}, Case{"*", "", true}, Case{"", "", true},
             Case{"", "a", false}, Case{"a*b*c", "aXXbYYc", true}, Case{"a*b*c", "aXXbYY", false},
             Case{"*.dll", "areabase.dll", true}, Case{"\x8d*", "\x8d\x8e", true},
             Case{"\x8d*", "\xad\x8e", false},  // only ASCII letters fold
         }) {
        EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
    }
    // A pattern that would take exponential time with naive backtracking.
    const std::string name(5000, 'a');
    EXPECT_FALSE(WildcardMatch("*a*a*a*a*a*a*a*a*a*a*b", name));
}

TEST(FindFiles, ListsMatchingRegularFilesSortedWithoutRegardToCase) {
    TempDir dir;
    for (const char* name : {"2.msg", "1.MSG", "10.Msg", "lastread", "notes.txt", "b.msg"})
        dir.Write(std::string("Net/") + name, "x");
    dir.MakeDir("Net/3.msg");  // a directory is no message
    ASSERT_EQ(mkfifo((dir / "Net/4.msg").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir / "Net/2.msg", dir / "Net/5.msg");
    std::filesystem::create_symlink(dir / "Net/3.msg", dir / "Net/6.msg");

    ScopedEnv d("KORVINA_DRIVE_D", dir.path().c_str());
    EXPECT_THAT(FindFiles("d:\\NET\\*.msg"),
                ElementsAre("1.MSG", "10.Msg", "2.msg", "5.msg", "b.msg"));
    EXPECT_THAT(FindFiles("d:\\net\\*.*"),
                ElementsAre("1.MSG", "10.Msg", "2.msg", "5.msg", "b.msg", "lastread", "notes.txt"));
    EXPECT_THAT(FindFiles("d:\\net\\?.txt"), IsEmpty());
    EXPECT_THAT(FindFiles("d:\\nothere\\*.msg"), IsEmpty());
    dir.Write("root.MSG", "x");
    EXPECT_THAT(FindFiles("d:*.msg"), ElementsAre("root.MSG"));
    EXPECT_THAT(FindFiles("D:\\*.msg"), ElementsAre("root.MSG"));

    ScopedCurrentDirectory cwd(dir / "Net");
    EXPECT_THAT(FindFiles("*.TXT"), ElementsAre("notes.txt"));
}

}  // namespace
}  // namespace korvina::platform
