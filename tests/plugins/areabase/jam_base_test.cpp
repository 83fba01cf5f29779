// CJamBase on bases built by the fixture writer: what a message reads as,
// how the current position starts and moves, and what damaged files yield.

#include "plugins/areabase/jam_base.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/bytes.h"
#include "platform/dospath.h"
#include "platform/strings.h"
#include "plugins/areabase/jam_crc.h"
#include "tests/plugins/areabase/foreign_lock.h"
#include "tests/support/jam_writer.h"
#include "tests/support/scoped.h"
#include "tests/support/scratch_dir.h"

namespace korvina::jam {
namespace {

using fixtures::JamBaseLayout;
using fixtures::JamEcho;
using fixtures::JamEchoMessage;
using fixtures::JamFiles;
using fixtures::JamMessageLayout;
namespace edit = fixtures::edit;

std::string TextOf(const Message& m) {
    return m.record.text ? std::string(m.record.text) : "<null>";
}

class JamBaseTest : public ::testing::Test {
  protected:
    // Writes the layout as base "echo" and opens it.
    bool OpenLayout(const JamBaseLayout& layout) {
        return OpenFiles(fixtures::BuildJamBase(layout));
    }
    bool OpenFiles(const JamFiles& files) {
        if (!fixtures::WriteJamFiles(dir_ / "echo", files))
            return false;
        const EchoInfo e = JamEcho("ECHO", dir_ / "echo");
        return base_.Open(&e, "Fred Sample");
    }

    fixtures::ScratchDir dir_;
    CJamBase base_;
};

TEST_F(JamBaseTest, ReadsNamesSubjectAndBodyWithKludgesBehindIt) {
    JamBaseLayout layout;
    layout.messages.push_back(
        JamEchoMessage("Ivan Petrov", "All", "Hello there",
                       "Hi all\rSecond line\r--- \r * Origin: here (2:5020/1.1)\r",
                       "2:5020/1.1 1a2b3c4d", {"CHRS: CP866 2", "TZUTC: 0300"}));
    layout.messages.push_back(JamEchoMessage("Olga", "Ivan Petrov", "Re: Hello there", "Fine.\r"));
    ASSERT_TRUE(OpenLayout(layout));

    EXPECT_EQ(base_.MessageCount(), 2u);
    EXPECT_EQ(base_.CurrentPosition(), 1u);
    auto m = base_.ReadMessage(1, true);
    ASSERT_TRUE(m);
    EXPECT_STREQ(m->record.fromName, "Ivan Petrov");
    EXPECT_STREQ(m->record.toName, "All");
    EXPECT_STREQ(m->record.subject, "Hello there");
    // Every kludge subfield in the order the base holds them.
    EXPECT_EQ(TextOf(*m),
              "Hi all\rSecond line\r--- \r * Origin: here (2:5020/1.1)\r"
              "\x01MSGID: 2:5020/1.1 1a2b3c4d\r\x01"
              "CHRS: CP866 2\r\x01TZUTC: 0300\r"
              "\x01SEEN-BY: 5020/1 2\r\x01PATH: 5020/1\r");
    // The sender's address from the origin address subfield; an echomail
    // message holds none for the receiver.
    const FtnAddress from{2, 5020, 1, 1}, zero{};
    EXPECT_EQ(std::memcmp(&m->record.from, &from, sizeof from), 0);
    EXPECT_EQ(std::memcmp(&m->record.to, &zero, sizeof zero), 0);

    auto second = base_.ReadMessage(2, true);
    ASSERT_TRUE(second);
    EXPECT_STREQ(second->record.subject, "Re: Hello there");
    EXPECT_EQ(TextOf(*second), "Fine.\r\x01SEEN-BY: 5020/1 2\r\x01PATH: 5020/1\r");
    EXPECT_EQ(base_.CurrentPosition(), 1u) << "reading does not move";
}

TEST_F(JamBaseTest, WithoutTextTheRecordHasNoTextPointer) {
    JamBaseLayout layout;
    layout.messages.push_back(JamEchoMessage("A", "B", "S", "Body\r"));
    ASSERT_TRUE(OpenLayout(layout));
    // Take the text file away: asking for no text must not need it.
    std::filesystem::remove(dir_ / "echo.jdt");
    auto m = base_.ReadMessage(1, false);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->record.text, nullptr);
    EXPECT_STREQ(m->record.subject, "S");
}

struct KludgeCase {
    const char* name;
    std::vector<fixtures::JamSubfieldLayout> subfields;
    std::string body;
    bool emptyAsNul;
    std::string expected;
};

class KludgeTest : public JamBaseTest, public ::testing::WithParamInterface<KludgeCase> {};

TEST_P(KludgeTest, BuildsTheText) {
    const KludgeCase& c = GetParam();
    JamBaseLayout layout;
    JamMessageLayout m;
    m.subfields = c.subfields;
    m.text = c.body;
    m.emptyAsNul = c.emptyAsNul;
    layout.messages.push_back(m);
    ASSERT_TRUE(OpenLayout(layout));
    auto got = base_.ReadMessage(1, true);
    ASSERT_TRUE(got);
    EXPECT_EQ(TextOf(*got), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KludgeTest,
    ::testing::Values(
        KludgeCase{
            "AllInFileOrder",
            {{2001, "1/1", {}}, {2002, "1/2", {}}, {7, "pid", {}}, {5, "reply", {}}, {4, "id", {}}},
            "b\r",
            true,
            "b\r\x01SEEN-BY: 1/1\r\x01PATH: 1/2\r\x01PID: pid\r\x01REPLY: reply\r"
            "\x01MSGID: id\r"},
        KludgeCase{"EverySeenByAndPath",
                   {{2001, "5020/1 2", {}},
                    {2001, "5030/3", {}},
                    {2002, "5020/2", {}},
                    {2001, "5040/4", {}},
                    {2002, "5030/3", {}}},
                   "b\r",
                   true,
                   "b\r\x01SEEN-BY: 5020/1 2\r\x01SEEN-BY: 5030/3\r\x01PATH: 5020/2\r"
                   "\x01SEEN-BY: 5040/4\r\x01PATH: 5030/3\r"},
        KludgeCase{"AddressesAndUnknownIdsAreNoKludges",
                   {{0, "2:5020/1", {}}, {1, "2:5020/2", {}}, {2004, "0300", {}}, {9999, "x", {}}},
                   "b\r",
                   true,
                   "b\r"},
        KludgeCase{"EmptyMsgIdAddsNothingEmpty2000AddsTwoBytes",
                   {{4, "", {}}, {2000, "", {}}},
                   "b\r",
                   true,
                   "b\r\x01\r"},
        KludgeCase{"EmptyBodyStoredAsNul",
                   {{2000, "CHRS: CP866 2", {}}},
                   "",
                   true,
                   "\x01"
                   "CHRS: CP866 2\r"},
        KludgeCase{"KludgeOnlyTextAtOffsetZeroLengthZero",
                   {{4, "1:2/3 1", {}}},
                   "",
                   false,
                   "\x01MSGID: 1:2/3 1\r"},
        KludgeCase{"BodyEndsAtItsFirstNul",
                   {{4, "x", {}}},
                   std::string("ab\0cd\r", 6),
                   true,
                   "ab\x01MSGID: x\r"},
        KludgeCase{"SubfieldDataEndsAtItsFirstNul",
                   {{2000, std::string("AB\0CD", 5), {}}},
                   "b\r",
                   true,
                   "b\r\x01"
                   "AB\r"},
        KludgeCase{"HighBytesPassUnchanged",
                   {{2000, "CHRS: CP866 2", {}}},
                   "\x8D\xA5\r",
                   true,
                   "\x8D\xA5\r\x01"
                   "CHRS: CP866 2\r"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JamBaseTest, EmptyBaseHasNoMessageAndNoPosition) {
    ASSERT_TRUE(OpenLayout({}));
    EXPECT_EQ(base_.MessageCount(), 0u);
    EXPECT_EQ(base_.CurrentPosition(), 0u);
    EXPECT_EQ(base_.UnreadCount(), 0u);
    for (int n : {-1, 0, 1, 2})
        EXPECT_FALSE(base_.ReadMessage(n, true)) << n;
    EXPECT_EQ(base_.SetPosition(1), -1);
    base_.MarkRead(1);
    EXPECT_EQ(std::filesystem::file_size(dir_ / "echo.jlr"), 0u) << "nothing was read";
}

// A message is deleted when its attribute says so or when its index record
// points nowhere (as maintenance tools leave them): it is neither counted,
// nor reached, nor read, and the positions close up over it.
TEST_F(JamBaseTest, DeletedMessagesAreLeftOut) {
    JamBaseLayout layout;
    layout.messages.push_back(JamEchoMessage("A", "B", "first", "1\r"));
    JamMessageLayout bare;  // subfield length 0
    bare.text = "2\r";
    layout.messages.push_back(bare);
    auto flagged = JamEchoMessage("C", "D", "flagged", "3\r");
    flagged.attribute = 0x80000000u;
    layout.messages.push_back(flagged);
    layout.messages.push_back(JamEchoMessage("E", "F", "unindexed", "4\r"));
    layout.messages.push_back(JamEchoMessage("G", "H", "last", "5\r"));
    JamFiles files = fixtures::BuildJamBase(layout);
    files.jdx = edit::SetU32(files.jdx, 3 * 8, 0xFFFFFFFFu);
    files.jdx = edit::SetU32(files.jdx, 3 * 8 + 4, 0xFFFFFFFFu);
    ASSERT_TRUE(OpenFiles(files));

    ASSERT_EQ(base_.MessageCount(), 3u);
    EXPECT_EQ(base_.UnreadCount(), 3u);
    auto m = base_.ReadMessage(2, true);
    ASSERT_TRUE(m);
    EXPECT_STREQ(m->record.fromName, "");
    EXPECT_STREQ(m->record.subject, "");
    EXPECT_EQ(TextOf(*m), "2\r");
    EXPECT_STREQ(base_.ReadMessage(3, false)->record.subject, "last");
    EXPECT_EQ(base_.MessageNumber(3), 5u);
    EXPECT_FALSE(base_.ReadMessage(4, false));
    EXPECT_EQ(base_.SetPosition(4), -1);

    // Only the deleted ones in a base: an empty area.
    JamBaseLayout gone;
    gone.messages = {flagged, flagged};
    ASSERT_TRUE(OpenLayout(gone));
    EXPECT_EQ(base_.MessageCount(), 0u);
    EXPECT_EQ(base_.CurrentPosition(), 0u);
}

TEST_F(JamBaseTest, LongNamesAreCutToTheirFields) {
    JamBaseLayout layout;
    layout.messages.push_back(
        JamEchoMessage(std::string(300, 'f'), std::string(131, 't'), std::string(132, 's'), "b\r"));
    ASSERT_TRUE(OpenLayout(layout));
    auto m = base_.ReadMessage(1, false);
    ASSERT_TRUE(m);
    EXPECT_EQ(std::string(m->record.fromName), std::string(131, 'f'));
    EXPECT_EQ(std::string(m->record.toName), std::string(131, 't'));
    EXPECT_EQ(std::string(m->record.subject), std::string(131, 's'));
}

// Numbers asked for are positions, whatever the messages are numbered: the
// position Move goes to and the one ReadMessage reads are the same message.
TEST_F(JamBaseTest, RequestedNumbersArePositions) {
    JamBaseLayout layout;
    for (int i = 1; i <= 3; ++i) {
        layout.messages.push_back(JamEchoMessage("A", "B", "m" + std::to_string(i), "b\r"));
        layout.messages.back().messageNumber = 4 + i;  // base message number stays 1
    }
    ASSERT_TRUE(OpenLayout(layout));
    EXPECT_STREQ(base_.ReadMessage(1, false)->record.subject, "m1");
    EXPECT_STREQ(base_.ReadMessage(3, false)->record.subject, "m3");
    EXPECT_FALSE(base_.ReadMessage(4, false));
    ASSERT_EQ(base_.SetPosition(2), 2);
    EXPECT_STREQ(base_.ReadMessage(0, false)->record.subject, "m2");
    EXPECT_EQ(base_.MessageNumber(2), 6u);
}

TEST_F(JamBaseTest, SetPositionAcceptsOnlyExistingMessages) {
    JamBaseLayout layout;
    for (int i = 0; i < 3; ++i)
        layout.messages.push_back(JamEchoMessage("A", "B", "S", "b\r"));
    ASSERT_TRUE(OpenLayout(layout));
    for (int bad : {0, -1, 4, INT_MIN, INT_MAX}) {
        EXPECT_EQ(base_.SetPosition(bad), -1) << bad;
        EXPECT_EQ(base_.CurrentPosition(), 1u) << bad;
    }
    EXPECT_EQ(base_.SetPosition(3), 3);
    EXPECT_EQ(base_.CurrentPosition(), 3u);
    EXPECT_EQ(base_.ReadMessage(0, false).get() != nullptr, true);
}

// The CRC that finds a user's record, against JAM's own example (the NOT of
// the common CRC-32 of "all"), in any letter case, and against the test's
// own bit-by-bit rendering of the rule.
TEST(JamCrcTest, IsTheCrcOfJam) {
    EXPECT_EQ(JamCrc("All"), 0xC4E78E22u);
    EXPECT_EQ(JamCrc("aLL"), 0xC4E78E22u);
    EXPECT_EQ(JamCrc(""), 0xFFFFFFFFu);
    for (const char* name : {"Fred Sample", "Pavel Kelmo", "\x8F\xA0\xA2\xA5\xAB"})
        EXPECT_EQ(JamCrc(name), fixtures::JamCrc(name)) << name;
}

// The check of the count cache's file: the common CRC-32, for any length
// and alignment, against the bitwise definition.
TEST(JamCrcTest, Crc32IsTheCommonOne) {
    const std::string check = "123456789";
    EXPECT_EQ(Crc32(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xCBF43926u);
    std::vector<uint8_t> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    for (size_t from : {0, 1, 3})
        for (size_t n = 0; from + n <= bytes.size(); n += 7) {
            uint32_t crc = 0xFFFFFFFFu;
            for (size_t i = from; i < from + n; ++i) {
                crc ^= bytes[i];
                for (int k = 0; k < 8; ++k)
                    crc = (crc & 1u) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
            }
            EXPECT_EQ(Crc32(bytes.data() + from, n), ~crc) << from << " " << n;
        }
}

// The reader's user: every last-read record below is made for this name by
// the JAM rules (CRC of "fred sample" as UserCRC and UserID), in the test.
const char* const kUser = "Fred Sample";

std::vector<uint8_t> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<uint8_t> Records(const std::vector<fixtures::JamLastReadLayout>& records) {
    std::vector<uint8_t> out;
    for (const auto& r : records) {
        const auto bytes = fixtures::JamLastReadRecord(r);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

JamBaseLayout FourMessages() {
    JamBaseLayout layout;
    for (int i = 1; i <= 4; ++i)
        layout.messages.push_back(JamEchoMessage("A", "B", "m" + std::to_string(i), "b\r"));
    return layout;
}

struct StartCase {
    const char* name;
    std::optional<std::vector<uint8_t>> jlr;  // nullopt: no file at all
    uint32_t position;
    uint32_t unread;
};

class StartTest : public JamBaseTest, public ::testing::WithParamInterface<StartCase> {};

// Entering starts after the highest message the user read, or on the last
// one when all are read; the unread ones are those after the highest read.
TEST_P(StartTest, StartsAfterTheHighestRead) {
    const StartCase& c = GetParam();
    JamFiles files = fixtures::BuildJamBase(FourMessages());
    files.jlr = c.jlr.value_or(std::vector<uint8_t>{});
    ASSERT_TRUE(fixtures::WriteJamFiles(dir_ / "echo", files));
    if (!c.jlr)
        std::filesystem::remove(dir_ / "echo.jlr");
    const EchoInfo e = JamEcho("ECHO", dir_ / "echo");
    ASSERT_TRUE(base_.Open(&e, kUser));
    EXPECT_EQ(base_.CurrentPosition(), c.position);
    EXPECT_EQ(base_.UnreadCount(), c.unread);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartTest,
    ::testing::Values(StartCase{"NoFile", std::nullopt, 1, 4},
                      StartCase{"EmptyFile", std::vector<uint8_t>{}, 1, 4},
                      StartCase{"OnlyAnotherUser", Records({{"Sysop", 3, 3}}), 1, 4},
                      StartCase{"HighestReadTwo", Records({{kUser, 1, 2}}), 3, 2},
                      StartCase{"LastReadBelowHighest", Records({{kUser, 1, 3}}), 4, 1},
                      StartCase{"AllRead", Records({{kUser, 4, 4}}), 4, 0},
                      StartCase{"HighestBeyondTheBase", Records({{kUser, 9, 0xFFFFFFFFu}}), 4, 0},
                      StartCase{"NameInAnotherCase", Records({{"FRED SAMPLE", 2, 2}}), 3, 2},
                      StartCase{"AfterOtherUsers",
                                Records({{"Sysop", 4, 4}, {"Olga", 1, 1}, {kUser, 1, 1}}), 2, 3},
                      StartCase{"RecordCutShort", edit::Cut(Records({{kUser, 2, 2}}), 15), 1, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// Showing a message writes the user's record, as another reader of the base
// with the same user name would find it: appended after the other users'
// records, then rewritten in place; the highest read never goes down.
TEST_F(JamBaseTest, MarkReadKeepsTheUsersRecord) {
    JamFiles files = fixtures::BuildJamBase(FourMessages());
    files.jlr = Records({{"Sysop", 4, 4}});
    ASSERT_TRUE(fixtures::WriteJamFiles(dir_ / "echo", files));
    const EchoInfo e = JamEcho("ECHO", dir_ / "echo");
    ASSERT_TRUE(base_.Open(&e, kUser));
    const auto jhr = Bytes(dir_ / "echo.jhr");
    const auto jdx = Bytes(dir_ / "echo.jdx");
    EXPECT_EQ(Bytes(dir_ / "echo.jlr"), files.jlr) << "opening writes nothing";

    base_.MarkRead(3);
    EXPECT_EQ(Bytes(dir_ / "echo.jlr"), Records({{"Sysop", 4, 4}, {kUser, 3, 3}}));
    EXPECT_EQ(base_.UnreadCount(), 1u);
    base_.MarkRead(1);
    EXPECT_EQ(Bytes(dir_ / "echo.jlr"), Records({{"Sysop", 4, 4}, {kUser, 1, 3}}));
    EXPECT_EQ(base_.UnreadCount(), 1u) << "going back does not raise it";
    EXPECT_EQ(Bytes(dir_ / "echo.jhr"), jhr);
    EXPECT_EQ(Bytes(dir_ / "echo.jdx"), jdx);

    CJamBase again;
    ASSERT_TRUE(again.Open(&e, kUser));
    EXPECT_EQ(again.CurrentPosition(), 4u);
    EXPECT_EQ(again.UnreadCount(), 1u);

    // Without a last-read file one is made, holding the one record.
    std::filesystem::remove(dir_ / "echo.jlr");
    CJamBase fresh;
    ASSERT_TRUE(fresh.Open(&e, kUser));
    fresh.MarkRead(2);
    EXPECT_EQ(Bytes(dir_ / "echo.jlr"), Records({{kUser, 2, 2}}));
}

// While a tosser holds the base's lock the record waits, and is written with
// the next message shown after the lock is gone.
TEST_F(JamBaseTest, MarkReadWaitsForTheTossersLock) {
    ASSERT_TRUE(OpenLayout(FourMessages()));
    {
        testing::ForeignLock tosser(dir_ / "echo.jhr");
        ASSERT_TRUE(tosser.locked());
        base_.MarkRead(2);
        EXPECT_EQ(std::filesystem::file_size(dir_ / "echo.jlr"), 0u);
        EXPECT_EQ(base_.UnreadCount(), 2u) << "known at once all the same";
    }
    base_.MarkRead(1);
    EXPECT_EQ(Bytes(dir_ / "echo.jlr"), Records({{kUser, 1, 2}}));
}

struct DamagedLastReadCase {
    const char* name;
    std::function<void(const std::string& jlr)> make;
};

class DamagedLastReadTest : public JamBaseTest,
                            public ::testing::WithParamInterface<DamagedLastReadCase> {};

// A last-read file that is damaged never stops reading, and never grows by
// more than the user's one record however many messages are shown.
TEST_P(DamagedLastReadTest, ReadingGoesOn) {
    ASSERT_TRUE(fixtures::WriteJamBase(dir_ / "echo", FourMessages()));
    const std::string jlr = dir_ / "echo.jlr";
    std::filesystem::remove(jlr);
    GetParam().make(jlr);
    const bool regular = std::filesystem::is_regular_file(jlr);
    const uintmax_t before = regular ? std::filesystem::file_size(jlr) : 0;

    const EchoInfo e = JamEcho("ECHO", dir_ / "echo");
    ASSERT_TRUE(base_.Open(&e, kUser));
    EXPECT_EQ(base_.MessageCount(), 4u);
    for (uint32_t n = 1; n <= 4; ++n) {
        ASSERT_EQ(base_.SetPosition(static_cast<int>(n)), static_cast<int>(n));
        ASSERT_TRUE(base_.ReadMessage(0, true));
        base_.MarkRead(n);
    }
    EXPECT_EQ(base_.UnreadCount(), 0u);
    EXPECT_EQ(std::filesystem::is_regular_file(jlr), regular);
    if (regular) {
        const uintmax_t after = std::filesystem::file_size(jlr);
        EXPECT_LE(after, before / 16 * 16 + 16);
        EXPECT_GE(after, before);
    }
    std::error_code ignored;
    std::filesystem::permissions(jlr, std::filesystem::perms::owner_all, ignored);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedLastReadTest,
    ::testing::Values(
        DamagedLastReadCase{"Short",
                            [](const std::string& p) {
                                ASSERT_TRUE(edit::Save(p, std::vector<uint8_t>(10, 0xEE)));
                            }},
        DamagedLastReadCase{"TornBehindOtherUsers",
                            [](const std::string& p) {
                                auto bytes = Records({{"Sysop", 1, 1}});
                                bytes.resize(bytes.size() + 7, 0x55);
                                ASSERT_TRUE(edit::Save(p, bytes));
                            }},
        DamagedLastReadCase{"Huge",
                            [](const std::string& p) {
                                ASSERT_TRUE(edit::Save(p, {}));
                                std::filesystem::resize_file(p, uintmax_t{64} << 20);
                            }},
        DamagedLastReadCase{"Unreadable",
                            [](const std::string& p) { std::filesystem::create_directory(p); }},
        DamagedLastReadCase{"ReadOnly",
                            [](const std::string& p) {
                                ASSERT_TRUE(edit::Save(p, Records({{kUser, 1, 1}})));
                                std::filesystem::permissions(p, std::filesystem::perms::owner_read);
                            }}),
    [](const auto& info) { return std::string(info.param.name); });

// Deleting sets the message's deleted attribute, empties its index record and
// keeps the base header's counters true; no other byte of the base changes.
TEST_F(JamBaseTest, DeleteMarksTheMessageInEveryFile) {
    JamFiles files = fixtures::BuildJamBase(FourMessages());
    files.jlr = Records({{kUser, 1, 1}});
    ASSERT_TRUE(fixtures::WriteJamFiles(dir_ / "echo", files));
    const EchoInfo e = JamEcho("ECHO", dir_ / "echo");
    ASSERT_TRUE(base_.Open(&e, kUser));

    ASSERT_EQ(base_.Delete(2), DeleteResult::Deleted);
    EXPECT_EQ(base_.MessageCount(), 3u);
    EXPECT_EQ(base_.CurrentPosition(), 2u);
    EXPECT_STREQ(base_.ReadMessage(0, false)->record.subject, "m3") << "on the one that followed";

    auto jhr = files.jhr;
    jhr = edit::SetU32(jhr, 8, 1);   // ModCounter
    jhr = edit::SetU32(jhr, 12, 3);  // ActiveMsgs
    jhr = edit::SetU32(jhr, files.headerOffsets[1] + 52, 0x80000000u);
    EXPECT_EQ(Bytes(dir_ / "echo.jhr"), jhr);
    auto jdx = edit::SetU32(files.jdx, 8, 0xFFFFFFFFu);
    jdx = edit::SetU32(jdx, 12, 0xFFFFFFFFu);
    EXPECT_EQ(Bytes(dir_ / "echo.jdx"), jdx);
    EXPECT_EQ(Bytes(dir_ / "echo.jdt"), files.jdt);
    EXPECT_EQ(Bytes(dir_ / "echo.jlr"), files.jlr);

    // The last one: the position moves back onto the new last one.
    ASSERT_EQ(base_.Delete(3), DeleteResult::Deleted);
    EXPECT_EQ(base_.CurrentPosition(), 2u);
    EXPECT_STREQ(base_.ReadMessage(0, false)->record.subject, "m3");
    EXPECT_EQ(base_.Delete(3), DeleteResult::NoMessage);

    CJamBase again;
    ASSERT_TRUE(again.Open(&e, kUser));
    EXPECT_EQ(again.MessageCount(), 2u);
    EXPECT_STREQ(again.ReadMessage(2, false)->record.subject, "m3");

    ASSERT_EQ(again.Delete(1), DeleteResult::Deleted);
    ASSERT_EQ(again.Delete(1), DeleteResult::Deleted);
    EXPECT_EQ(again.MessageCount(), 0u);
    EXPECT_EQ(again.CurrentPosition(), 0u);
    EXPECT_EQ(platform::LoadU32(&Bytes(dir_ / "echo.jhr")[12]), 0u);
}

// Messages a tosser added since the base was opened come in with a delete,
// which reads the header file anew under the lock.
TEST_F(JamBaseTest, DeleteSeesWhatTheTosserAdded) {
    JamBaseLayout layout = FourMessages();
    ASSERT_TRUE(OpenLayout(layout));
    layout.messages.push_back(JamEchoMessage("T", "All", "tossed", "new\r"));
    ASSERT_TRUE(fixtures::WriteJamBase(dir_ / "echo", layout));
    ASSERT_EQ(base_.Delete(4), DeleteResult::Deleted);
    EXPECT_EQ(base_.MessageCount(), 4u);
    EXPECT_STREQ(base_.ReadMessage(0, false)->record.subject, "tossed");
}

// A delete that cannot be done changes nothing, in the files or the list.
TEST_F(JamBaseTest, DeleteThatCannotBeDoneChangesNothing) {
    const JamFiles files = fixtures::BuildJamBase(FourMessages());
    ASSERT_TRUE(OpenFiles(files));
    ASSERT_EQ(base_.SetPosition(2), 2);
    auto unchanged = [&](const char* why) {
        SCOPED_TRACE(why);
        EXPECT_EQ(base_.MessageCount(), 4u);
        EXPECT_EQ(base_.CurrentPosition(), 2u);
        EXPECT_EQ(Bytes(dir_ / "echo.jdx"), files.jdx);
    };
    {
        testing::ForeignLock tosser(dir_ / "echo.jhr");
        ASSERT_TRUE(tosser.locked());
        EXPECT_EQ(base_.Delete(2), DeleteResult::Busy);
        EXPECT_EQ(Bytes(dir_ / "echo.jhr"), files.jhr);
        unchanged("locked");
    }
    // Packed by another program: the message is not where it was.
    ASSERT_TRUE(edit::Save(dir_ / "echo.jhr", edit::Cut(files.jhr, files.headerOffsets[1])));
    EXPECT_EQ(base_.Delete(2), DeleteResult::Changed);
    unchanged("changed");
    std::filesystem::remove(dir_ / "echo.jhr");
    EXPECT_EQ(base_.Delete(2), DeleteResult::Missing);
    unchanged("gone");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "echo.jhr"));
    // A header file that cannot be written (a directory in its place stands
    // for one: permissions do not stop root).
    std::filesystem::create_directory(dir_ / "echo.jhr");
    EXPECT_NE(base_.Delete(2), DeleteResult::Deleted);
    unchanged("unwritable");
}

// The sender's address: the origin address subfield, else the origin line;
// the receiver's only from a destination address subfield.
TEST_F(JamBaseTest, AddressesFromSubfieldsOrTheOriginLine) {
    JamBaseLayout layout;
    JamMessageLayout origin;
    origin.subfields = {{2, "A", {}}};
    origin.text = "Hi\r * Origin: quoted (1:1/1)\r--- x\r * Origin: Home (2:5020/52.3@fidonet)\r";
    layout.messages.push_back(origin);
    JamMessageLayout netmail;
    netmail.subfields = {{0, "2:5020/52", {}}, {1, "2:5020/9999.1", {}}};
    netmail.text = "b\r * Origin: other (3:3/3)\r";
    layout.messages.push_back(netmail);
    JamMessageLayout nothing;
    nothing.subfields = {{0, "not an address", {}}};
    nothing.text = "b\r * Origin: no address here\r";
    layout.messages.push_back(nothing);
    ASSERT_TRUE(OpenLayout(layout));

    struct Want {
        FtnAddress from, to;
    } want[] = {{{2, 5020, 52, 3}, {}}, {{2, 5020, 52, 0}, {2, 5020, 9999, 1}}, {{}, {}}};
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        for (bool withText : {false, true}) {
            auto m = base_.ReadMessage(n, withText);
            ASSERT_TRUE(m);
            const Want& w = want[n - 1];
            EXPECT_EQ(std::memcmp(&m->record.from, &w.from, sizeof w.from), 0)
                << m->record.from.zone << ":" << m->record.from.net << "/" << m->record.from.node
                << "." << m->record.from.point;
            EXPECT_EQ(std::memcmp(&m->record.to, &w.to, sizeof w.to), 0);
        }
    }
}

TEST_F(JamBaseTest, MissingHeaderFileOrEmptyPathRefusesTheBase) {
    EchoInfo e = JamEcho("ECHO", dir_ / "nothing");
    EXPECT_FALSE(base_.Open(&e));
    // Without a path the name would be ".jhr" in the current directory.
    const fixtures::ScopedCurrentDirectory cwd(dir_.path());
    ASSERT_TRUE(fixtures::WriteJamBase("", {}));
    e = JamEcho("ECHO", "");
    CJamBase other;
    EXPECT_FALSE(other.Open(&e));
}

TEST_F(JamBaseTest, MissingTextFileLeavesHeadersAndKludges) {
    JamBaseLayout layout;
    layout.messages.push_back(JamEchoMessage("A", "B", "S", "Body\r", "1:2/3 4"));
    JamFiles files = fixtures::BuildJamBase(layout);
    ASSERT_TRUE(fixtures::WriteJamFiles(dir_ / "echo", files));
    std::filesystem::remove(dir_ / "echo.jdt");
    const EchoInfo e = JamEcho("ECHO", dir_ / "echo");
    ASSERT_TRUE(base_.Open(&e));
    auto m = base_.ReadMessage(1, true);
    ASSERT_TRUE(m);
    EXPECT_STREQ(m->record.fromName, "A");
    EXPECT_EQ(TextOf(*m), "\x01MSGID: 1:2/3 4\r\x01SEEN-BY: 5020/1 2\r\x01PATH: 5020/1\r");
}

// Files match the path without regard to case, and DOS paths resolve through
// their drive, as a tosser on another system may spell them.
TEST_F(JamBaseTest, FindsFilesByDosPathAndAnyCase) {
    std::filesystem::create_directories(dir_ / "Fido/Mail");
    JamBaseLayout layout;
    layout.messages.push_back(JamEchoMessage("A", "B", "S", "b\r"));
    const JamFiles files = fixtures::BuildJamBase(layout);
    ASSERT_TRUE(edit::Save(dir_ / "Fido/Mail/KELMO.JHR", files.jhr));
    ASSERT_TRUE(edit::Save(dir_ / "Fido/Mail/Kelmo.Jdt", files.jdt));
    ASSERT_TRUE(edit::Save(dir_ / "Fido/Mail/kelmo.JLR", {}));
    const fixtures::ScopedEnv drive("KORVINA_DRIVE_D", dir_.path().c_str());
    const EchoInfo e = JamEcho("KELMO", "D:\\fido\\mail\\kelmo");
    ASSERT_TRUE(base_.Open(&e));
    EXPECT_EQ(base_.MessageCount(), 1u);
    EXPECT_EQ(TextOf(*base_.ReadMessage(1, true)), "b\r\x01SEEN-BY: 5020/1 2\r\x01PATH: 5020/1\r");
}

// The header file cut at every length: the messages whose fixed part is
// complete are listed, each with the subfields that fit, and every one reads.
TEST_F(JamBaseTest, HeaderFileCutAtEveryLength) {
    JamBaseLayout layout;
    layout.messages.push_back(JamEchoMessage("Sender One", "All", "First", "one\r", "1:1/1 1"));
    layout.messages.push_back(JamEchoMessage("Sender Two", "All", "Second", "two\r", "1:1/1 2"));
    layout.messages.push_back(JamEchoMessage("Sender Three", "All", "Third", "three\r"));
    const JamFiles whole = fixtures::BuildJamBase(layout);
    for (size_t length = 0; length <= whole.jhr.size(); ++length) {
        SCOPED_TRACE(length);
        JamFiles files = whole;
        files.jhr = edit::Cut(whole.jhr, length);
        CJamBase base;
        ASSERT_TRUE(fixtures::WriteJamFiles(dir_ / "cut", files));
        const EchoInfo e = JamEcho("CUT", dir_ / "cut");
        ASSERT_TRUE(base.Open(&e));
        uint32_t complete = 0;
        for (size_t at : whole.headerOffsets)
            complete += at + 76 <= length;
        ASSERT_EQ(base.MessageCount(), complete);
        for (uint32_t n = 1; n <= complete; ++n) {
            auto m = base.ReadMessage(static_cast<int>(n), true);
            ASSERT_TRUE(m);
            const std::string from = m->record.fromName;
            EXPECT_TRUE(from.empty() || from.rfind("Sender ", 0) == 0) << from;
            EXPECT_NE(m->record.text, nullptr);
        }
    }
}

// A tosser changes the base behind the reader's back: Refresh reads it again
// only then, and the current message stays the same message.
TEST_F(JamBaseTest, RefreshReadsWhatATosserChangedAndKeepsTheMessage) {
    JamBaseLayout layout;
    for (const char* who : {"A", "B", "C"})
        layout.messages.push_back(JamEchoMessage(who, "All", who, std::string(who) + "\r"));
    ASSERT_TRUE(OpenLayout(layout));
    ASSERT_EQ(base_.SetPosition(2), 2);
    EXPECT_FALSE(base_.Refresh());

    auto rewrite = [&](uint32_t modCounter) {
        JamFiles files = fixtures::BuildJamBase(layout);
        files.jhr = edit::SetU32(files.jhr, 8, modCounter);
        return fixtures::WriteJamFiles(dir_ / "echo", files);
    };
    auto current = [&] {
        auto m = base_.ReadMessage(0, true);
        return m ? TextOf(*m).substr(0, 2) : std::string("<none>");
    };

    // Two messages tossed.
    for (const char* who : {"D", "E"})
        layout.messages.push_back(JamEchoMessage(who, "All", who, std::string(who) + "\r"));
    ASSERT_TRUE(rewrite(1));
    EXPECT_TRUE(base_.Refresh());
    EXPECT_EQ(base_.MessageCount(), 5u);
    EXPECT_EQ(base_.UnreadCount(), 5u);
    EXPECT_EQ(base_.CurrentPosition(), 2u);
    EXPECT_EQ(current(), "B\r");
    auto tossed = base_.ReadMessage(5, true);
    ASSERT_TRUE(tossed);
    EXPECT_EQ(TextOf(*tossed).substr(0, 2), "E\r");
    EXPECT_FALSE(base_.Refresh());

    // The message before the current one deleted in place: the file keeps
    // its size, the counter in its header tells.
    layout.messages[0].attribute = 0x80000000u;
    ASSERT_TRUE(rewrite(2));
    EXPECT_TRUE(base_.Refresh());
    EXPECT_EQ(base_.MessageCount(), 4u);
    EXPECT_EQ(base_.CurrentPosition(), 1u);
    EXPECT_EQ(current(), "B\r");

    // The current message itself deleted: the one after it is current.
    layout.messages[1].attribute = 0x80000000u;
    ASSERT_TRUE(rewrite(3));
    EXPECT_TRUE(base_.Refresh());
    EXPECT_EQ(base_.MessageCount(), 3u);
    EXPECT_EQ(base_.CurrentPosition(), 1u);
    EXPECT_EQ(current(), "C\r");

    // The header file gone: what was read stays.
    std::filesystem::remove(dir_ / "echo.jhr");
    EXPECT_FALSE(base_.Refresh());
    EXPECT_EQ(base_.MessageCount(), 3u);
}

// Entering keeps where each header lies, not the header file, and reads a
// message's header when it is asked for. A tosser that packs the base in
// place, under the reader, leaves other bytes there: the reader notices,
// reads the file again and gives the message asked for, never what now lies
// where it was. One that writes new files and renames them over the old ones
// leaves the reader on the files it listed until Refresh.
TEST_F(JamBaseTest, MessagesAreReadAsTheyAreAfterATosserPackedTheBase) {
    JamBaseLayout layout;
    for (const char* who : {"Alpha", "Bravo", "Charlie", "Delta"})
        layout.messages.push_back(JamEchoMessage(who, "All", who, std::string(who) + "\r",
                                                 "2:5020/1 " + std::string(who)));
    ASSERT_TRUE(OpenLayout(layout));
    ASSERT_EQ(base_.SetPosition(3), 3);
    auto from = [](const std::unique_ptr<Message>& m) {
        return m ? std::string(m->record.fromName) : std::string("<none>");
    };

    // Packed in place: Alpha and Bravo gone, Charlie and Delta moved up,
    // their numbers kept.
    JamBaseLayout packed;
    packed.baseMessageNumber = 3;
    packed.messages = {layout.messages[2], layout.messages[3]};
    ASSERT_TRUE(fixtures::WriteJamFiles(dir_ / "echo", fixtures::BuildJamBase(packed)));
    auto charlie = base_.ReadMessage(0, true);
    EXPECT_EQ(from(charlie), "Charlie");
    ASSERT_TRUE(charlie);
    EXPECT_EQ(TextOf(*charlie).rfind("Charlie\r", 0), 0u);
    EXPECT_EQ(base_.MessageCount(), 2u);
    EXPECT_EQ(base_.CurrentPosition(), 1u);
    MessageInfo info;
    ASSERT_TRUE(base_.ReadInfo(2, info));
    EXPECT_EQ(info.number, 4);
    EXPECT_STREQ(info.msgid, "2:5020/1 Delta");

    // Written anew and renamed over: the files listed stay readable as they
    // were, and Refresh reads the new ones.
    JamBaseLayout other;
    other.messages.push_back(JamEchoMessage("Echo", "All", "Echo", "Echo\r"));
    ASSERT_TRUE(fixtures::WriteJamFiles(dir_ / "new", fixtures::BuildJamBase(other)));
    for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"})
        std::filesystem::rename(dir_ / (std::string("new") + ext),
                                dir_ / (std::string("echo") + ext));
    auto delta = base_.ReadMessage(2, true);
    EXPECT_EQ(from(delta), "Delta");
    ASSERT_TRUE(delta);
    EXPECT_EQ(TextOf(*delta).rfind("Delta\r", 0), 0u);
    EXPECT_TRUE(base_.Refresh());
    EXPECT_EQ(base_.MessageCount(), 1u);
    EXPECT_EQ(from(base_.ReadMessage(1, false)), "Echo");
}

long PeakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Headers followed by zero bytes, written or sparse: the first header
// without the signature ends the list, whatever lies behind it, and a file
// far bigger than what was written costs no memory for its apparent size.
TEST_F(JamBaseTest, AHeaderWithoutTheSignatureEndsTheList) {
    JamBaseLayout layout;
    layout.messages.push_back(JamEchoMessage("Sender One", "All", "First", "one\r"));
    layout.messages.push_back(JamEchoMessage("Sender Two", "All", "Second", "two\r"));
    layout.messages.push_back(JamEchoMessage("Sender Three", "All", "Third", "three\r"));
    const JamFiles whole = fixtures::BuildJamBase(layout);

    // Zero bytes between the second header and the third: the third is
    // behind the damage and is not listed.
    {
        JamFiles files = whole;
        const size_t third = whole.headerOffsets[2];
        std::vector<uint8_t> zeros(4096, 0);
        files.jhr.insert(files.jhr.begin() + static_cast<std::ptrdiff_t>(third), zeros.begin(),
                         zeros.end());
        ASSERT_TRUE(OpenFiles(files));
        EXPECT_EQ(base_.MessageCount(), 2u);
        auto second = base_.ReadMessage(2, true);
        ASSERT_TRUE(second);
        EXPECT_STREQ(second->record.fromName, "Sender Two");
    }

    // Extended to 2 GB without writing: three messages, and the memory used
    // does not grow with the file's size.
    ASSERT_TRUE(fixtures::WriteJamFiles(dir_ / "sparse", whole));
    const std::string jhr = dir_ / "sparse.jhr";
    ASSERT_EQ(truncate(jhr.c_str(), off_t{2} << 30), 0);
    const long before = PeakResidentKilobytes();
    CJamBase base;
    const EchoInfo e = JamEcho("SPARSE", dir_ / "sparse");
    ASSERT_TRUE(base.Open(&e));
    EXPECT_EQ(base.MessageCount(), 3u);
    auto third = base.ReadMessage(3, true);
    ASSERT_TRUE(third);
    EXPECT_STREQ(third->record.fromName, "Sender Three");
    EXPECT_EQ(TextOf(*third).rfind("three\r", 0), 0u);
    EXPECT_EQ(base.Delete(1), DeleteResult::Deleted);
    EXPECT_EQ(base.MessageCount(), 2u);
    EXPECT_LT(PeakResidentKilobytes() - before, 64 * 1024);
}

struct DamageCase {
    const char* name;
    // Changes the built files of two messages.
    std::function<void(JamFiles&)> damage;
    uint32_t count;
    // Sender and text of message 1.
    std::string from;
    std::string text;
};

class DamageTest : public JamBaseTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamageTest, ReadsWhatTheFilesHold) {
    const DamageCase& c = GetParam();
    JamBaseLayout layout;
    JamMessageLayout m;
    m.subfields = {{2, "Alice", {}}, {6, "Subject", {}}, {4, "1:2/3 4", {}}};
    m.text = "Hello\r";
    layout.messages.push_back(m);
    layout.messages.push_back(JamEchoMessage("Bob", "All", "Two", "Second\r"));
    JamFiles files = fixtures::BuildJamBase(layout);
    c.damage(files);
    ASSERT_TRUE(OpenFiles(files));
    EXPECT_EQ(base_.MessageCount(), c.count);
    auto got = base_.ReadMessage(1, true);
    ASSERT_TRUE(got);
    EXPECT_STREQ(got->record.fromName, c.from.c_str());
    EXPECT_EQ(TextOf(*got), c.text);
}

const size_t kFirst = fixtures::kJamFixedHeaderSize;
const size_t kSub = kFirst + fixtures::kJamMessageHeaderSize;  // first subfield head

INSTANTIATE_TEST_SUITE_P(
    Cases, DamageTest,
    ::testing::Values(
        DamageCase{"SubfieldDataLengthPastTheEnd",
                   [](JamFiles& f) { f.jhr = edit::SetU32(f.jhr, kSub + 4, 100000); }, 1, "",
                   "Hello\r"},
        DamageCase{"SubfieldDataLengthAllOnes",
                   [](JamFiles& f) { f.jhr = edit::SetU32(f.jhr, kSub + 4, 0xFFFFFFFFu); }, 1, "",
                   "Hello\r"},
        DamageCase{"SecondSubfieldPastTheEnd",
                   [](JamFiles& f) { f.jhr = edit::SetU32(f.jhr, kSub + 8 + 5 + 4, 0xFFFFFFF0u); },
                   1, "Alice", "Hello\r"},
        DamageCase{"SubfieldLengthAllOnes",
                   [](JamFiles& f) { f.jhr = edit::SetU32(f.jhr, kFirst + 8, 0xFFFFFFFFu); }, 1,
                   "Alice", "Hello\r\x01MSGID: 1:2/3 4\r"},
        DamageCase{"TextOffsetPastTheTextFile",
                   [](JamFiles& f) { f.jhr = edit::SetU32(f.jhr, kFirst + 60, 1000); }, 2, "Alice",
                   "\x01MSGID: 1:2/3 4\r"},
        DamageCase{"TextLengthPastTheTextFile",
                   [](JamFiles& f) { f.jhr = edit::SetU32(f.jhr, kFirst + 64, 0xFFFFFFFFu); }, 2,
                   "Alice", "Hello\rSecond\r\x01MSGID: 1:2/3 4\r"},
        DamageCase{"TextOffsetPlusLengthOverflows32Bits",
                   [](JamFiles& f) {
                       f.jhr = edit::SetU32(f.jhr, kFirst + 60, 0xFFFFFFF0u);
                       f.jhr = edit::SetU32(f.jhr, kFirst + 64, 0x20);
                   },
                   2, "Alice", "\x01MSGID: 1:2/3 4\r"},
        DamageCase{"TextFileCutInsideTheBody", [](JamFiles& f) { f.jdt = edit::Cut(f.jdt, 3); }, 2,
                   "Alice", "Hel\x01MSGID: 1:2/3 4\r"},
        DamageCase{"TornTailAfterFirstMessage",
                   [](JamFiles& f) { f.jhr = edit::Cut(f.jhr, f.headerOffsets[1] + 75); }, 1,
                   "Alice", "Hello\r\x01MSGID: 1:2/3 4\r"},
        DamageCase{"GarbageStretchedBehind",
                   [](JamFiles& f) { f.jhr = edit::Stretch(f.jhr, 75, 0xFF); }, 2, "Alice",
                   "Hello\r\x01MSGID: 1:2/3 4\r"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvina::jam
