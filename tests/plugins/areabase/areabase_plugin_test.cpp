// The areabase plug-in through its exports, loaded as the host loads it.

#include <gtest/gtest.h>

#include <sys/time.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "korvina/plugin.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/library.h"
#include "platform/messagebox.h"
#include "platform/strings.h"
#include "tests/plugins/areabase/foreign_lock.h"
#include "tests/support/jam_writer.h"
#include "tests/support/scoped.h"
#include "tests/support/scratch_dir.h"

namespace {

using korvina::fixtures::JamBaseLayout;
using korvina::fixtures::JamEchoMessage;
namespace platform = korvina::platform;

EchoInfo Echo(const std::string& name, const std::string& path) {
    EchoInfo e;
    std::memset(&e, 0xAB, sizeof e);  // the host leaves the rest undefined
    platform::CopyToField(e.name, sizeof e.name, name);
    platform::CopyToField(e.path, sizeof e.path, path);
    return e;
}

// The user the host names: the fixture writes last-read records for "Sysop".
const char* KORVINA_CALL UserName() {
    return "Sysop";
}

JamBaseLayout Base(const std::string& tag, int count, std::optional<uint32_t> lastRead = {}) {
    JamBaseLayout layout;
    for (int i = 1; i <= count; ++i) {
        layout.messages.push_back(JamEchoMessage("From " + tag, "All",
                                                 tag + " " + std::to_string(i),
                                                 "Body " + std::to_string(i) + "\r"));
    }
    layout.lastRead = lastRead;
    return layout;
}

class AreabasePlugin : public ::testing::Test {
  protected:
    void SetUp() override {
        lib_ = platform::SharedLibrary::Load(AREABASE_DLL);
        ASSERT_TRUE(lib_.IsLoaded()) << lib_.Error();
#define KORVINA_RESOLVE(name) name = reinterpret_cast<name##Proc>(lib_.Symbol(#name));
        KORVINA_FOR_EACH_EXPORT(KORVINA_RESOLVE)
#undef KORVINA_RESOLVE
        platform::SetClockForTesting([this] { return timespec{now_, 0}; });
        HostServices services{};
        services.HostGetUserName = &UserName;
        ASSERT_EQ(Init(&services), 1);
    }
    void TearDown() override {
        if (Done)
            Done();
        platform::SetClockForTesting({});
    }

    // Writes base `tag` and selects it, one second after the last selection.
    int Select(const std::string& tag) {
        ++now_;
        const EchoInfo e = Echo(tag, dir_ / tag);
        return MsgBaseSetCurrentEcho(&e);
    }
    void Write(const std::string& tag, int count, std::optional<uint32_t> lastRead = {}) {
        ASSERT_TRUE(korvina::fixtures::WriteJamBase(dir_ / tag, Base(tag, count, lastRead)));
    }

    korvina::fixtures::ScratchDir dir_;
    platform::SharedLibrary lib_;
    time_t now_ = 1000;
#define KORVINA_DECLARE(name) name##Proc name = nullptr;
    KORVINA_FOR_EACH_EXPORT(KORVINA_DECLARE)
#undef KORVINA_DECLARE
};

TEST_F(AreabasePlugin, ExportsExactlyTheMessageBaseEntryPoints) {
    const std::set<std::string> expected = {"GetDescription",
                                            "Init",
                                            "Done",
                                            "OnIdle",
                                            "MsgBaseSetCurrentEcho",
                                            "MsgBaseGetTotalMessageNumber",
                                            "MsgBaseGetCurrentMessageNumber",
                                            "MsgBaseGetMessage",
                                            "MsgBaseMove",
                                            "MsgBaseDeleteMessage",
                                            "MsgBaseSaveMessage"};
    std::set<std::string> found;
#define KORVINA_PROBE(name) \
    if (lib_.Symbol(#name)) \
        found.insert(#name);
    KORVINA_FOR_EACH_EXPORT(KORVINA_PROBE)
#undef KORVINA_PROBE
    EXPECT_EQ(found, expected);

    int kind = 0;
    EXPECT_STREQ(GetDescription(&kind), "Jam base message reader.");
    EXPECT_EQ(kind, MessageBase);
}

TEST_F(AreabasePlugin, WithoutACurrentAreaEverythingRefuses) {
    EXPECT_EQ(MsgBaseSetCurrentEcho(nullptr), 0);
    EXPECT_EQ(MsgBaseGetTotalMessageNumber(), -1);
    EXPECT_EQ(MsgBaseGetCurrentMessageNumber(), -1);
    EXPECT_EQ(MsgBaseGetMessage(0, 1), nullptr);
    EXPECT_EQ(MsgBaseMove(1, 0), -1);
    // The untouched current area has an empty name, so an empty name "is"
    // current already: accepted, with still no base behind it.
    const EchoInfo empty = Echo("", dir_ / "none");
    EXPECT_EQ(MsgBaseSetCurrentEcho(&empty), 1);
    EXPECT_EQ(MsgBaseGetTotalMessageNumber(), -1);
}

TEST_F(AreabasePlugin, RefusesWhatIsNotAJamBaseAndKeepsTheCurrentArea) {
    Write("A", 3);
    ASSERT_EQ(Select("A"), 1);
    std::filesystem::create_directories(dir_ / "netmail");
    const EchoInfo netmail = Echo("NETMAIL", dir_ / "netmail");
    EXPECT_EQ(MsgBaseSetCurrentEcho(&netmail), 0);
    EXPECT_EQ(Select("MISSING"), 0);
    EXPECT_EQ(MsgBaseGetTotalMessageNumber(), 3);
    EXPECT_STREQ(MsgBaseGetMessage(0, 0)->subject, "A 1");
}

TEST_F(AreabasePlugin, MovesWithinTheAreaWithoutWrapping) {
    Write("A", 3, 2);
    ASSERT_EQ(Select("A"), 1);
    EXPECT_EQ(MsgBaseGetCurrentMessageNumber(), 3) << "the first one after the highest read";
    struct Step {
        int number, how, result, position;
    } steps[] = {
        {0, 1, -1, 3}, {0, 2, 2, 2},   {0, 2, 1, 1}, {0, 2, -1, 1}, {0, 0, -1, 1},
        {4, 0, -1, 1}, {-1, 0, -1, 1}, {3, 0, 3, 3}, {2, 7, 2, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.number << "," << s.how);
        EXPECT_EQ(MsgBaseMove(s.number, s.how), s.result);
        EXPECT_EQ(MsgBaseGetCurrentMessageNumber(), s.position);
    }
    // The current message follows the position.
    MessageRecord* m = MsgBaseGetMessage(0, 1);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->subject, "A 2");
    EXPECT_STREQ(m->text, "Body 2\r\x01SEEN-BY: 5020/1 2\r\x01PATH: 5020/1\r");
    EXPECT_EQ(MsgBaseGetMessage(4, 1), nullptr);
}

TEST_F(AreabasePlugin, EachGetMessageIsANewRecordWithEqualContents) {
    Write("A", 1);
    ASSERT_EQ(Select("A"), 1);
    MessageRecord* first = MsgBaseGetMessage(1, 1);
    ASSERT_NE(first, nullptr);
    const MessageRecord copy = *first;
    const std::string text = first->text;
    MessageRecord* second = MsgBaseGetMessage(1, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_NE(second->text, copy.text);
    EXPECT_EQ(std::memcmp(second, &copy, offsetof(MessageRecord, text)), 0);
    EXPECT_EQ(std::string(second->text), text);
    // The record before the newest stays whole: a panel told of a fetched
    // message may fetch again before the host hands that message to the
    // next panel.
    EXPECT_EQ(std::memcmp(first, &copy, sizeof copy), 0);
    EXPECT_EQ(std::string(first->text), text);
    EXPECT_EQ(MsgBaseGetMessage(1, 0)->text, nullptr);
}

// Selecting the current area again, or the idle tick, reads what a tosser
// added; the message read stays current.
TEST_F(AreabasePlugin, TheCurrentAreaFollowsTheTosser) {
    Write("A", 2);
    ASSERT_EQ(Select("A"), 1);
    ASSERT_EQ(MsgBaseMove(2, 0), 2);
    Write("A", 5);
    EXPECT_EQ(Select("a"), 1) << "names compare without regard to case";
    EXPECT_EQ(MsgBaseGetTotalMessageNumber(), 5);
    EXPECT_EQ(MsgBaseGetCurrentMessageNumber(), 2);
    Write("A", 7);
    EXPECT_EQ(MsgBaseGetTotalMessageNumber(), 5) << "counted again only on a look";
    OnIdle(0);
    EXPECT_EQ(MsgBaseGetTotalMessageNumber(), 7);
    EXPECT_EQ(MsgBaseGetCurrentMessageNumber(), 2);
    EXPECT_EQ(MsgBaseMove(0, KORVINA_MOVE_NEXT), 3);
}

TEST_F(AreabasePlugin, CachedAreasKeepTheirPositionAndTheirMessages) {
    Write("A", 3);
    Write("B", 4);
    ASSERT_EQ(Select("A"), 1);
    ASSERT_EQ(MsgBaseMove(3, 0), 3);
    ASSERT_EQ(Select("B"), 1);
    EXPECT_EQ(MsgBaseGetTotalMessageNumber(), 4);
    EXPECT_EQ(MsgBaseGetCurrentMessageNumber(), 1);
    // Tossed into while B was current: read again, at the same message
    // rather than after the highest one read.
    Write("A", 9, 1);
    ASSERT_EQ(Select("A"), 1);
    EXPECT_EQ(MsgBaseGetTotalMessageNumber(), 9);
    EXPECT_EQ(MsgBaseGetCurrentMessageNumber(), 3);
}

// Five bases stay open; a sixth evicts the one used longest ago, which is
// then read afresh, last-read position included, when selected again.
TEST_F(AreabasePlugin, SixthAreaEvictsTheLeastRecentlyUsed) {
    for (const char* tag : {"A", "B", "C", "D", "E", "F", "G"})
        Write(tag, 2);
    for (const char* tag : {"A", "B", "C", "D", "E"})
        ASSERT_EQ(Select(tag), 1);
    ASSERT_EQ(Select("A"), 1);  // A is now used more recently than B
    ASSERT_EQ(MsgBaseMove(2, 0), 2);
    ASSERT_EQ(Select("F"), 1);  // evicts B
    for (const char* tag : {"A", "B", "C"})
        Write(tag, 6, 4);

    // A cached base keeps its message when read again; one opened afresh
    // starts after the highest one read.
    ASSERT_EQ(Select("A"), 1);
    EXPECT_EQ(MsgBaseGetTotalMessageNumber(), 6);
    EXPECT_EQ(MsgBaseGetCurrentMessageNumber(), 2) << "A stayed cached";
    ASSERT_EQ(Select("B"), 1);  // evicts C, the oldest now
    EXPECT_EQ(MsgBaseGetTotalMessageNumber(), 6);
    EXPECT_EQ(MsgBaseGetCurrentMessageNumber(), 5) << "B was opened afresh";
    ASSERT_EQ(Select("C"), 1);
    EXPECT_EQ(MsgBaseGetCurrentMessageNumber(), 5) << "C was evicted by B";
}

TEST_F(AreabasePlugin, SameSecondTiesEvictTheFirstSlot) {
    for (const char* tag : {"A", "B", "C", "D", "E", "F"})
        Write(tag, 1);
    --now_;
    for (const char* tag : {"A", "B", "C", "D", "E"}) {
        const EchoInfo e = Echo(tag, dir_ / tag);
        ASSERT_EQ(MsgBaseSetCurrentEcho(&e), 1);  // all in one second
        ASSERT_EQ(MsgBaseGetCurrentMessageNumber(), 1);
    }
    ASSERT_EQ(Select("F"), 1);
    for (const char* tag : {"A", "B"})
        Write(tag, 3, 2);
    ASSERT_EQ(Select("B"), 1);
    EXPECT_EQ(MsgBaseGetTotalMessageNumber(), 3);
    EXPECT_EQ(MsgBaseGetCurrentMessageNumber(), 1) << "B stayed";
    ASSERT_EQ(Select("A"), 1);
    EXPECT_EQ(MsgBaseGetCurrentMessageNumber(), 3) << "A was evicted";
}

// Showing a message (asking for the current one with its text) writes the
// user's last-read record; reading it without showing it (a search) does
// not; nothing else of any base is ever written by reading, and a record
// without a text is not saved.
TEST_F(AreabasePlugin, ReadingWritesOnlyTheUsersRecord) {
    for (const char* tag : {"A", "B", "C", "D", "E", "F"})
        Write(tag, 3, 2);
    const auto before = dir_.Snapshot();
    for (const char* tag : {"A", "B", "C", "D", "E", "F", "A"}) {
        ASSERT_EQ(Select(tag), 1);
        ASSERT_NE(MsgBaseGetMessage(1, 1), nullptr) << "not the current one";
        ASSERT_NE(MsgBaseGetMessage(0, 0), nullptr) << "no text: not shown";
        // The current message's text read for a search is not shown either.
        const MessageRecord* read = MsgBaseGetMessage(0, KORVINA_TEXT_UNSHOWN);
        ASSERT_NE(read, nullptr);
        EXPECT_NE(read->text, nullptr);
        MessageRecord record{};
        EXPECT_EQ(MsgBaseSaveMessage(&record, 0), 0);
    }
    EXPECT_EQ(dir_.Snapshot(), before);
    for (const char* tag : {"A", "B", "C", "D", "E", "F"}) {
        ASSERT_EQ(Select(tag), 1);
        ASSERT_NE(MsgBaseGetMessage(0, 1), nullptr);
    }
    Done();
    Done = nullptr;
    auto after = dir_.Snapshot();
    const auto record = korvina::fixtures::JamLastReadRecord({"Sysop", 3, 3});
    for (auto& [path, state] : after) {
        SCOPED_TRACE(path);
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".jlr") == 0) {
            EXPECT_EQ(state.bytes, record);
            state = before.at(path);
        }
    }
    EXPECT_EQ(after, before);
}

// Delete marks the message deleted and moves on to the next one; when the
// base cannot do it the user is told why, and nothing changes.
TEST_F(AreabasePlugin, DeleteDeletesOrSaysWhyNot) {
    std::vector<std::string> boxes;
    const korvina::fixtures::ScopedHandler answer(
        platform::SetMessageBoxHandler,
        [&](void*, const std::string& text, const std::string& caption, unsigned) {
            boxes.push_back(caption + ": " + text);
            return platform::IDOK;
        });
    Write("A", 3);
    ASSERT_EQ(Select("A"), 1);
    ASSERT_EQ(MsgBaseMove(2, 0), 2);
    EXPECT_EQ(MsgBaseDeleteMessage(2), 1);
    EXPECT_EQ(MsgBaseGetTotalMessageNumber(), 2);
    EXPECT_EQ(MsgBaseGetCurrentMessageNumber(), 2);
    EXPECT_STREQ(MsgBaseGetMessage(0, 0)->subject, "A 3");
    EXPECT_EQ(MsgBaseDeleteMessage(7), 0) << "no such message";
    EXPECT_TRUE(boxes.empty());

    const auto before = dir_.Snapshot();
    {
        korvina::testing::ForeignLock tosser(dir_ / "A.jhr");
        ASSERT_TRUE(tosser.locked());
        EXPECT_EQ(MsgBaseDeleteMessage(0), 0);
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Delete Message: The message was not deleted"), std::string::npos)
        << boxes[0];
    EXPECT_NE(boxes[0].find("locked"), std::string::npos) << boxes[0];
    EXPECT_EQ(MsgBaseGetTotalMessageNumber(), 2);
    EXPECT_EQ(dir_.Snapshot(), before);

    EXPECT_EQ(MsgBaseDeleteMessage(0), 1);
    EXPECT_EQ(MsgBaseDeleteMessage(0), 1);
    EXPECT_EQ(MsgBaseGetTotalMessageNumber(), 0);
    EXPECT_EQ(MsgBaseGetCurrentMessageNumber(), 0);
    EXPECT_EQ(MsgBaseGetMessage(0, 1), nullptr);
}

// What counting learned is kept in the user's cache directory when the
// plug-in ends, and a later start counts from it.
TEST_F(AreabasePlugin, TheCountCacheIsWrittenOnUnloadAndReadOnTheNextStart) {
    const std::string cacheHome = dir_ / "cache";
    const korvina::fixtures::ScopedEnv xdg("XDG_CACHE_HOME", cacheHome.c_str());
    Done();
    HostServices services{};
    services.HostGetUserName = &UserName;
    ASSERT_EQ(Init(&services), 1);
    const auto unread = reinterpret_cast<MsgBaseGetUnreadMessageNumberProc>(
        lib_.Symbol("MsgBaseGetUnreadMessageNumber"));
    ASSERT_NE(unread, nullptr);
    Write("ECHO", 7, 3);
    const time_t old = std::time(nullptr) - 3600;
    const timeval times[2] = {{old, 0}, {old, 0}};
    for (const char* ext : {".jhr", ".jdx", ".jdt", ".jlr"})
        ASSERT_EQ(::utimes((dir_ / "ECHO" + ext).c_str(), times), 0);
    ASSERT_EQ(Select("ECHO"), 1);
    EXPECT_EQ(MsgBaseGetTotalMessageNumber(), 7);
    EXPECT_EQ(unread(), 4);
    Done();
    const auto kept = platform::ReadWholeFile(cacheHome + "/korvina/jam-counts");
    ASSERT_TRUE(kept);
    const std::string path = dir_ / "ECHO";
    EXPECT_NE(std::search(kept->begin(), kept->end(), path.begin(), path.end()), kept->end());

    ASSERT_EQ(Init(&services), 1);
    ASSERT_EQ(Select("ECHO"), 1);
    EXPECT_EQ(MsgBaseGetTotalMessageNumber(), 7);
    EXPECT_EQ(unread(), 4);
    EXPECT_EQ(MsgBaseGetCurrentMessageNumber(), 4);
}

}  // namespace
