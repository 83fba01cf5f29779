// The message facts several plug-ins read the same way: dates of the
// stored-message date field, TZUTC offsets and kludge lines.
#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>

#include "plugins/ftninfo/ftn_address.h"
#include "plugins/ftninfo/ftn_date.h"
#include "plugins/ftninfo/kludges.h"

namespace {

using korvina::ftn::FindKludge;
using korvina::ftn::KludgeValue;
using korvina::ftn::ParseFtnDate;
using korvina::ftn::ParseTzutc;

// Turns calendar fields into the seconds a parsed date should give. std::tm counts years from 1900
// and months from 0, so 1 Jan 1999 is stored as 99 and 0. timegm reads the fields as UTC, which
// keeps the expected values the same in whatever time zone the tests run. The result is unsigned
// because 31 Dec 2079 23:59:59 is 3471292799, past the signed 32-bit limit of 2147483647. timegm
// also carries impossible fields over, 31 Feb into March, so the tables write std::nullopt for
// such dates instead of calling this.
std::optional<uint32_t> Utc(int y, int mo, int d, int h, int mi, int s) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    return static_cast<uint32_t>(timegm(&t));
}

// Two-digit years split at 80: "80" is read as 1980 and "79" as 2079. Four-digit years are refused
// at 1969 and at 2106, even though noon on 1 Jan 2106 would still fit in 32 unsigned bits.
TEST(FtnDate, TheFormsWritersUseAndWhatIsNoDate) {
    const struct {
        // A std::string and not a char pointer, so that a case can carry bytes behind a NUL. The
        // one with garbage is 19 characters of date, the NUL and 7 more, hence the length of 27;
        // the date must end at the NUL.
        std::string text;
        std::optional<uint32_t> expected;
    } cases[] = {
        // The standard form and what real tossers make of it.
        {"01 Jan 99  12:34:56", Utc(1999, 1, 1, 12, 34, 56)},
        {"22 Dec 26  13:45:00", Utc(2026, 12, 22, 13, 45, 0)},
        {"22 Dec 26 13:45:00", Utc(2026, 12, 22, 13, 45, 0)},
        {" 2 Mar 05  00:00:01", Utc(2005, 3, 2, 0, 0, 1)},
        {"2 Mar 05 00:00", Utc(2005, 3, 2, 0, 0, 0)},
        {"29 Feb 2024 23:59:59", Utc(2024, 2, 29, 23, 59, 59)},
        {"01 JAN 80  00:00:00", Utc(1980, 1, 1, 0, 0, 0)},
        {"31 dec 79  23:59:59", Utc(2079, 12, 31, 23, 59, 59)},
        {std::string("05 Nov 21  08:15:30\0garbage", 27), Utc(2021, 11, 5, 8, 15, 30)},
        {"05 Nov 21  08:15:30   ", Utc(2021, 11, 5, 8, 15, 30)},
        // The weekday form.
        {"Mon  1 Jan 01 12:34", Utc(2001, 1, 1, 12, 34, 0)},
        {"Fri 24 Dec 99 07:05", Utc(1999, 12, 24, 7, 5, 0)},
        // Not dates: unknown, never a guess and never a crash.
        {"", std::nullopt},
        {"                    ", std::nullopt},
        {"31 Feb 24  12:00:00", std::nullopt},
        {"29 Feb 23  12:00:00", std::nullopt},
        {"00 Jan 24  12:00:00", std::nullopt},
        {"01 Foo 24  12:00:00", std::nullopt},
        {"01 Jan 24  24:00:00", std::nullopt},
        {"01 Jan 24  12:60:00", std::nullopt},
        {"01 Jan 24  12:00:60", std::nullopt},
        {"01 Jan 24", std::nullopt},
        {"01 Jan 24  1:00", std::nullopt},
        {"01 Jan 240 12:00", std::nullopt},
        {"01 Jan 1969 12:00", std::nullopt},
        {"01 Jan 2106 12:00", std::nullopt},
        {"Mon Tue 01 Jan 24 12:00", std::nullopt},
        {"2024-01-01 12:00:00", std::nullopt},
        {"\xff\xfe\x01 Jan 24 12:00", std::nullopt},
    };
    for (const auto& c : cases) {
        // The quotes make leading and trailing blanks visible in a failure message, which is all
        // that sets some of the cases apart.
        SCOPED_TRACE("\"" + c.text + "\"");
        EXPECT_EQ(ParseFtnDate(c.text), c.expected);
    }
}

// The text is an optional sign and exactly four digits, hhmm: "-0930" gives -(9 * 60 + 30) = -570,
// and no sign means plus. 1400 is accepted and 1500 is not, and 60 minutes are refused like
// letters, a colon or a missing digit.
TEST(Tzutc, OffsetsInMinutes) {
    const struct {
        const char* text;
        // An optional, because "0000" is a valid offset of 0 and must differ from text that is no
        // offset.
        std::optional<int> minutes;
    } cases[] = {
        {"0300", 180},         {"-0500", -300},         {"+0100", 60},
        {"0000", 0},           {"0530", 330},           {"-0930", -570},
        {"1400", 840},         {"1500", std::nullopt},  {"0360", std::nullopt},
        {"300", std::nullopt}, {"03:00", std::nullopt}, {"", std::nullopt},
        {"-", std::nullopt},   {"03OO", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseTzutc(c.text), c.minutes);
    }
}

TEST(Kludges, ValuesByNameInLinesAndTexts) {
    EXPECT_EQ(KludgeValue("TZUTC: 0300", "TZUTC"), "0300");
    // The name matches in either case, and blanks around the value are dropped.
    EXPECT_EQ(KludgeValue("chrs: KOI8-R 2  ", "CHRS"), "KOI8-R 2");
    EXPECT_EQ(KludgeValue("CHRS KOI8-R 2", "CHRS"), "KOI8-R 2");  // the colon left out
    // A kludge without a value gives an empty string, not std::nullopt: it is there but says
    // nothing.
    EXPECT_EQ(KludgeValue("CHRS:", "CHRS"), "");
    // The name has to end where the search name ends; a longer name that merely starts with it is
    // another kludge.
    EXPECT_EQ(KludgeValue("CHRSX: 1", "CHRS"), std::nullopt);
    EXPECT_EQ(KludgeValue("CHR", "CHRS"), std::nullopt);
    EXPECT_EQ(KludgeValue("PID: x", "CHRS"), std::nullopt);

    // Lines end in \r or \n here, and the last has no end at all. The literals are split after
    // \x01 where the next letter is a hex digit, as the C of CHARSET would otherwise become part
    // of the escape.
    const std::string text =
        "\x01INTL 2:5020/2 2:5020/1\r\x01MSGID: 2:5020/1 1234abcd\r"
        "Text mentioning CHRS: CP437 is not a kludge\r\x01"
        "CHARSET: LATIN-1\r\x01REPLY: 2:5020/2 "
        "0000ffff\n\x01TZUTC: -0500";
    EXPECT_EQ(FindKludge(text, "MSGID"), "2:5020/1 1234abcd");
    EXPECT_EQ(FindKludge(text, "REPLY"), "2:5020/2 0000ffff");
    EXPECT_EQ(FindKludge(text, "TZUTC"), "-0500");
    // CHRS occurs only inside a line of ordinary text, without the \x01 in front, so it is not
    // found.
    EXPECT_EQ(FindKludge(text, "CHRS"), std::nullopt);
    const auto lookup = [&](std::string_view name) { return FindKludge(text, name); };
    EXPECT_EQ(korvina::ftn::CharsetKludge(lookup), "LATIN-1");
    const std::string both =
        "\x01"
        "CODEPAGE: 866\r\x01"
        "CHRS: UTF-8 4\r";
    // CODEPAGE stands first in the text, yet CHRS wins: the names have a ranking and the position
    // does not count.
    EXPECT_EQ(korvina::ftn::CharsetKludge([&](std::string_view n) { return FindKludge(both, n); }),
              "UTF-8 4");
}

}  // namespace

namespace {

// Each part goes up to 65535. Zone 0 is refused while node 0 is valid, a missing point means 0,
// and a domain after the @ is accepted but must be neither empty nor broken by a blank. "000002"
// is refused although its value would be in range.
TEST(FtnAddress, WhatAUserMayTypeAndWhatIsNoAddress) {
    using korvina::ftn::ParseAddress;
    struct Case {
        const char* text;
        bool ok;
        FtnAddress want;
    };
    const Case cases[] = {
        {"2:5020/1234.5", true, {2, 5020, 1234, 5}},
        {"2:5020/1234", true, {2, 5020, 1234, 0}},
        {"  2:5020/1234.5  ", true, {2, 5020, 1234, 5}},
        {"2:5020/1234.5@fidonet", true, {2, 5020, 1234, 5}},
        {"65535:65535/65535.65535", true, {65535, 65535, 65535, 65535}},
        {"2:5020/0", true, {2, 5020, 0, 0}},
        {"0:5020/1234", false, {}},
        {"65536:1/1", false, {}},
        {"2:5020", false, {}},
        {"2:5020/", false, {}},
        {"2:5020/1234.", false, {}},
        {"2:-1/1", false, {}},
        {"2:5020/12 34", false, {}},
        {"2:5020/1234x", false, {}},
        {"2:5020/1234@", false, {}},
        {"2:5020/1234@fido net", false, {}},
        {"000002:5020/1", false, {}},
        {"", false, {}},
        {"Sysop", false, {}},
    };
    for (const Case& c : cases) {
        const auto got = ParseAddress(c.text);
        // Fatal, because the address is dereferenced below and an empty optional must not get that
        // far.
        ASSERT_EQ(got.has_value(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_TRUE(korvina::ftn::SameAddress(*got, c.want)) << c.text;
        }
    }
    // Point 0 is left out of the text, which mirrors how parsing fills it in.
    EXPECT_EQ(korvina::ftn::FormatAddress({2, 5020, 1234, 0}), "2:5020/1234");
    EXPECT_EQ(korvina::ftn::FormatAddress({2, 5020, 1234, 5}), "2:5020/1234.5");
    // The address is what stands before the blank; the serial number behind it is not part of it.
    const auto fromMsgid = korvina::ftn::MsgidAddress("2:5020/1234.5 1a2b3c4d");
    ASSERT_TRUE(fromMsgid);
    EXPECT_TRUE(korvina::ftn::SameAddress(*fromMsgid, {2, 5020, 1234, 5}));
    EXPECT_FALSE(korvina::ftn::MsgidAddress("<abc@example.org> 1a2b3c4d"));
}

}  // namespace
