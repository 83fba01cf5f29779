// The message view's line model, without widgets.
#include "plugins/letterpad/view_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace korvina::letterpad {

// Checks how BuildViewLines cuts a message body into coloured lines, with kludge lines hidden or
// shown. A table of small cases runs through one parameterised test that compares the whole
// result, and three separate tests feed it bodies too large or too odd for the table. PrintTo sits
// outside the unnamed namespace, beside ViewLine, because GoogleTest finds it by
// argument-dependent lookup when it reports a mismatch.
void PrintTo(const ViewLine& line, std::ostream* os) {
    *os << "{" << std::hex << line.colour << ", '" << line.text << "'}";
}

namespace {

constexpr uint32_t C = kNormalColour;
constexpr uint32_t Q = kQuoteColour;
constexpr uint32_t K = kKludgeColour;
constexpr uint32_t G = kTearlineColour;

struct Case {
    // Becomes the suffix of the test's name, so it must be unique in the table and hold no spaces
    // or punctuation.
    const char* name;
    // Filled from a literal, which ends at its first NUL, so a body with a NUL inside can't be a
    // row here; ControlAndHighBytesPassThrough builds one by hand.
    std::string text;
    bool showKludges;
    std::vector<ViewLine> expected;
};

// GoogleTest prints the parameter through this; without it a failure would show the raw bytes of
// the struct.
std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.name;
}

class BuildViewLinesTest : public ::testing::TestWithParam<Case> {};

TEST_P(BuildViewLinesTest, SplitsAndColours) {
    const Case& c = GetParam();
    EXPECT_EQ(BuildViewLines(c.text, c.showKludges), c.expected);
}

// Five lines, the last one empty. Hiding kludges drops only the PATH line and leaves four, so the
// empty line must survive and the origin must still be recognised with both behind it.
const std::string kSigned =
    "Hello\n"
    "--- Korvina 1.0\n"
    " * Origin: Somewhere (2:5020/1)\n"
    "\x01PATH: 5020/1\n"
    "\n";

// Some literals are split after \x01 because a hex escape swallows every hex digit that follows:
// "\x01A" would be the single byte 0x1A, while "\x01MSGID" is fine since M is no hex digit.
INSTANTIATE_TEST_SUITE_P(
    Examples, BuildViewLinesTest,
    ::testing::Values(
        // Splitting: only LF ends a line, CR never shows.
        Case{"EmptyLineBetween", "a\n\nb", false, {{C, "a"}, {C, ""}, {C, "b"}}},
        Case{"TrailingLfAddsNoLine", "a\n", false, {{C, "a"}}},
        Case{"NoLineEnd", "a", false, {{C, "a"}}}, Case{"EmptyText", "", false, {}},
        Case{"CrBeforeLfVanishes", "a\r\nb", false, {{C, "a"}, {C, "b"}}},
        Case{"LoneCrIsDroppedWithoutBreak", "a\rb\r", false, {{C, "ab"}}},
        Case{"OnlyLineFeeds", "\n\n\n", false, {{C, ""}, {C, ""}, {C, ""}}},
        // Quotes: a '>' before any space or '<' once leading spaces are skipped.
        Case{"QuoteWithInitials", " MB> hello", false, {{Q, " MB> hello"}}},
        Case{"BareQuote", "> text", false, {{Q, "> text"}}},
        Case{"DoubleQuote", ">>", false, {{Q, ">>"}}},
        Case{"GreaterInsideWord", "x>y", false, {{Q, "x>y"}}},
        Case{"SpacesOnly", "  ", false, {{C, "  "}}},
        Case{"SpaceBeforeGreater", "MB hello>", false, {{C, "MB hello>"}}},
        Case{"LessBeforeGreater", "<MB> hello", false, {{C, "<MB> hello"}}},
        Case{"LongInitials",
             "   VeryLongInitialsHere> x",
             false,
             {{Q, "   VeryLongInitialsHere> x"}}},
        // Kludges: hidden take no line; shown are grey.
        Case{"KludgeHidden", "a\n\x01MSGID: 1\nb", false, {{C, "a"}, {C, "b"}}},
        Case{"KludgeShown", "a\n\x01MSGID: 1\nb", true, {{C, "a"}, {K, "\x01MSGID: 1"}, {C, "b"}}},
        Case{"ConsecutiveKludgesAllRemoved",
             "\x01"
             "A\n\x01"
             "B\n\x01"
             "C\nx",
             false,
             {{C, "x"}}},
        Case{"OnlyKludgesHidden",
             "\x01"
             "A\n\x01"
             "B",
             false,
             {}},
        // Tearline and origin, with kludges and empty lines behind them.
        Case{"SignedHidden",
             kSigned,
             false,
             {{C, "Hello"},
              {G, "--- Korvina 1.0"},
              {G, " * Origin: Somewhere (2:5020/1)"},
              {C, ""}}},
        Case{"SignedShown",
             kSigned,
             true,
             {{C, "Hello"},
              {G, "--- Korvina 1.0"},
              {G, " * Origin: Somewhere (2:5020/1)"},
              {K, "\x01PATH: 5020/1"},
              {C, ""}}},
        Case{"TwoLinesKeepTearlineCyan",
             "--- x\n * Origin: y",
             false,
             {{C, "--- x"}, {G, " * Origin: y"}}},
        Case{"TearlineWithoutOrigin",
             "text\n--- Korvina 1.0\n",
             false,
             {{C, "text"}, {G, "--- Korvina 1.0"}}},
        Case{"HyphensWithoutSpace",
             "a\nb\n---\n * Origin: x",
             false,
             {{C, "a"}, {C, "b"}, {C, "---"}, {G, " * Origin: x"}}},
        Case{"LowerCaseOrigin", "text\n * origin: x", false, {{C, "text"}, {C, " * origin: x"}}},
        Case{"OriginNotLast", " * Origin: x\nlater", false, {{C, " * Origin: x"}, {C, "later"}}},
        // With nothing significant the first line is the one looked at.
        Case{"AllEmptyFirstLineLookedAt", "\n\n", false, {{C, ""}, {C, ""}}},
        Case{"AllKludgesShownFirstLineLookedAt",
             "\x01"
             "A\n\x01"
             "B",
             true,
             {{K,
               "\x01"
               "A"},
              {K,
               "\x01"
               "B"}}},
        Case{"BareTearlineIsGreen", "--- ", false, {{G, "--- "}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Bodies far bigger than any real message: one pass, nothing dropped.
TEST(BuildViewLinesLarge, MegabyteBodyAndHugeLine) {
    std::string body;
    // Each round adds 33 bytes, so the loop stops after 31,776 lines, at 1,048,608 bytes.
    while (body.size() < (1u << 20))
        body += "> quoted text of a long message\r\n";
    const auto lines = BuildViewLines(body, false);
    // The body ends in LF, so lines and LFs match one to one. An assertion that stops the test, as
    // back() below needs a line to exist.
    ASSERT_EQ(lines.size(), size_t(std::count(body.begin(), body.end(), '\n')));
    EXPECT_EQ(lines.back().colour, Q);

    const std::string word(100'000, 'x');
    // The second copy has no LF after it, so the huge line is also tried as an unterminated tail.
    const auto one = BuildViewLines(word + "\n" + word, false);
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[1].text.size(), 100'000u);
}

TEST(BuildViewLinesLarge, ManyKludgesHiddenAndShown) {
    std::string body;
    for (int i = 0; i < 200'000; ++i)
        body += "\x01SEEN-BY: 5020/1\n";
    // Hidden kludges leave no lines at all, not even one empty line.
    EXPECT_TRUE(BuildViewLines(body, false).empty());
    EXPECT_EQ(BuildViewLines(body, true).size(), 200'000u);
}

TEST(BuildViewLinesLarge, ControlAndHighBytesPassThrough) {
    std::string text = "a";
    for (int c = 1; c < 256; ++c) {
        // LF would split the line and CR would be dropped, so neither could come back unchanged; 1
        // is the byte that opens a kludge.
        if (c != '\n' && c != '\r' && c != 1)
            text.push_back(char(c));
    }
    // Added as a char, because appending the literal "\0" would add nothing.
    text.push_back('\0');
    text += "tail";
    const auto lines = BuildViewLines(text, false);
    ASSERT_EQ(lines.size(), 1u);
    // Compares lengths as well as bytes, so text cut off at the NUL would lose "tail" and fail.
    EXPECT_EQ(lines[0].text, text);
}

}  // namespace
}  // namespace korvina::letterpad
