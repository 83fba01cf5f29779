// The header's texts from a record and its MessageInfo: short attribute
// forms, dates as written or in the user's zone, the position, and the mark
// on mail addressed to the user.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <cstring>

#include "plugins/letterpad/message_header.h"
#include "tests/support/scoped.h"

namespace {

using namespace korvina::letterpad;

// Each attribute bit is tried alone, then combined. A bit without a short form must add neither a
// word nor a stray space, so TYPEECHO with LOCKED gives an empty text, and four known bits give
// four words joined by single spaces.
TEST(Header, AttributesInTheShortForms) {
    const struct {
        uint32_t bits;
        const char* text;
    } cases[] = {
        {0, ""},
        {KORVINA_MSG_PRIVATE, "Pvt"},
        {KORVINA_MSG_CRASH, "Crash"},
        {KORVINA_MSG_READ, "Rcvd"},
        {KORVINA_MSG_SENT, "Sent"},
        {KORVINA_MSG_FILEATTACH, "File"},
        {KORVINA_MSG_INTRANSIT, "Trs"},
        {KORVINA_MSG_ORPHAN, "Orphan"},
        {KORVINA_MSG_KILLSENT, "K/s"},
        {KORVINA_MSG_LOCAL, "Local"},
        {KORVINA_MSG_HOLD, "Hold"},
        {KORVINA_MSG_FILEREQUEST, "Frq"},
        {KORVINA_MSG_RECEIPTREQ, "Rrq"},
        {KORVINA_MSG_DELETED, "Del"},
        {KORVINA_MSG_TYPEECHO | KORVINA_MSG_LOCKED, ""},  // not for the header
        {KORVINA_MSG_PRIVATE | KORVINA_MSG_CRASH | KORVINA_MSG_KILLSENT | KORVINA_MSG_LOCAL,
         "Pvt Crash K/s Local"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AttributeText(c.bits), QString::fromLatin1(c.text)) << c.bits;
}

// Expected and actual texts both depend on the default locale and the local zone, so the fixture
// pins both to keep the results independent of the machine running the test.
class ZoneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    // The default locale is process-wide, so it is put back here; otherwise later tests would
    // inherit the British formats.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
    korvina::fixtures::ScopedTimeZone zone_{"Europe/Berlin"};  // +0100 in winter
};

TEST_F(ZoneTest, DatesInTheUsersZoneWhenTheWriterSaidItsOwn) {
    // 22 Dec 2026 13:45 on the writer's clock.
    const uint32_t clock = 1797947100;
    // Checks the hand-written constant first, so a wrong number fails here and not as a puzzling
    // zone mismatch below.
    ASSERT_EQ(QDateTime(QDate(2026, 12, 22), QTime(13, 45), QTimeZone::utc()).toSecsSinceEpoch(),
              clock);
    const QLocale locale;
    // A QDateTime built without a zone is local time, so h and m are read as Berlin wall-clock
    // time.
    auto shown = [&](int h, int m) {
        return locale.toString(QDateTime(QDate(2026, 12, 22), QTime(h, m)), QLocale::ShortFormat);
    };
    // Written at UTC+3: 10:45 UTC, 11:45 in Berlin.
    EXPECT_EQ(FormatMessageDate(clock, 180), shown(11, 45) + " (your time)");
    // The offset is in minutes east of UTC and is subtracted: 13:45 at UTC-5 is 18:45 UTC, or
    // 19:45 in Berlin.
    EXPECT_EQ(FormatMessageDate(clock, -300), shown(19, 45) + " (your time)");
    // No zone: the writer's clock as it stands, and the header says so.
    EXPECT_EQ(FormatMessageDate(clock, std::nullopt), shown(13, 45) + " (as written)");
    // A clock of 0 means no date, so the text stays empty even though a zone is given.
    EXPECT_EQ(FormatMessageDate(0, 180), "");
}

// Zero-initialising leaves the sender's address at 0:0/0.0, which the header tests expect. The
// strcpy calls check no length, so texts passed in must fit the record's field with their
// terminator.
MessageRecord Record(const char* to, FtnAddress address) {
    MessageRecord r{};
    std::strcpy(r.fromName, "\x88\xA2\xA0\xAD");  // "Иван" in CP866
    std::strcpy(r.toName, to);
    std::strcpy(r.subject, "Subject");
    r.to = address;
    return r;
}

TEST(Header, MailToTheUserByNameOrAnyAka) {
    const std::vector<std::string> akas = {"2:5020/1234.5", "2:5020/9999@fidonet", "junk"};
    EXPECT_TRUE(AddressedToUser(Record("Pavel Kelmo", {}), "Pavel Kelmo", akas));
    // Letter case and outer spaces are ignored on both sides of the name comparison.
    EXPECT_TRUE(AddressedToUser(Record("pavel kelmo ", {}), " Pavel Kelmo", akas));
    EXPECT_TRUE(AddressedToUser(Record("Sysop", {2, 5020, 1234, 5}), "Pavel Kelmo", akas));
    EXPECT_TRUE(AddressedToUser(Record("Sysop", {2, 5020, 9999, 0}), "Pavel Kelmo", akas));
    // The point counts: 1234.0 is not the user's 1234.5. The unparsable "junk" entry must not
    // match either.
    EXPECT_FALSE(AddressedToUser(Record("Sysop", {2, 5020, 1234, 0}), "Pavel Kelmo", akas));
    EXPECT_FALSE(AddressedToUser(Record("All", {}), "Pavel Kelmo", akas));
    EXPECT_FALSE(AddressedToUser(Record("All", {}), "", {"0:0/0"}));  // an echo's empty address
    auto text = [](const std::optional<FtnAddress>& a) {
        return a ? std::to_string(a->zone) + ":" + std::to_string(a->net) + "/" +
                       std::to_string(a->node) + "." + std::to_string(a->point)
                 : std::string("none");
    };
    EXPECT_EQ(text(ParseAddress("1:2/3")), "1:2/3.0");
    EXPECT_EQ(text(ParseAddress(" 1:2/3.4@net")), "1:2/3.4");
    EXPECT_EQ(text(ParseAddress("1:2/3x")), "none");
    // 70000 is beyond 65535 and must be refused, not wrapped; cut to 16 bits it would pass as node
    // 4464.
    EXPECT_EQ(text(ParseAddress("1:2/70000")), "none");
    EXPECT_EQ(text(ParseAddress("none")), "none");
}

TEST(Header, TextsWithAndWithoutMessageInfo) {
    HeaderInput in;
    in.record = Record("Pavel Kelmo", {2, 5020, 1234, 5});
    in.area = "RU.TEST";
    in.position = 7;  // what the host says without MessageInfo
    in.count = 9;
    in.userName = "Pavel Kelmo";
    // Only the last candidate is filled, so it wins and is labelled as the user's default.
    in.charset = ChooseCharset({"", "", "", "", "CP866"});
    HeaderTexts h = BuildHeader(in);
    EXPECT_EQ(h.from, QString::fromUtf8("Иван  (0:0/0.0)"));
    EXPECT_EQ(h.to, QString::fromUtf8("Pavel Kelmo  (2:5020/1234.5)  ◄ to you"));
    EXPECT_TRUE(h.toUser);
    EXPECT_EQ(h.position, "RU.TEST: 7 of 9");
    EXPECT_EQ(h.title, "RU.TEST: 7 of 9 - Korvina");
    EXPECT_EQ(h.status, "Message 7 of 9 in RU.TEST    CP866 (your default)");
    EXPECT_EQ(h.fromDate, "");
    EXPECT_EQ(h.attributes, "");

    MessageInfo info{};
    info.size = sizeof info;
    // Differs on purpose from the 7 of 9 set above, so the check for "3 of 10" proves that
    // MessageInfo takes precedence.
    info.position = 3;
    info.count = 10;
    info.attributes = KORVINA_MSG_PRIVATE | KORVINA_MSG_SENT;
    info.written = 1797947100;
    info.arrived = 1797950700;
    in.info = info;
    // The second candidate now outranks the default, and its trailing level "2" is dropped from
    // the label.
    in.charset = ChooseCharset({"", "KOI8-R 2", "", "", "CP866"});
    h = BuildHeader(in);
    EXPECT_EQ(h.position, "RU.TEST: 3 of 10");
    EXPECT_EQ(h.attributes, "Pvt Sent");
    EXPECT_TRUE(h.fromDate.startsWith("Written ")) << h.fromDate.toStdString();
    EXPECT_TRUE(h.fromDate.endsWith(" (as written)"));
    EXPECT_TRUE(h.toDate.startsWith("Arrived "));
    EXPECT_FALSE(h.toDate.contains("("));
    EXPECT_EQ(h.charset, "KOI8-R (CHRS)");
    EXPECT_EQ(h.from, QString::fromUtf8("┬╒═╜  (0:0/0.0)"));  // the CP866 bytes read as KOI8-R
}

}  // namespace
