// Text lines: a whole text cut line by line with its line ends kept, and a
// stream whose lines must come out the same however the input is cut into
// read chunks (a line end, a CR LF pair or a Ctrl-Z may fall on any chunk
// boundary).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/line_reader.h"

namespace korvina::platform {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

Lines ReadInChunks(const std::string& input, size_t chunk) {
    Lines lines;
    LineReader reader([&lines](std::string_view line) { lines.emplace_back(line); },
                      LineReader::CtrlZ::EndsInput);
    for (size_t at = 0; at < input.size(); at += chunk) {
        if (!reader.Feed(std::string_view(input).substr(at, chunk)))
            break;
    }
    reader.Finish();
    return lines;
}

struct ReaderCase {
    const char* name;
    std::string input;
    Lines lines;
};

class Reader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(Reader, SameLinesForEveryChunkSize) {
    const ReaderCase& c = GetParam();
    for (size_t chunk = 1; chunk <= c.input.size() + 1; ++chunk) {
        EXPECT_EQ(ReadInChunks(c.input, chunk), c.lines) << "chunk size " << chunk;
    }
}

// What comes before the Ctrl-Z, as a whole text, cuts into the same lines,
// and the line ends put back in give that text again byte for byte.
TEST_P(Reader, TakeLineCutsTheSameLinesAndKeepsTheEnds) {
    const ReaderCase& c = GetParam();
    const std::string input = c.input.substr(0, c.input.find('\x1a'));
    Lines lines;
    std::string again;
    std::string_view rest = input;
    TextLine line;
    while (TakeLine(rest, line)) {
        lines.emplace_back(line.text);
        again += std::string(line.text) + std::string(line.end);
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(again, input);
}

const ReaderCase kReaderCases[] = {
    {"Lf", "ab\ncd\n", {"ab", "cd"}},
    {"CrLf", "ab\r\ncd\r\n", {"ab", "cd"}},
    {"EmptyLinesArePassedOn", "\n\r\n\n", {"", "", ""}},
    {"LastLineWithoutEnd", "ab\ncd", {"ab", "cd"}},
    {"OnlyOneCrBeforeLfBelongsToTheEnd", "ab\r\r\n", {"ab\r"}},
    {"LoneCrIsText", "a\rb\n", {"a\rb"}},
    {"CrBeforeCtrlZ",
     "ab\r\n"
     "cd\r\x1a"
     "ef\n",
     {"ab", "cd"}},
    {"CrAtEnd", "ab\r", {"ab"}},
    {"CtrlZAtStart",
     "\x1a"
     "ab\n",
     {}},
    {"CtrlZInLine",
     "ab\ncd\x1a"
     "ef\ngh\n",
     {"ab", "cd"}},
    {"CtrlZAfterLineEnd", "ab\n\x1a", {"ab"}},
    {"NulAndHighBytes", "a\0b\x8D\xFF\n"s, {"a\0b\x8D\xFF"s}},
    {"Empty", "", {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Reader, ::testing::ValuesIn(kReaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Reader, NothingIsTakenAfterCtrlZ) {
    Lines lines;
    LineReader reader([&lines](std::string_view line) { lines.emplace_back(line); },
                      LineReader::CtrlZ::EndsInput);
    EXPECT_TRUE(reader.Feed("ab\ncd"));
    EXPECT_FALSE(
        reader.Feed("e\x1a"
                    "f\n"));
    EXPECT_FALSE(reader.Feed("gh\n"));
    reader.Finish();
    EXPECT_EQ(lines, (Lines{"ab", "cde"}));
}

TEST(Reader, CtrlZIsTextUnlessTheReaderIsToldOtherwise) {
    Lines lines;
    LineReader reader([&lines](std::string_view line) { lines.emplace_back(line); });
    EXPECT_TRUE(
        reader.Feed("a\x1a"
                    "b\nc"));
    reader.Finish();
    EXPECT_EQ(lines, (Lines{"a\x1a"
                            "b",
                            "c"}));
}

TEST(TakeLine, GivesEachEndAsItStands) {
    std::string_view rest = "a\r\nb\nc\r";
    TextLine line;
    ASSERT_TRUE(TakeLine(rest, line));
    EXPECT_EQ(line.text, "a");
    EXPECT_EQ(line.end, "\r\n");
    ASSERT_TRUE(TakeLine(rest, line));
    EXPECT_EQ(line.text, "b");
    EXPECT_EQ(line.end, "\n");
    ASSERT_TRUE(TakeLine(rest, line));
    EXPECT_EQ(line.text, "c");
    EXPECT_EQ(line.end, "\r");
    EXPECT_FALSE(TakeLine(rest, line));
}

}  // namespace
}  // namespace korvina::platform
