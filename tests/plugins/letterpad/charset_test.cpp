// Which charset a message is read in, and what decoding makes of its bytes.
#include <gtest/gtest.h>

#include <string>

#include "plugins/letterpad/charset.h"

namespace {

using korvina::letterpad::CharsetChoice;
using korvina::letterpad::CharsetInputs;
using korvina::letterpad::CharsetSource;
using korvina::letterpad::ChooseCharset;
using korvina::letterpad::DecodeToUtf8;
using korvina::letterpad::DescribeCharset;

TEST(CharsetChoice, EveryIdentifierMissingUnknownAndMisspeltLevels) {
    const struct {
        const char* kludge;
        const char* iconv;
        CharsetSource source;
        const char* unknown;
        const char* described;
    } cases[] = {
        {"CP866 2", "CP866", CharsetSource::Kludge, "", "CP866 (CHRS)"},
        {"CP437 2", "CP437", CharsetSource::Kludge, "", "CP437 (CHRS)"},
        {"CP850 2", "CP850", CharsetSource::Kludge, "", "CP850 (CHRS)"},
        {"CP1251 2", "CP1251", CharsetSource::Kludge, "", "CP1251 (CHRS)"},
        {"KOI8-R 2", "KOI8-R", CharsetSource::Kludge, "", "KOI8-R (CHRS)"},
        {"KOI8-U 2", "KOI8-U", CharsetSource::Kludge, "", "KOI8-U (CHRS)"},
        {"LATIN-1 2", "ISO-8859-1", CharsetSource::Kludge, "", "LATIN-1 (CHRS)"},
        {"ISO-8859-5 3", "ISO-8859-5", CharsetSource::Kludge, "", "ISO-8859-5 (CHRS)"},
        {"UTF-8 4", "UTF-8", CharsetSource::Kludge, "", "UTF-8 (CHRS)"},
        {"UTF-8 2", "UTF-8", CharsetSource::Kludge, "", "UTF-8 (CHRS)"},  // the common mistake
        {"+7_FIDO 1", "CP866", CharsetSource::Kludge, "", "+7_FIDO (CHRS)"},
        {"ASCII 1", "ASCII", CharsetSource::Kludge, "", "ASCII (CHRS)"},
        {"CP852 2", "CP852", CharsetSource::Kludge, "", "CP852 (CHRS)"},
        {"koi8-r 2", "KOI8-R", CharsetSource::Kludge, "", "KOI8-R (CHRS)"},
        // The level is ignored, however it is written or left out.
        {"CP866", "CP866", CharsetSource::Kludge, "", "CP866 (CHRS)"},
        {"CP866 two", "CP866", CharsetSource::Kludge, "", "CP866 (CHRS)"},
        {"  CP866   2  ", "CP866", CharsetSource::Kludge, "", "CP866 (CHRS)"},
        // Any name iconv knows.
        {"ISO-8859-7 2", "ISO-8859-7", CharsetSource::Kludge, "", "ISO-8859-7 (CHRS)"},
        // Missing: the user's default.
        {"", "CP866", CharsetSource::UserDefault, "", "CP866 (your default)"},
        {"   ", "CP866", CharsetSource::UserDefault, "", "CP866 (your default)"},
        // Unknown, misspelt or unsafe: the default, and the header says so.
        {"KOI-8R 2", "CP866", CharsetSource::UserDefault, "KOI-8R",
         "unknown charset KOI-8R, CP866 (your default)"},
        {"CP8666 2", "CP866", CharsetSource::UserDefault, "CP8666",
         "unknown charset CP8666, CP866 (your default)"},
        {"FOOBAR 2", "CP866", CharsetSource::UserDefault, "FOOBAR",
         "unknown charset FOOBAR, CP866 (your default)"},
        {"UTF-8//IGNORE 4", "CP866", CharsetSource::UserDefault, "UTF-8//IGNORE",
         "unknown charset UTF-8//IGNORE, CP866 (your default)"},
        // iconv skips control and non-ASCII bytes in a name, so that every
        // such spelling would open (and keep) a converter of its own.
        {"CP866\x7f 2", "CP866", CharsetSource::UserDefault, "CP866\x7f",
         "unknown charset CP866\x7f, CP866 (your default)"},
        {"KOI8-R\x01\x01 2", "CP866", CharsetSource::UserDefault, "KOI8-R\x01\x01",
         "unknown charset KOI8-R\x01\x01, CP866 (your default)"},
        {"CP1251\xc0 2", "CP866", CharsetSource::UserDefault, "CP1251\xc0",
         "unknown charset CP1251\xc0, CP866 (your default)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kludge);
        CharsetInputs in;
        in.kludge = c.kludge;
        in.userDefault = "CP866";
        const CharsetChoice choice = ChooseCharset(in);
        EXPECT_EQ(choice.iconvName, c.iconv);
        EXPECT_EQ(choice.source, c.source);
        EXPECT_EQ(choice.unknown, c.unknown);
        EXPECT_EQ(DescribeCharset(choice), c.described);
    }
}

TEST(CharsetChoice, OverrideKludgeAreaAndUserInThatOrder) {
    CharsetInputs in;
    in.userDefault = "CP866";
    in.areaConfig = "CP437";
    EXPECT_EQ(ChooseCharset(in).iconvName, "CP437");
    EXPECT_EQ(ChooseCharset(in).source, CharsetSource::AreaConfig);
    in.areaSetting = "KOI8-R";  // the view's setting beats the configuration's
    EXPECT_EQ(ChooseCharset(in).iconvName, "KOI8-R");
    EXPECT_EQ(DescribeCharset(ChooseCharset(in)), "KOI8-R (area default)");
    in.kludge = "UTF-8 4";
    EXPECT_EQ(ChooseCharset(in).iconvName, "UTF-8");
    in.override = "CP1251";
    EXPECT_EQ(ChooseCharset(in).iconvName, "CP1251");
    EXPECT_EQ(DescribeCharset(ChooseCharset(in)), "CP1251 (chosen)");
    // An unknown kludge falls back to the area's default, not to the user's.
    in.override.clear();
    in.kludge = "NONSENSE";
    EXPECT_EQ(ChooseCharset(in).iconvName, "KOI8-R");
    EXPECT_EQ(ChooseCharset(in).unknown, "NONSENSE");
    // Unusable defaults are passed over; an unusable user default is CP866.
    in = CharsetInputs{};
    in.areaSetting = "BOGUS";
    in.userDefault = "ALSO-BOGUS";
    EXPECT_EQ(ChooseCharset(in).iconvName, "CP866");
    // KORVINA_OEM_CODEPAGE may hold an iconv name such as CP1251.
    in.userDefault = "CP1251";
    EXPECT_EQ(ChooseCharset(in).iconvName, "CP1251");
}

TEST(CharsetChoice, IbmpcFollowsTheAreasDefault) {
    CharsetInputs in;
    in.kludge = "IBMPC 2";
    in.userDefault = "CP866";
    EXPECT_EQ(ChooseCharset(in).iconvName, "CP866");  // by Russian custom
    in.userDefault = "CP850";
    EXPECT_EQ(ChooseCharset(in).iconvName, "CP437");  // by the standard
}

TEST(Decoding, PseudographicsBecomeBoxDrawingAndKludgeMarksStay) {
    // A CP866 table: corners, lines, a cross and the shades.
    const std::string table = "\xC9\xCD\xCB\xCD\xBB\r\xBA\xB0\xBA\xB1\xBA\r\xC8\xCD\xCA\xCD\xBC\r";
    EXPECT_EQ(DecodeToUtf8(table, "CP866"), "╔═╦═╗\r║░║▒║\r╚═╩═╝\r");
    EXPECT_EQ(DecodeToUtf8("\xDA\xC4\xC2\xBF\xB3\xC5\xDB\xDF", "CP437"), "┌─┬┐│┼█▀");
    EXPECT_EQ(DecodeToUtf8("\x01MSGID: 1\r", "CP866"), "\x01MSGID: 1\r");
    EXPECT_EQ(DecodeToUtf8("\x01"
                           "CHRS: CP437 2\r",
                           "CP437"),
              "\x01"
              "CHRS: CP437 2\r");
    EXPECT_EQ(DecodeToUtf8("\x8F\xE0\xA8\xA2\xA5\xE2", "CP866"), "Привет");
    EXPECT_EQ(DecodeToUtf8("\xF0\xD2\xC9\xD7\xC5\xD4", "KOI8-R"), "Привет");
}

TEST(Decoding, InvalidBytesBecomeReplacementsAndTheRestSurvives) {
    const struct {
        std::string bytes;
        const char* charset;
        std::string expected;
    } cases[] = {
        {"ok \xFF then more", "UTF-8", "ok \xEF\xBF\xBD then more"},
        {"\xD0\x9F\xD1\x80\xC0\xAF\xD0\xB8", "UTF-8", "Пр\xEF\xBF\xBD\xEF\xBF\xBDи"},  // overlong
        {"cut \xD0", "UTF-8", "cut \xEF\xBF\xBD"},
        {"\xED\xA0\x80x", "UTF-8", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx"},  // a surrogate
        {"a\x80z", "ASCII", "a\xEF\xBF\xBDz"},
        // The old five-byte form, which the converter lets through: a
        // replacement for every byte.
        {"a\xF9\x8E\x8E\x8E\x8E"
         "b",
         "UTF-8",
         "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
         "b"},
        {std::string("nul\0after", 9), "CP866", std::string("nul\0after", 9)},
        {"", "KOI8-R", ""},
        {"\xE9t\xE9", "no-such-charset", "\xC3\xA9t\xC3\xA9"},  // Latin-1 maps every byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charset);
        EXPECT_EQ(DecodeToUtf8(c.bytes, c.charset), c.expected);
    }
    // A long text with a bad byte early: nothing after it is lost.
    std::string big(100000, 'x');
    big[10] = '\xFF';
    const std::string out = DecodeToUtf8(big, "UTF-8");
    EXPECT_EQ(out.size(), big.size() + 2);
    EXPECT_EQ(out.substr(out.size() - 5), "xxxxx");
}

}  // namespace
