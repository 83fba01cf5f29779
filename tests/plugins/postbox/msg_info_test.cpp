// MessageInfo of stored messages: the attribute word in the JAM meanings,
// the date field, reply fields and kludges, and the position of a message
// among the files of its directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "plugins/postbox/msg_info.h"
#include "plugins/postbox/netmail_area.h"
#include "tests/support/msg_writer.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fx = korvina::fixtures;
using korvina::postbox::MapStoredAttributes;

TEST(StoredAttributes, EveryStoredBitAndWhereItGoes) {
    const struct {
        uint16_t stored;
        uint32_t jam;
    } cases[] = {
        {0x0001, KORVINA_MSG_PRIVATE},
        {0x0002, KORVINA_MSG_CRASH},
        {0x0004, KORVINA_MSG_READ},
        {0x0008, KORVINA_MSG_SENT},
        {0x0010, KORVINA_MSG_FILEATTACH},
        {0x0020, KORVINA_MSG_INTRANSIT},
        {0x0040, KORVINA_MSG_ORPHAN},
        {0x0080, KORVINA_MSG_KILLSENT},
        {0x0100, KORVINA_MSG_LOCAL},
        {0x0200, KORVINA_MSG_HOLD},
        {0x0400, 0},
        {0x0800, KORVINA_MSG_FILEREQUEST},
        {0x1000, KORVINA_MSG_RECEIPTREQ},
        {0x2000, 0},
        {0x4000, KORVINA_MSG_CONFIRMREQ},
        {0x8000, 0},
        {0x0000, 0},
        {0x0189, KORVINA_MSG_PRIVATE | KORVINA_MSG_SENT | KORVINA_MSG_KILLSENT | KORVINA_MSG_LOCAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(MapStoredAttributes(c.stored), c.jam);
    }
    EXPECT_EQ(MapStoredAttributes(0xFFFF) & KORVINA_MSG_DELETED, 0u);
}

uint32_t Utc(int y, int mo, int d, int h, int mi, int s) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    return static_cast<uint32_t>(timegm(&t));
}

class StoredInfoTest : public ::testing::Test {
  protected:
    korvina::postbox::NetmailArea Area() {
        korvina::postbox::NetmailArea area;
        EchoInfo echo{};
        std::snprintf(echo.name, sizeof echo.name, "NETMAIL");
        std::snprintf(echo.path, sizeof echo.path, "%s", dir_.path().c_str());
        EXPECT_TRUE(area.Select(echo));
        return area;
    }
    korvina::fixtures::ScratchDir dir_;
};

TEST_F(StoredInfoTest, EverythingTheFileSays) {
    fx::StoredMessage m;
    m.date = "05 Nov 21  08:15:30";
    m.attributes = 0x0183;  // private, crash, kill/sent, local
    m.replyTo = 7;
    m.nextReply = 12;
    m.msgid = "2:5020/1 0badcafe";
    m.kludges = {"REPLY: 2:5020/2 12345678", "CHRS: KOI8-R 2", "TZUTC: 0300"};
    ASSERT_TRUE(fx::WriteStoredMessage(dir_.path(), 3, m));
    fx::StoredMessage plain;
    plain.date = "not a date at all!";
    plain.attributes = 0;
    ASSERT_TRUE(fx::WriteStoredMessage(dir_.path(), 10, plain));
    ASSERT_TRUE(fx::WriteStoredMessage(dir_.path(), 1, plain));
    ASSERT_TRUE(fx::WriteStoredMessage(dir_.path(), 12, plain));
    ASSERT_TRUE(fx::WriteStoredMessageAs(dir_.path(), "007.msg", plain));  // no message

    // Numbers asked for are positions, as everywhere in the base.
    auto area = Area();
    MessageInfo info;
    ASSERT_TRUE(korvina::postbox::ReadStoredInfo(area, 2, info));
    EXPECT_EQ(info.size, sizeof info);
    EXPECT_EQ(info.number, 3);
    EXPECT_EQ(info.position, 2);  // 1, 3, 10, 12
    EXPECT_EQ(info.count, 4);
    EXPECT_EQ(info.written, Utc(2021, 11, 5, 8, 15, 30));
    EXPECT_EQ(info.arrived, 0u);
    EXPECT_EQ(info.attributes,
              KORVINA_MSG_PRIVATE | KORVINA_MSG_CRASH | KORVINA_MSG_KILLSENT | KORVINA_MSG_LOCAL);
    // The stored reply numbers as positions: there is no 7.msg, 12.msg is 4th.
    EXPECT_EQ(info.replyTo, 0);
    EXPECT_EQ(info.replyNext, 4);
    EXPECT_STREQ(info.msgid, "2:5020/1 0badcafe");
    EXPECT_STREQ(info.reply, "2:5020/2 12345678");
    EXPECT_STREQ(info.charset, "KOI8-R 2");
    EXPECT_EQ(info.flags & KORVINA_INFO_TZUTC, KORVINA_INFO_TZUTC);
    EXPECT_EQ(info.tzutc, 180);

    ASSERT_TRUE(korvina::postbox::ReadStoredInfo(area, 3, info));
    EXPECT_EQ(info.number, 10);
    EXPECT_EQ(info.position, 3);
    EXPECT_EQ(info.written, 0u);  // unknown, not a guess
    EXPECT_EQ(info.flags, 0u);
    EXPECT_STREQ(info.charset, "");

    // 0 is the current message.
    ASSERT_TRUE(korvina::postbox::ReadStoredInfo(area, 0, info));
    EXPECT_EQ(info.number, 1) << "nothing read yet: the first";
    EXPECT_EQ(area.Move(2, 0), 2);
    ASSERT_TRUE(korvina::postbox::ReadStoredInfo(area, 0, info));
    EXPECT_EQ(info.number, 3);
    EXPECT_FALSE(korvina::postbox::ReadStoredInfo(area, 5, info));
}

// The area reuses its text buffers from one message to the next: a short
// text read after a long one ends where its file does, with the bytes the
// long one left behind it cleared, and it ends there even where the caller
// wrote into the text it was handed; leaving for another area leaves an
// empty text.
TEST_F(StoredInfoTest, ATextReadAfterALongerOneEndsWhereItsFileDoes) {
    fx::StoredMessage longer;
    longer.netmailKludges = false;
    longer.body = std::string(5000, 'x');
    fx::StoredMessage shorter = longer;
    shorter.body = "Hi.\r";
    shorter.nulTerminated = false;
    ASSERT_TRUE(fx::WriteStoredMessage(dir_.path(), 2, longer));
    ASSERT_TRUE(fx::WriteStoredMessage(dir_.path(), 3, shorter));
    ASSERT_TRUE(fx::WriteStoredMessage(dir_.path(), 4, longer));
    auto area = Area();
    ASSERT_EQ(area.Move(1, 0), 1);
    ASSERT_EQ(std::strlen(area.Get(0)->text), 5000u);
    std::memset(area.Get(0)->text, 'y', 6000);  // a caller that writes into it
    // Each read lands in the buffer the one before last used.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(area.Move(2, 0), 2);
    EXPECT_STREQ(area.Get(0)->text, "Hi.\r");
    ASSERT_EQ(area.Move(3, 0), 3);
    ASSERT_EQ(std::strlen(area.Get(0)->text), 5000u);
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(area.Move(2, 0), 2);
    const char* text = area.Get(0)->text;
    EXPECT_STREQ(text, "Hi.\r");
    EXPECT_EQ(std::count(text + 4, text + 5001, '\0'), 4997);

    korvina::fixtures::ScratchDir other;
    EchoInfo echo{};
    std::snprintf(echo.path, sizeof echo.path, "%s", other.path().c_str());
    ASSERT_TRUE(area.Select(echo));
    EXPECT_STREQ(area.Get(0)->text, "");
}

// The bytes of a file split as the area reads them, and which of them are
// a tosser's high-water mark.
TEST(StoredFile, SplitAsReadAndTheHighWaterMark) {
    namespace pb = korvina::postbox;
    auto file = [](size_t headerBytes, std::string text, const char* subject) {
        std::vector<uint8_t> bytes(pb::kHeaderSize, 0);
        std::memcpy(bytes.data() + pb::kSubjectAt, subject, std::strlen(subject));
        bytes.resize(headerBytes);
        bytes.insert(bytes.end(), text.begin(), text.end());
        return bytes;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool whole;
        size_t text;
        bool mark;
    } cases[] = {
        {"empty file", {}, false, 0, false},
        {"short header", file(150, "", "HighWater mark"), false, 0, false},
        {"header only", file(190, "", "HighWater mark"), true, 0, true},
        {"empty text", file(190, std::string(1, '\0'), "highwater MARK"), true, 1, true},
        {"a text", file(190, "hi", "HighWater mark"), true, 2, false},
        {"text behind a NUL", file(190, std::string("\0hi", 3), "HighWater mark"), true, 3, true},
        {"another subject", file(190, "", "HighWater marks"), true, 0, false},
        {"text past the bound", file(190, std::string(pb::kMaxText + 10, 'x'), "x"), true,
         pb::kMaxText, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const pb::StoredFile f = pb::SplitStoredFile(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(f.wholeHeader, c.whole);
        EXPECT_EQ(f.text.size(), c.text);
        const size_t header = std::min(c.bytes.size(), pb::kHeaderSize);
        EXPECT_TRUE(std::equal(f.header.begin(), f.header.begin() + header, c.bytes.begin()));
        EXPECT_TRUE(std::all_of(f.header.begin() + header, f.header.end(),
                                [](uint8_t b) { return b == 0; }));
        EXPECT_EQ(pb::IsHighWaterMark(f), c.mark);
    }
}

// Zones and points come from the kludges of the text the reader shows:
// none hidden behind the text's NUL.
TEST(StoredFile, AddressesComeFromTheTextBeforeItsNul) {
    namespace pb = korvina::postbox;
    using namespace std::string_literals;
    auto decode = [](const std::string& text) {
        std::vector<uint8_t> bytes(pb::kHeaderSize, 0);
        bytes.insert(bytes.end(), text.begin(), text.end());
        const pb::StoredFile f = pb::SplitStoredFile(bytes.data(), bytes.size());
        MessageRecord r{};
        pb::DecodeStoredRecord(f, r);
        return r;
    };
    const MessageRecord shown = decode(std::string("\001INTL 2:5020/1 2:5020/2\r\001FMPT 7\rHi\r"));
    EXPECT_EQ(shown.to.zone, 2);
    EXPECT_EQ(shown.from.zone, 2);
    EXPECT_EQ(shown.from.point, 7);
    const MessageRecord hidden = decode("Hi\r\0\001INTL 2:5020/1 2:5020/2\r\001FMPT 7\r"s);
    EXPECT_EQ(hidden.to.zone, 0);
    EXPECT_EQ(hidden.from.zone, 0);
    EXPECT_EQ(hidden.from.point, 0);
}

TEST(StoredNumbers, OnlyTheNamesTheAreaReads) {
    EXPECT_EQ(korvina::postbox::MessageNumbers({"10.msg", "2.MSG", "007.msg", "readme.msg",
                                                "-1.msg", "0.msg", ".msg", "1.msg",
                                                "12345678901.msg", "3.msg.bak"}),
              (std::vector<int>{0, 1, 2, 10}));
}

}  // namespace
