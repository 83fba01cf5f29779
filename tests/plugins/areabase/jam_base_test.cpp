// CJamBase on bases built by the fixture writer: what a message reads as,
// how the current position starts and moves, and what damaged files yield.

#include "plugins/areabase/jam_base.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "platform/dospath.h"
#include "platform/strings.h"
#include "tests/support/jam_writer.h"
#include "tests/support/scoped.h"
#include "tests/support/scratch_dir.h"

namespace korvina::jam {
namespace {

using fixtures::JamBaseSpec;
using fixtures::JamEchoMessage;
using fixtures::JamFiles;
using fixtures::JamMessageSpec;
namespace edit = fixtures::edit;

EchoInfo Echo(const std::string& name, const std::string& path) {
    EchoInfo e;
    std::memset(&e, 0, sizeof e);
    platform::CopyToField(e.name, sizeof e.name, name);
    platform::CopyToField(e.path, sizeof e.path, path);
    return e;
}

std::string TextOf(const Message& m) {
    return m.record.text ? std::string(m.record.text) : "<null>";
}

class JamBaseTest : public ::testing::Test {
  protected:
    // Writes the spec as base "echo" and opens it.
    bool OpenSpec(const JamBaseSpec& spec) { return OpenFiles(fixtures::BuildJamBase(spec)); }
    bool OpenFiles(const JamFiles& files) {
        if (!fixtures::WriteJamFiles(dir_ / "echo", files))
            return false;
        const EchoInfo e = Echo("ECHO", dir_ / "echo");
        return base_.Open(&e);
    }

    fixtures::ScratchDir dir_;
    CJamBase base_;
};

TEST_F(JamBaseTest, ReadsNamesSubjectAndBodyWithKludgesBehindIt) {
    JamBaseSpec spec;
    spec.messages.push_back(
        JamEchoMessage("Ivan Petrov", "All", "Hello there",
                       "Hi all\rSecond line\r--- \r * Origin: here (2:5020/1.1)\r",
                       "2:5020/1.1 1a2b3c4d", {"CHRS: CP866 2", "TZUTC: 0300"}));
    spec.messages.push_back(JamEchoMessage("Olga", "Ivan Petrov", "Re: Hello there", "Fine.\r"));
    ASSERT_TRUE(OpenSpec(spec));

    EXPECT_EQ(base_.MessageCount(), 2u);
    EXPECT_EQ(base_.CurrentPosition(), 1u);
    auto m = base_.ReadMessage(1, true);
    ASSERT_TRUE(m);
    EXPECT_STREQ(m->record.fromName, "Ivan Petrov");
    EXPECT_STREQ(m->record.toName, "All");
    EXPECT_STREQ(m->record.subject, "Hello there");
    // Named kludges first in their fixed order, then every 2000 in file order.
    EXPECT_EQ(TextOf(*m),
              "Hi all\rSecond line\r--- \r * Origin: here (2:5020/1.1)\r"
              "\x01MSGID: 2:5020/1.1 1a2b3c4d\r\x01PATH: 5020/1\r\x01SEEN-BY: 5020/1 2\r"
              "\x01"
              "CHRS: CP866 2\r\x01TZUTC: 0300\r");
    const FtnAddress zero{};
    EXPECT_EQ(std::memcmp(&m->record.from, &zero, sizeof zero), 0);
    EXPECT_EQ(std::memcmp(&m->record.to, &zero, sizeof zero), 0);

    auto second = base_.ReadMessage(2, true);
    ASSERT_TRUE(second);
    EXPECT_STREQ(second->record.subject, "Re: Hello there");
    EXPECT_EQ(TextOf(*second), "Fine.\r\x01PATH: 5020/1\r\x01SEEN-BY: 5020/1 2\r");
    EXPECT_EQ(base_.CurrentPosition(), 1u) << "reading does not move";
}

TEST_F(JamBaseTest, WithoutTextTheRecordHasNoTextPointer) {
    JamBaseSpec spec;
    spec.messages.push_back(JamEchoMessage("A", "B", "S", "Body\r"));
    ASSERT_TRUE(OpenSpec(spec));
    // Take the text file away: asking for no text must not need it.
    std::filesystem::remove(dir_ / "echo.jdt");
    auto m = base_.ReadMessage(1, false);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->record.text, nullptr);
    EXPECT_STREQ(m->record.subject, "S");
}

struct KludgeCase {
    const char* name;
    std::vector<fixtures::JamSubfieldSpec> subfields;
    std::string body;
    bool emptyAsNul;
    std::string expected;
};

class KludgeTest : public JamBaseTest, public ::testing::WithParamInterface<KludgeCase> {};

TEST_P(KludgeTest, BuildsTheText) {
    const KludgeCase& c = GetParam();
    JamBaseSpec spec;
    JamMessageSpec m;
    m.subfields = c.subfields;
    m.text = c.body;
    m.emptyAsNul = c.emptyAsNul;
    spec.messages.push_back(m);
    ASSERT_TRUE(OpenSpec(spec));
    auto got = base_.ReadMessage(1, true);
    ASSERT_TRUE(got);
    EXPECT_EQ(TextOf(*got), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KludgeTest,
    ::testing::Values(
        KludgeCase{
            "AllNamedInFixedOrder",
            {{2001, "1/1", {}}, {2002, "1/2", {}}, {7, "pid", {}}, {5, "reply", {}}, {4, "id", {}}},
            "b\r",
            true,
            "b\r\x01MSGID: id\r\x01REPLYID: reply\r\x01PID: pid\r\x01PATH: 1/2\r"
            "\x01SEEN-BY: 1/1\r"},
        KludgeCase{"OnlyTheFirstSeenBy",
                   {{2001, "1/1 2", {}}, {2001, "3/4", {}}},
                   "b\r",
                   true,
                   "b\r\x01SEEN-BY: 1/1 2\r"},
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

TEST_F(JamBaseTest, EmptyBaseHasNoMessagesAndPositionOne) {
    ASSERT_TRUE(OpenSpec({}));
    EXPECT_EQ(base_.MessageCount(), 0u);
    EXPECT_EQ(base_.CurrentPosition(), 1u);
    for (int n : {-1, 0, 1, 2})
        EXPECT_FALSE(base_.ReadMessage(n, true)) << n;
    EXPECT_EQ(base_.SetPosition(1), -1);
}

TEST_F(JamBaseTest, EveryHeaderIsAMessageDeletedOrWithoutSubfields) {
    JamBaseSpec spec;
    spec.messages.push_back(JamEchoMessage("A", "B", "first", "1\r"));
    JamMessageSpec bare;  // subfield length 0
    bare.text = "2\r";
    spec.messages.push_back(bare);
    auto deleted = JamEchoMessage("C", "D", "deleted", "3\r");
    deleted.attribute = 0x80000000u;
    spec.messages.push_back(deleted);
    ASSERT_TRUE(OpenSpec(spec));

    ASSERT_EQ(base_.MessageCount(), 3u);
    auto m = base_.ReadMessage(2, true);
    ASSERT_TRUE(m);
    EXPECT_STREQ(m->record.fromName, "");
    EXPECT_STREQ(m->record.toName, "");
    EXPECT_STREQ(m->record.subject, "");
    EXPECT_EQ(TextOf(*m), "2\r");
    auto d = base_.ReadMessage(3, true);
    ASSERT_TRUE(d);
    EXPECT_STREQ(d->record.subject, "deleted");
}

TEST_F(JamBaseTest, LongNamesAreCutToTheirFields) {
    JamBaseSpec spec;
    spec.messages.push_back(
        JamEchoMessage(std::string(300, 'f'), std::string(131, 't'), std::string(132, 's'), "b\r"));
    ASSERT_TRUE(OpenSpec(spec));
    auto m = base_.ReadMessage(1, false);
    ASSERT_TRUE(m);
    EXPECT_EQ(std::string(m->record.fromName), std::string(131, 'f'));
    EXPECT_EQ(std::string(m->record.toName), std::string(131, 't'));
    EXPECT_EQ(std::string(m->record.subject), std::string(131, 's'));
}

TEST_F(JamBaseTest, RequestedNumbersAreShiftedByTheFirstMessageNumber) {
    JamBaseSpec spec;
    for (int i = 1; i <= 6; ++i) {
        spec.messages.push_back(JamEchoMessage("A", "B", "m" + std::to_string(i), "b\r"));
    }
    spec.messages[0].messageNumber = 5;  // base message number stays 1
    ASSERT_TRUE(OpenSpec(spec));
    auto m = base_.ReadMessage(1, false);
    ASSERT_TRUE(m);
    EXPECT_STREQ(m->record.subject, "m5");
    EXPECT_STREQ(base_.ReadMessage(2, false)->record.subject, "m6");
    EXPECT_FALSE(base_.ReadMessage(3, false));
    // The current message is found by position, not by number.
    EXPECT_STREQ(base_.ReadMessage(0, false)->record.subject, "m1");
}

TEST_F(JamBaseTest, SetPositionAcceptsOnlyExistingMessages) {
    JamBaseSpec spec;
    for (int i = 0; i < 3; ++i)
        spec.messages.push_back(JamEchoMessage("A", "B", "S", "b\r"));
    ASSERT_TRUE(OpenSpec(spec));
    for (int bad : {0, -1, 4, INT_MIN, INT_MAX}) {
        EXPECT_EQ(base_.SetPosition(bad), -1) << bad;
        EXPECT_EQ(base_.CurrentPosition(), 1u) << bad;
    }
    EXPECT_EQ(base_.SetPosition(3), 3);
    EXPECT_EQ(base_.CurrentPosition(), 3u);
    EXPECT_EQ(base_.ReadMessage(0, false).get() != nullptr, true);
}

struct LastReadCase {
    const char* name;
    std::vector<uint8_t> jlr;  // empty with missing = no file at all
    bool missing;
    uint32_t expected;
};

class LastReadTest : public JamBaseTest, public ::testing::WithParamInterface<LastReadCase> {};

std::vector<uint8_t> Record(uint32_t lastRead) {
    std::vector<uint8_t> r(16, 0);
    return edit::SetU32(r, 8, lastRead);
}

TEST_P(LastReadTest, SetsTheStartingPosition) {
    const LastReadCase& c = GetParam();
    JamBaseSpec spec;
    for (int i = 0; i < 4; ++i)
        spec.messages.push_back(JamEchoMessage("A", "B", "S", "b\r"));
    JamFiles files = fixtures::BuildJamBase(spec);
    files.jlr = c.jlr;
    ASSERT_TRUE(fixtures::WriteJamFiles(dir_ / "echo", files));
    if (c.missing)
        std::filesystem::remove(dir_ / "echo.jlr");
    const EchoInfo e = Echo("ECHO", dir_ / "echo");
    ASSERT_TRUE(base_.Open(&e));
    EXPECT_EQ(base_.CurrentPosition(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LastReadTest,
    ::testing::Values(LastReadCase{"Missing", {}, true, 1}, LastReadCase{"Empty", {}, false, 1},
                      LastReadCase{"ShorterThanARecord", edit::Cut(Record(2), 15), false, 1},
                      LastReadCase{"Zero", Record(0), false, 1},
                      LastReadCase{"BelowCount", Record(3), false, 3},
                      LastReadCase{"EqualToCount", Record(4), false, 1},
                      LastReadCase{"AboveCount", Record(5), false, 1},
                      LastReadCase{"Huge", Record(0xFFFFFFFFu), false, 1},
                      LastReadCase{"OnlyFirstRecordCounts",
                                   [] {
                                       auto r = Record(2);
                                       auto more = Record(3);
                                       r.insert(r.end(), more.begin(), more.end());
                                       return r;
                                   }(),
                                   false, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JamBaseTest, MissingHeaderFileOrEmptyPathRefusesTheBase) {
    EchoInfo e = Echo("ECHO", dir_ / "nothing");
    EXPECT_FALSE(base_.Open(&e));
    // Without a path the name would be ".jhr" in the current directory.
    const fixtures::ScopedCurrentDirectory cwd(dir_.path());
    ASSERT_TRUE(fixtures::WriteJamBase("", {}));
    e = Echo("ECHO", "");
    CJamBase other;
    EXPECT_FALSE(other.Open(&e));
}

TEST_F(JamBaseTest, MissingTextFileLeavesHeadersAndKludges) {
    JamBaseSpec spec;
    spec.messages.push_back(JamEchoMessage("A", "B", "S", "Body\r", "1:2/3 4"));
    JamFiles files = fixtures::BuildJamBase(spec);
    ASSERT_TRUE(fixtures::WriteJamFiles(dir_ / "echo", files));
    std::filesystem::remove(dir_ / "echo.jdt");
    const EchoInfo e = Echo("ECHO", dir_ / "echo");
    ASSERT_TRUE(base_.Open(&e));
    auto m = base_.ReadMessage(1, true);
    ASSERT_TRUE(m);
    EXPECT_STREQ(m->record.fromName, "A");
    EXPECT_EQ(TextOf(*m), "\x01MSGID: 1:2/3 4\r\x01PATH: 5020/1\r\x01SEEN-BY: 5020/1 2\r");
}

// Files match the path without regard to case, and DOS paths resolve through
// their drive, as a tosser on another system may spell them.
TEST_F(JamBaseTest, FindsFilesByDosPathAndAnyCase) {
    std::filesystem::create_directories(dir_ / "Fido/Mail");
    JamBaseSpec spec;
    spec.messages.push_back(JamEchoMessage("A", "B", "S", "b\r"));
    const JamFiles files = fixtures::BuildJamBase(spec);
    ASSERT_TRUE(edit::Save(dir_ / "Fido/Mail/KELMO.JHR", files.jhr));
    ASSERT_TRUE(edit::Save(dir_ / "Fido/Mail/Kelmo.Jdt", files.jdt));
    ASSERT_TRUE(edit::Save(dir_ / "Fido/Mail/kelmo.JLR", Record(0)));
    const fixtures::ScopedEnv drive("KORVINA_DRIVE_D", dir_.path().c_str());
    const EchoInfo e = Echo("KELMO", "D:\\fido\\mail\\kelmo");
    ASSERT_TRUE(base_.Open(&e));
    EXPECT_EQ(base_.MessageCount(), 1u);
    EXPECT_EQ(TextOf(*base_.ReadMessage(1, true)), "b\r\x01PATH: 5020/1\r\x01SEEN-BY: 5020/1 2\r");
}

// The header file cut at every length: the messages whose fixed part is
// complete are listed, each with the subfields that fit, and every one reads.
TEST_F(JamBaseTest, HeaderFileCutAtEveryLength) {
    JamBaseSpec spec;
    spec.messages.push_back(JamEchoMessage("Sender One", "All", "First", "one\r", "1:1/1 1"));
    spec.messages.push_back(JamEchoMessage("Sender Two", "All", "Second", "two\r", "1:1/1 2"));
    spec.messages.push_back(JamEchoMessage("Sender Three", "All", "Third", "three\r"));
    const JamFiles whole = fixtures::BuildJamBase(spec);
    for (size_t length = 0; length <= whole.jhr.size(); ++length) {
        SCOPED_TRACE(length);
        JamFiles files = whole;
        files.jhr = edit::Cut(whole.jhr, length);
        CJamBase base;
        ASSERT_TRUE(fixtures::WriteJamFiles(dir_ / "cut", files));
        const EchoInfo e = Echo("CUT", dir_ / "cut");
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
    JamBaseSpec spec;
    JamMessageSpec m;
    m.subfields = {{2, "Alice", {}}, {6, "Subject", {}}, {4, "1:2/3 4", {}}};
    m.text = "Hello\r";
    spec.messages.push_back(m);
    spec.messages.push_back(JamEchoMessage("Bob", "All", "Two", "Second\r"));
    JamFiles files = fixtures::BuildJamBase(spec);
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
