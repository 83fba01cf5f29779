// How the panel turns record fields and bodies into display texts.
#include "plugins/letterpad/message_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "plugins/letterpad/view_lines.h"
#include "tests/support/scoped.h"

namespace korvina::letterpad {
namespace {

TEST(FormatAddress, EveryPartUnsignedAndThePointAlwaysShown) {
    struct {
        FtnAddress address;
        const char* expected;
    } cases[] = {
        {{2, 5020, 123, 4}, "  (2:5020/123.4)"},
        {{0, 0, 0, 0}, "  (0:0/0.0)"},
        {{2, 65535, 1, 0}, "  (2:65535/1.0)"},
        {{65535, 65535, 65535, 65535}, "  (65535:65535/65535.65535)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatAddress(c.address), c.expected);
}

TEST(LoneCarriageReturns, BecomeLineFeedsExceptBeforeLfAndAtTheEnd) {
    struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"a\rb\rc", "a\nb\nc"},   {"a\r\nb", "a\r\nb"}, {"a\nb", "a\nb"}, {"a\r", "a\r"},
        {"\r\r\n\r", "\n\r\n\r"}, {"\r", "\r"},         {"", ""},
    };
    for (auto& c : cases) {
        std::string text = c.in;
        TurnLoneCarriageReturnsIntoLineFeeds(text);
        EXPECT_EQ(text, c.out) << "input of " << c.in.size() << " bytes";
    }
}

// Keeps the code page variables as the test found them.
class CodePages : public ::testing::Test {
    const korvina::fixtures::ScopedEnv oem_{"KORVINA_OEM_CODEPAGE",
                                            std::getenv("KORVINA_OEM_CODEPAGE")};
    const korvina::fixtures::ScopedEnv ansi_{"KORVINA_ANSI_CODEPAGE",
                                             std::getenv("KORVINA_ANSI_CODEPAGE")};
};

TEST_F(CodePages, Cp866NamesBecomeUtf8) {
    ::unsetenv("KORVINA_OEM_CODEPAGE");
    ::unsetenv("KORVINA_ANSI_CODEPAGE");
    const char name[] = "\x8F\xE0\xA8\xA2\xA5\xE2";  // "Привет" in CP866
    EXPECT_EQ(FieldForDisplay(name, sizeof name), "Привет");
    // 0x8D is a letter, never a line end.
    EXPECT_EQ(TextForDisplay("\x8D\r\x8D"), "Н\nН");
}

TEST_F(CodePages, Cp1251AnsiMapsTheSameLetter) {
    ::setenv("KORVINA_OEM_CODEPAGE", "CP866", 1);
    ::setenv("KORVINA_ANSI_CODEPAGE", "CP1251", 1);
    // 0x8F in CP866 is 0xCF in CP1251; handed to the toolkit it is UTF-8.
    EXPECT_EQ(FieldForDisplay("\x8F", 2), "П");
    // Box drawing has no place in CP1251: shown as '?', nothing lost around it.
    EXPECT_EQ(TextForDisplay("a\xC4\xC4z"), "a??z");
}

TEST_F(CodePages, FieldWithoutTerminatorIsCutAtItsSize) {
    char field[KORVINA_MSG_NAME + 8];
    std::memset(field, 'A', sizeof field);
    EXPECT_EQ(FieldForDisplay(field, KORVINA_MSG_NAME), std::string(KORVINA_MSG_NAME, 'A'));
}

TEST_F(CodePages, NullTextIsEmpty) {
    EXPECT_EQ(TextForDisplay(nullptr), "");
}

// The whole path from a JAM body (CR line ends) to the view's lines.
TEST_F(CodePages, JamBodyReachesTheViewWithTheKludgeHidden) {
    const char body[] = "Hello\r\x01MSGID: 2:5020/1 1a2b3c4d\r";
    const std::string text = TextForDisplay(body);
    EXPECT_EQ(text, "Hello\n\x01MSGID: 2:5020/1 1a2b3c4d\r");
    const auto lines = BuildViewLines(text, false);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "Hello");
}

TEST_F(CodePages, ControlCharactersAndEveryByteSurvive) {
    std::string body;
    for (int c = 1; c < 256; ++c)
        body.push_back(char(c));
    const std::string text = TextForDisplay(body.c_str());
    // CR (0x0D) became LF, so the body is two lines plus the kludge start.
    const auto lines = BuildViewLines(text, true);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].colour, kKludgeColour);  // starts with 0x01
    EXPECT_EQ(lines[2].text.substr(0, 2), "\x0E\x0F");
}

}  // namespace
}  // namespace korvina::letterpad
