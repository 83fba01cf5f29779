// How the panel writes addresses and settles the line ends of what it shows.
#include "plugins/letterpad/message_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "plugins/letterpad/charset.h"
#include "plugins/letterpad/view_lines.h"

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

// A body as the panel shows it: decoded from its charset, line ends settled.
std::string Shown(std::string_view body, const std::string& charset = "CP866") {
    std::string text = DecodeToUtf8(body, charset);
    TurnLoneCarriageReturnsIntoLineFeeds(text);
    return text;
}

TEST(ShownText, Cp866LettersAndNeverALineEndIn0x8D) {
    EXPECT_EQ(Shown("\x8F\xE0\xA8\xA2\xA5\xE2"), "Привет");
    // 0x8D is a letter, never a line end.
    EXPECT_EQ(Shown("\x8D\r\x8D"), "Н\nН");
}

// The whole path from a JAM body (CR line ends) to the view's lines.
TEST(ShownText, JamBodyReachesTheViewWithTheKludgeHidden) {
    const std::string text = Shown("Hello\r\x01MSGID: 2:5020/1 1a2b3c4d\r");
    EXPECT_EQ(text, "Hello\n\x01MSGID: 2:5020/1 1a2b3c4d\r");
    const auto lines = BuildViewLines(text, false);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "Hello");
}

TEST(ShownText, ControlCharactersSurvive) {
    std::string body;
    for (int c = 1; c < 0x80; ++c)
        body.push_back(char(c));
    const std::string text = Shown(body);
    // CR (0x0D) became LF, so the body is two lines plus the kludge start.
    const auto lines = BuildViewLines(text, true);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].colour, kKludgeColour);  // starts with 0x01
    EXPECT_EQ(lines[2].text.substr(0, 2), "\x0E\x0F");
}

}  // namespace
}  // namespace korvina::letterpad
