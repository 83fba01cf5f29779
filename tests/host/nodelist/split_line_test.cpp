// Cutting single lines into entries: keywords, the number field, the texts.
#include <gtest/gtest.h>

#include <string>

#include "host/nodelist/nodelist_compiler.h"

namespace korvina {
namespace {

using K = NodelistEntryKind;
using namespace std::string_literals;

// Checks how a single line is cut up, with a table of cases that each pair a line with the entry
// it must give. The text before the first comma picks the kind, the next field is the number, and
// bbs, place, name and phone follow; whatever comes after the sixth comma is kept whole as the
// last text. A Boss line is the exception, as all that follows its first comma goes into bbs. Each
// row runs through the one test body as a test of its own, labelled by the row's first member.
struct SplitCase {
    const char* name;
    // A std::string, not a char pointer, so that a row can hold a NUL byte in the middle of its
    // line.
    std::string line;
    // The keyword must match in full, in any case: "ZoNe" is a Zone, but "Zon" and " Zone" are
    // Other. An empty keyword means Node. An unknown keyword does not stop the split; number and
    // texts are still filled in.
    K kind;
    // Leading blanks and one sign are accepted, then digits up to the first other character:
    // "12abc" gives 12, and "- 4" gives 0 because no digit follows the sign. Large values wrap:
    // 4294967301 is 4294967296 + 5, so it gives 5.
    int32_t number;
    // `name_` is the text expected in the entry's name field; `name` above only labels the case.
    std::string bbs, place, name_, phone, other;
};

class SplitLine : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitLine, GivesKindNumberAndTexts) {
    const SplitCase& c = GetParam();
    const NodelistEntry e = SplitNodelistLine(c.line);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.number, c.number);
    // Underscores become spaces in bbs, place and name, so "a_b" is expected as "a b".
    EXPECT_EQ(e.bbs, c.bbs);
    EXPECT_EQ(e.place, c.place);
    EXPECT_EQ(e.name, c.name_);
    // From here on underscores stay: "7_1" and "X_A,U_ENC" come back unchanged.
    EXPECT_EQ(e.phone, c.phone);
    EXPECT_EQ(e.other, c.other);
    // The OR is zero only if all four parts are zero; a sum could hide a positive and a negative
    // part that cancel out.
    EXPECT_EQ(e.address.zone | e.address.net | e.address.node | e.address.point, 0)
        << "a line alone has no address context";
}

// clang-format off
const SplitCase kSplitCases[] = {
    {"PlainNode", ",12,Night_Owl,Some_City,Sysop_Name,7-095-555-0000,300,XA",
     K::Node, 12, "Night Owl", "Some City", "Sysop Name", "7-095-555-0000", "300,XA"},
    {"PhoneAndOtherKeepUnderscores", "Hub,1,a_b,c_d,e_f,7_1,X_A,U_ENC",
     K::Hub, 1, "a b", "c d", "e f", "7_1", "X_A,U_ENC"},
    {"ZoneAnyCase", "ZoNe,2,E,P,N,-,300", K::Zone, 2, "E", "P", "N", "-", "300"},
    {"ZoneUpper", "ZONE,2,E,P,N,-,300", K::Zone, 2, "E", "P", "N", "-", "300"},
    {"Region", "Region,50,R,P,N,-,300", K::Region, 50, "R", "P", "N", "-", "300"},
    {"HostLower", "host,5020,H,P,N,-,300", K::Host, 5020, "H", "P", "N", "-", "300"},
    {"HoldUpper", "HOLD,3,B,P,N,-,300", K::Hold, 3, "B", "P", "N", "-", "300"},
    {"Pvt", "Pvt,4,B,P,N,-Unpublished-,300", K::Pvt, 4, "B", "P", "N", "-Unpublished-", "300"},
    {"PointMixed", "pOiNt,7,B,P,N,-,300", K::Point, 7, "B", "P", "N", "-", "300"},
    {"UnknownKeyword", "Down,9,B,P,N,-,300", K::Other, 9, "B", "P", "N", "-", "300"},
    {"KeywordWithSpaceIsUnknown", " Zone,2,B,P,N,-,300", K::Other, 2, "B", "P", "N", "-", "300"},
    {"KeywordPrefixIsUnknown", "Zon,2,B", K::Other, 2, "B", "", "", "", ""},
    {"BossTakesWholeRest", "Boss,2:5020/1234,extra_text,x", K::Boss, 0,
     "2:5020/1234,extra text,x", "", "", "", ""},
    {"BossUpper", "BOSS,1:2/3", K::Boss, 0, "1:2/3", "", "", "", ""},
    // Fewer than six commas: the missing fields are empty and the last one
    // present runs to the end of the line.
    {"NoComma", "Zone", K::Zone, 0, "", "", "", "", ""},
    {"NoCommaUnknown", "garbage without commas", K::Other, 0, "", "", "", "", ""},
    {"OnlyNumber", ",77", K::Node, 77, "", "", "", "", ""},
    {"ThreeFields", ",5,Some_BBS", K::Node, 5, "Some BBS", "", "", "", ""},
    {"FiveCommas", ",5,B,P,N,7-1", K::Node, 5, "B", "P", "N", "7-1", ""},
    {"SixthCommaAtEnd", ",5,B,P,N,7-1,", K::Node, 5, "B", "P", "N", "7-1", ""},
    {"EmptyFields", ",,,,,,", K::Node, 0, "", "", "", "", ""},
    // The number field.
    {"LeadingSpaces", ",   42,B", K::Node, 42, "B", "", "", "", ""},
    {"LeadingTab", ",\t42,B", K::Node, 42, "B", "", "", "", ""},
    {"PlusSign", ",+42,B", K::Node, 42, "B", "", "", "", ""},
    {"MinusSign", ",-42,B", K::Node, -42, "B", "", "", "", ""},
    {"SignAlone", ",-,B", K::Node, 0, "B", "", "", "", ""},
    {"SpaceAfterSign", ",- 4,B", K::Node, 0, "B", "", "", "", ""},
    {"DigitsThenText", ",12abc,B", K::Node, 12, "B", "", "", "", ""},
    {"NoDigits", ",abc,B", K::Node, 0, "B", "", "", "", ""},
    {"LargestInt32", ",2147483647", K::Node, 2147483647, "", "", "", "", ""},
    // Past 32 bits the value is the number modulo 2^32, as two's complement.
    {"Int32PlusOneWraps", ",2147483648", K::Node, INT32_MIN, "", "", "", "", ""},
    {"TwoToThe32PlusFive", ",4294967301", K::Node, 5, "", "", "", "", ""},
    {"NegativeTwoToThe32PlusFive", ",-4294967301", K::Node, -5, "", "", "", "", ""},
    {"ThirtyDigits", ",123456789012345678901234567890", K::Node, 1312754386, "", "", "", "", ""},
    // Bytes are bytes: NUL and high bytes stay where they were.
    {"NulInsideFields", ",1,Bb\0s,Pl\0ce,N,ph\0ne,o\0ther"s, K::Node, 1, "Bb\0s"s, "Pl\0ce"s,
     "N", "ph\0ne"s, "o\0ther"s},
    {"NulInKeyword", "zo\0ne,1,B"s, K::Other, 1, "B", "", "", "", ""},
    {"Cp866Bytes", ",1,\x8D\xA8\xAA_\xE1,\xAC\xAE\xE1,N,-,-", K::Node, 1, "\x8D\xA8\xAA \xE1",
     "\xAC\xAE\xE1", "N", "-", "-"},
    {"LoneCarriageReturnIsText", ",1,B\rX,P,N,-,300\r", K::Node, 1, "B\rX", "P", "N", "-",
     "300\r"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, SplitLine, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvina
