// Wildcard search and matching.
#include "platform/dirsearch.h"

#include <gmock/gmock.h>
#include <unistd.h>

#include <cctype>
#include <clocale>
#include <filesystem>

#include "platform/dospath.h"
#include "platform/strings.h"

#include "tests/support/scoped.h"
#include "tests/support/scratch_dir.h"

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
    fixtures::ScratchDir dir;
    for (const char* name : {"2.msg", "1.MSG", "10.Msg", "lastread", "notes.txt", "b.msg"})
        dir.Write(std::string("Net/") + name, "x");
    dir.MakeDir("Net/3.msg");  // a directory is no message
    ASSERT_EQ(mkfifo((dir / "Net/4.msg").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir / "Net/2.msg", dir / "Net/5.msg");
    std::filesystem::create_symlink(dir / "Net/3.msg", dir / "Net/6.msg");

    fixtures::ScopedEnv d("KORVINA_DRIVE_D", dir.path().c_str());
    EXPECT_THAT(FindFiles("d:\\NET\\*.msg"),
                ElementsAre("1.MSG", "10.Msg", "2.msg", "5.msg", "b.msg"));
    EXPECT_THAT(FindFiles("d:\\net\\*.*"),
                ElementsAre("1.MSG", "10.Msg", "2.msg", "5.msg", "b.msg", "lastread", "notes.txt"));
    EXPECT_THAT(FindFiles("d:\\net\\?.txt"), IsEmpty());
    EXPECT_THAT(FindFiles("d:\\nothere\\*.msg"), IsEmpty());
    dir.Write("root.MSG", "x");
    EXPECT_THAT(FindFiles("d:*.msg"), ElementsAre("root.MSG"));
    EXPECT_THAT(FindFiles("D:\\*.msg"), ElementsAre("root.MSG"));

    fixtures::ScopedCurrentDirectory cwd(dir / "Net");
    EXPECT_THAT(FindFiles("*.TXT"), ElementsAre("notes.txt"));
}

// Under an 8-bit locale the C library folds bytes from 0x80 up as letters
// (CP1251: 0xC0 is upper-case 0xE0). The wildcard search, the path layer and
// the string helpers must still fold ASCII alone, all three alike, or a file
// is found by one of them and missed by another.
TEST(CaseFold, IsAsciiOnlyEverywhereUnderAnEightBitLocale) {
    fixtures::ScopedEnv locpath("LOCPATH", KORVINA_TEST_LOCALES);
    struct ScopedLocale {
        std::string before = std::setlocale(LC_CTYPE, nullptr);
        ~ScopedLocale() { std::setlocale(LC_CTYPE, before.c_str()); }
    } restore;
    ASSERT_NE(std::setlocale(LC_CTYPE, "ru_RU.CP1251"), nullptr) << "locale not built";
    // Through a volatile, so an optimiser that folds tolower of a constant as
    // the C locale would cannot answer for the locale just set.
    volatile int upper = 0xC0;
    ASSERT_EQ(std::tolower(upper), 0xE0) << "the locale does not fold 8-bit letters";

    fixtures::ScratchDir dir;
    dir.Write("\xC0.msg", "x");
    fixtures::ScopedEnv d("KORVINA_DRIVE_D", dir.path().c_str());
    EXPECT_FALSE(WildcardMatch("\xE0.msg", "\xC0.msg"));
    EXPECT_THAT(FindFiles("d:\\\xE0.msg"), IsEmpty());
    EXPECT_EQ(HostPath("d:\\\xE0.msg"), dir.path() + "/\xE0.msg");
    EXPECT_FALSE(EqualsNoCase("\xC0", "\xE0"));
    EXPECT_EQ(ToLower("A\xC0"), "a\xC0");
    // Nor is a letter of the locale a drive letter.
    EXPECT_FALSE(StartsWithDrive("\xC0:"));
    // ASCII still folds in all of them.
    EXPECT_THAT(FindFiles("d:\\*.MSG"), ElementsAre("\xC0.msg"));
    EXPECT_EQ(HostPath("d:\\\xC0.MSG"), dir.path() + "/\xC0.msg");
}

}  // namespace
}  // namespace korvina::platform
