// INI files: reading what people and programs leave in them, and writing
// without disturbing anything else.
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/scoped.h"
#include "tests/support/scratch_dir.h"

namespace korvina::platform {
namespace {

// Where a key repeats, the first match wins, so the later "name" lines, one behind the first and
// one in the second [korvina], are passed over. The search still runs on into a repeated section,
// which is how "late" is found.
TEST(Profile, ReadsKeysOfTheNamedSection) {
    fixtures::ScratchDir dir;
    dir.Write("k.cfg",
              "stray line\r\n=novalue\r\nkey before any section=1\r\n"
              "[Other]\r\nname=wrong\r\n"
              "  [ KORVINA ]  \r\n ; name=commented\r\n\tName\t=  Ivan Petrov  \r\n"
              "name=second of the same key\r\nquoted=\"  spaced  \"\r\nempty=\r\n"
              "\x01\xff binary junk\r\n"
              "[korvina]\r\nlate=from the repeated section\r\nname=third\r\n"
              "[unclosed\nhidden=1\n");
    const std::string file = dir / "k.cfg";
    // The line is "\tName\t=  Ivan Petrov  ": blanks around key and value are dropped, and the
    // commented name above it does not count.
    EXPECT_EQ(ReadProfileString(file, "korvina", "name", "x"), "Ivan Petrov");
    EXPECT_EQ(ReadProfileString(file, "KorVina", "NAME", "x"), "Ivan Petrov");
    // Quotes come off but protect the blanks inside them, which an unquoted value would lose.
    EXPECT_EQ(ReadProfileString(file, "korvina", "quoted", "x"), "  spaced  ");
    // A key that is there with nothing behind the "=" gives the empty string, not the fallback.
    EXPECT_EQ(ReadProfileString(file, "korvina", "empty", "x"), "");
    EXPECT_EQ(ReadProfileString(file, "korvina", "late", "x"), "from the repeated section");
    // A header without its closing bracket still ends the section before it, so "hidden" does not
    // fall to korvina.
    EXPECT_EQ(ReadProfileString(file, "korvina", "hidden", "x"), "x");
    EXPECT_EQ(ReadProfileString(file, "korvina", "key before any section", "x"), "x");
    EXPECT_EQ(ReadProfileString(file, "other", "name", "x"), "wrong");
    EXPECT_EQ(ReadProfileString(file, "none", "name", "fallback"), "fallback");
    EXPECT_EQ(ReadProfileString(dir / "missing.cfg", "korvina", "name", "fb"), "fb");
}

TEST(Profile, LongValuesAreReadWhole) {
    fixtures::ScratchDir dir;
    const std::string value(2000, 'v');
    dir.Write("k.cfg", "[korvina]\nname=" + value + "\n");
    EXPECT_EQ(ReadProfileString(dir / "k.cfg", "korvina", "name", ""), value);
}

// The head holds what a rewrite could easily tidy away: a comment, blanks around "=" and at a
// line's end, an empty line and a control byte.
TEST(Profile, WritingKeepsEveryOtherLineByteForByte) {
    fixtures::ScratchDir dir;
    const std::string head = "; written by hand\r\n[tosser]\r\npath = c:\\fe \r\n\r\n\x01junk\r\n";
    const std::string tail = "[unknown]\r\nx=1\r\n";
    dir.Write("k.cfg", head + "[Korvina]\r\nName=Old\r\naka1=2:5020/1\r\n\r\n" + tail);
    const std::string file = dir / "k.cfg";

    // The key line takes the caller's spelling (Name becomes name), while the section header keeps
    // the one in the file.
    EXPECT_TRUE(WriteProfileString(file, "korvina", "name", "New"));
    // A new key goes behind the section's last line that is not empty, so the blank line before
    // [unknown] stays a separator. It gets CR LF like its neighbours.
    EXPECT_TRUE(WriteProfileString(file, "KORVINA", "aka2", "2:5020/2"));
    EXPECT_EQ(dir.Read("k.cfg"), head +
                                     "[Korvina]\r\nname=New\r\naka1=2:5020/1\r\naka2=2:5020/2\r\n"
                                     "\r\n" +
                                     tail);
    // A value cannot add lines of its own.
    EXPECT_TRUE(WriteProfileString(file, "korvina", "name", "a\r\n[evil]\nb"));
    // Each CR and each LF turns into one blank: the pair after "a" gives two, the single LF before
    // "b" gives one.
    EXPECT_EQ(ReadProfileString(file, "korvina", "name", ""), "a  [evil] b");
    EXPECT_EQ(ReadProfileString(file, "evil", "b", "none"), "none");
}

TEST(Profile, WritingCreatesFileAndSection) {
    fixtures::ScratchDir dir;
    const std::string file = dir / "new.cfg";
    EXPECT_TRUE(WriteProfileString(file, "korvina", "name", std::string(2000, 'n')));
    EXPECT_EQ(ReadProfileString(file, "korvina", "name", ""), std::string(2000, 'n'));
    // The missing line end has to be added first, or the header would become part of the value of
    // "path". The added lines end in LF, as the rest of this file does.
    dir.Write("other.cfg", "[tosser]\npath=x");  // no line end at the end
    EXPECT_TRUE(WriteProfileString(dir / "other.cfg", "korvina", "name", "Ivan"));
    EXPECT_EQ(dir.Read("other.cfg"), "[tosser]\npath=x\n[korvina]\nname=Ivan\n");
    // A missing parent directory is not created; the write reports failure.
    EXPECT_FALSE(WriteProfileString(dir / "no/dir/k.cfg", "korvina", "name", "x"));
}

// Every close writes the window's state again: a write that changes no byte
// must leave the file alone (no replacement, no sync), and one that changes a
// single value must still replace it.
TEST(Profile, AWriteThatChangesNothingLeavesTheFileAlone) {
    fixtures::ScratchDir dir;
    dir.Write("k.cfg", "[korvina]\r\nname=Ivan\r\ngeometry=AAAA\r\n");
    const std::string file = dir / "k.cfg";
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    // Neither the other case of the section name nor the other order of the keys counts as a
    // change.
    EXPECT_TRUE(WriteProfileStrings(file, "KORVINA", {{"geometry", "AAAA"}, {"name", "Ivan"}}));
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);  // a replacement is a new inode
    EXPECT_EQ(dir.Read("k.cfg"), "[korvina]\r\nname=Ivan\r\ngeometry=AAAA\r\n");

    EXPECT_TRUE(WriteProfileStrings(file, "korvina", {{"geometry", "AAAA"}, {"name", "Petr"}}));
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(dir.Read("k.cfg"), "[korvina]\r\nname=Petr\r\ngeometry=AAAA\r\n");
}

// Many keys at once end as the same keys written one by one would, from
// every kind of file the single write copes with.
TEST(Profile, WritingManyKeysAtOnceEqualsWritingThemOneByOne) {
    // These entries cover a replaced key, a key in another case, the same key twice (the later
    // value must win) and a value whose line break becomes a blank.
    const std::vector<std::pair<std::string, std::string>> entries = {{"name", "Ivan"},
                                                                      {"aka1", "2:5020/1"},
                                                                      {"AKA2", "none"},
                                                                      {"name", "again"},
                                                                      {"new", "line\nbreak"}};
    // The starts are an empty file, a CR LF file that has the key, a section in the middle
    // followed by an empty line and another section, and a last line ending in a lone CR.
    for (const std::string start :
         {"", "[korvina]\r\nname=old\r\n", "; c\n[Other]\nx=1\n\n[KORVINA]\naka2=y\n\n[b]\n",
          "[korvina]\naka1=z\r"}) {
        fixtures::ScratchDir dir;
        dir.Write("one.cfg", start);
        dir.Write("many.cfg", start);
        for (const auto& [key, value] : entries)
            ASSERT_TRUE(WriteProfileString(dir / "one.cfg", "korvina", key, value));
        ASSERT_TRUE(WriteProfileStrings(dir / "many.cfg", "korvina", entries));
        EXPECT_EQ(dir.Read("many.cfg"), dir.Read("one.cfg")) << start;
    }
}

TEST(Profile, AFileEndingInALoneCarriageReturnStillTakesNewKeys) {
    // The CR would otherwise swallow the line written behind it.
    fixtures::ScratchDir dir;
    // The first content has no section, so a header must be added behind the CR; in the second the
    // CR follows the header itself and only the key line is added.
    for (const std::string& content : {std::string("; comment\r"), std::string("[korvina]\r")}) {
        dir.Write("k.cfg", content);
        EXPECT_TRUE(WriteProfileString(dir / "k.cfg", "korvina", "name", "Ivan"));
        EXPECT_EQ(ReadProfileString(dir / "k.cfg", "korvina", "name", "lost"), "Ivan") << content;
    }
}

}  // namespace
}  // namespace korvina::platform
