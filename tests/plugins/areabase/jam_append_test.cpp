// Appending messages to JAM bases, judged by the test's own reader of the
// format: subfields, text, index, counters and reply links as JAM-001 has
// them, and after every kind of failure the base as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "plugins/areabase/jam_append.h"
#include "tests/support/jam_check.h"
#include "tests/support/jam_writer.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
namespace fx = korvina::fixtures;
using korvina::jam::AppendMessage;
using korvina::jam::AppendOptions;
using korvina::jam::AppendStep;

// Keeps the message text alive next to the record that points into it. `record.text` refers to the
// buffer of `text`, so a copied Reply would still point at the source's buffer, and changing
// `text` means setting the pointer again.
struct Reply {
    std::string text;
    MessageRecord record{};
};

// Builds a message as the editor hands it over, control lines first and body behind them.
// `record.to` stays all zero, which makes it echomail; a test that wants netmail fills it in. The
// names must fit the record's fields, since strcpy does not check.
Reply Message(const std::string& to, const std::string& subject, const std::string& reply = "") {
    Reply r;
    r.text = "\x01MSGID: 2:5020/1234.5 5eed0001\r";
    if (!reply.empty())
        r.text += "\x01REPLY: " + reply + "\r";
    // The literal is split after \x01 because C is a hex digit: written in one piece, \x01C would
    // be read as the single character 0x1C and the CHRS line would be lost.
    r.text +=
        "\x01PID: Korvina 1.0\r\x01"
        "CHRS: CP866 2\r\x01TZUTC: 0300\r"
        "Hello!\r\r MB> tea\r--- Korvina 1.0\r * Origin: Home (2:5020/1234.5)\r";
    r.record.from = {2, 5020, 1234, 5};
    std::strcpy(r.record.fromName, "Pavel Kelmo");
    std::strcpy(r.record.toName, to.c_str());
    std::strcpy(r.record.subject, subject.c_str());
    // Taken only after the last append, which may have moved the buffer. The text is too long for
    // a string's inline storage, so returning `r` by move keeps the pointer good.
    r.record.text = r.text.data();
    return r;
}

// Reads the base's files whole, keyed by extension, so that two snapshots compare byte for byte. A
// file that cannot be opened reads as empty, so a missing file and an empty one look the same
// here.
std::map<std::string, std::string> Files(const std::string& base) {
    std::map<std::string, std::string> out;
    for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"}) {
        std::ifstream in(base + ext, std::ios::binary);
        out[ext] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return out;
}

class JamAppendTest : public ::testing::Test {
  protected:
    // Also called directly by the test that kills saves, to write the same two messages over
    // whatever the last round left behind.
    void SetUp() override {
        base_ = dir_.path() + "/echo";
        fx::JamBaseLayout layout;
        layout.messages.push_back(
            fx::JamEchoMessage("Max Brown", "All", "Tea", "Is tea good?\r", "2:5020/99 0badf00d"));
        // Message 2 names message 1's MSGID in its REPLY line, but that is text only: no link
        // field in the headers joins the two.
        layout.messages.push_back(fx::JamEchoMessage("Anna", "Max Brown", "Re: Tea", "Yes.\r",
                                                     "2:5020/98 00000001",
                                                     {"REPLY: 2:5020/99 0badf00d"}));
        ASSERT_TRUE(fx::WriteJamBase(base_, layout));
    }
    fx::ScratchDir dir_;
    // The path without an extension; the helpers and AppendMessage add .jhr, .jdt, .jdx and .jlr
    // themselves.
    std::string base_;
};

TEST_F(JamAppendTest, AReplyIsAppendedAsJam001HasItAndLinkedToWhatItAnswers) {
    // First a reply to message 1 that already has an answer (2): it becomes
    // 2's next sibling. The fixture's base has no links of its own yet.
    Reply first = Message("Max Brown", "Re: Tea", "2:5020/99 0badf00d");
    AppendOptions options;
    options.now = 1767225600;  // 2026-01-01 00:00:00 UTC
    const auto r = AppendMessage(base_, first.record, 0, options);
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.number, 3u);

    const fx::CheckedJamBase b = fx::CheckJamBase(base_, false);
    // `front()` on an empty list is never reached: the streamed part of an expectation is
    // evaluated only when it fails.
    EXPECT_TRUE(b.problems.empty()) << b.problems.front();
    ASSERT_EQ(b.messages.size(), 3u);
    EXPECT_EQ(b.activeMessages, 3u);
    // Index 2 is the third message, number 3: the list counts from 0, message numbers here from 1.
    const fx::CheckedJamMessage& m = b.messages[2];
    EXPECT_EQ(m.number, 3u);
    EXPECT_TRUE(m.indexed);
    EXPECT_EQ(m.Field(fx::kJamSenderName), "Pavel Kelmo");
    EXPECT_EQ(m.Field(fx::kJamReceiverName), "Max Brown");
    EXPECT_EQ(m.Field(fx::kJamSubject), "Re: Tea");
    EXPECT_EQ(m.Field(fx::kJamOriginAddress), "2:5020/1234.5");
    EXPECT_EQ(m.Field(fx::kJamDestAddress), "") << "echomail has no destination";
    EXPECT_EQ(m.Field(fx::kJamMsgId), "2:5020/1234.5 5eed0001");
    EXPECT_EQ(m.Field(fx::kJamReplyId), "2:5020/99 0badf00d");
    EXPECT_EQ(m.Field(fx::kJamPid), "Korvina 1.0");
    // MSGID, REPLY and PID have subfields of their own; the other control lines stay general
    // kludges, in text order and without their leading \x01 or closing return.
    EXPECT_EQ(m.Fields(fx::kJamKludge), (std::vector<std::string>{"CHRS: CP866 2", "TZUTC: 0300"}));
    EXPECT_EQ(m.text, "Hello!\r\r MB> tea\r--- Korvina 1.0\r * Origin: Home (2:5020/1234.5)\r");
    // The caller passed attribute 0. The local flag is added for every message saved here, and the
    // echo type comes from the empty destination address.
    EXPECT_EQ(m.attribute, KORVINA_MSG_LOCAL | KORVINA_MSG_TYPEECHO);
    // The index record carries the CRC of the receiver's name, not the sender's.
    EXPECT_EQ(m.indexCrc, fx::JamCrc32("Max Brown"));
    EXPECT_EQ(m.msgidCrc, fx::JamCrc32("2:5020/1234.5 5eed0001"));
    EXPECT_EQ(m.replyCrc, fx::JamCrc32("2:5020/99 0badf00d"));
    EXPECT_EQ(m.replyTo, 1u);
    EXPECT_NE(m.dateWritten, 0u);
    // Message 2 answers message 1 as well, yet 3 becomes the first reply: stored links decide, and
    // message 2 was never linked.
    EXPECT_EQ(b.messages[0].reply1st, 3u) << "the answered message had no reply link yet";
    EXPECT_GT(b.modCounter, 0u);

    // A second reply goes behind the first in the chain.
    Reply second = Message("Max Brown", "Re: Tea", "2:5020/99 0badf00d");
    // A new serial of the same length gives this reply its own MSGID; the REPLY line stays, so it
    // answers message 1 again.
    second.text.replace(second.text.find("5eed0001"), 8, "5eed0002");
    // Changing the string may invalidate pointers into it, so the record's pointer is set again.
    second.record.text = second.text.data();
    ASSERT_EQ(AppendMessage(base_, second.record, KORVINA_MSG_PRIVATE, options).number, 4u);
    const fx::CheckedJamBase b2 = fx::CheckJamBase(base_, false);
    EXPECT_TRUE(b2.problems.empty()) << b2.problems.front();
    // The chain now runs 1 to 3 by `reply1st`, then 3 to 4 by `replyNext`, while 4 points back to
    // 1. The first link must not be overwritten by the newer reply.
    EXPECT_EQ(b2.Number(1)->reply1st, 3u);
    EXPECT_EQ(b2.Number(3)->replyNext, 4u);
    EXPECT_EQ(b2.Number(4)->replyTo, 1u);
    // Private alone does not make netmail: without a destination address the type is still echo.
    EXPECT_EQ(b2.Number(4)->attribute,
              KORVINA_MSG_LOCAL | KORVINA_MSG_TYPEECHO | KORVINA_MSG_PRIVATE);
    EXPECT_EQ(b2.modCounter, b.modCounter + 1);
}

TEST_F(JamAppendTest, NetmailCarriesBothAddresses) {
    Reply m = Message("Max Brown", "Hi");
    // Point 0 means no point, so the stored address is expected as 2:5020/99, without a ".0".
    // Filling in this address is also what turns the type from echo to net.
    m.record.to = {2, 5020, 99, 0};
    ASSERT_EQ(AppendMessage(base_, m.record, KORVINA_MSG_PRIVATE, {}).number, 3u);
    const fx::CheckedJamBase b = fx::CheckJamBase(base_, false);
    EXPECT_EQ(b.Number(3)->Field(fx::kJamDestAddress), "2:5020/99");
    EXPECT_EQ(b.Number(3)->attribute,
              KORVINA_MSG_LOCAL | KORVINA_MSG_PRIVATE | KORVINA_MSG_TYPENET);
}

// Every step failing, as a full disk makes it fail: the files as before.
TEST_F(JamAppendTest, AFailureAtAnyStepLeavesTheBaseAsItWas) {
    // One snapshot serves all rounds, because each failed save must bring back exactly these bytes
    // before the next one starts.
    const auto before = Files(base_);
    for (AppendStep failing : {AppendStep::Text, AppendStep::Header, AppendStep::Index,
                               AppendStep::Links, AppendStep::Commit, AppendStep::Counters}) {
        Reply m = Message("Max Brown", "Re: Tea", "2:5020/99 0badf00d");
        AppendOptions options;
        // Returning false makes AppendMessage fail at that step, after the earlier ones have run,
        // so what they wrote has to be undone.
        options.beforeStep = [failing](AppendStep s) { return s != failing; };
        const auto r = AppendMessage(base_, m.record, 0, options);
        EXPECT_EQ(r.number, 0u) << int(failing);
        EXPECT_FALSE(r.error.empty());
        EXPECT_EQ(Files(base_), before) << "step " << int(failing);
    }
}

// The process killed between two steps: the base reads back sound, with the
// message whole or not at all, and the next save goes in.
TEST_F(JamAppendTest, AKilledSaveLeavesNoHalfMessage) {
    for (AppendStep killed : {AppendStep::Text, AppendStep::Header, AppendStep::Index,
                              AppendStep::Links, AppendStep::Commit, AppendStep::Counters}) {
        SetUp();  // a fresh base each round
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Reply m = Message("Max Brown", "Re: Tea", "2:5020/99 0badf00d");
            AppendOptions options;
            options.beforeStep = [killed](AppendStep s) {
                // `_exit` runs no destructors, so no clean-up inside AppendMessage can help and
                // the child does not remove the parent's scratch directory.
                if (s == killed)
                    ::_exit(9);
                return true;
            };
            AppendMessage(base_, m.record, 0, options);
            ::_exit(0);
        }
        int status = 0;
        // Waiting for the child's end also ensures that its record locks are gone before the
        // parent opens the base.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        const fx::CheckedJamBase b = fx::CheckJamBase(base_, false);
        size_t visible = 0;
        for (const auto& m : b.messages)
            if (!m.Deleted())
                ++visible;
        // Two means the new message is absent or marked deleted, three that it is there; in the
        // latter case its subject and text must be complete.
        EXPECT_TRUE(visible == 2 || visible == 3) << int(killed);
        if (visible == 3) {
            EXPECT_EQ(b.messages.back().Field(fx::kJamSubject), "Re: Tea");
            EXPECT_FALSE(b.messages.back().text.empty());
        }
        // A stale count of active messages is the only damage a killed save may leave; any other
        // problem fails the round.
        for (const std::string& p : b.problems)
            EXPECT_NE(p.find("ActiveMsgs"), std::string::npos)
                << "killed before step " << int(killed) << ": " << p;
        // The next save puts the counters right and goes in whole.
        Reply next = Message("All", "After");
        const auto r = AppendMessage(base_, next.record, 0, {});
        EXPECT_TRUE(r.error.empty()) << r.error;
        const fx::CheckedJamBase after = fx::CheckJamBase(base_, false);
        EXPECT_TRUE(after.problems.empty()) << int(killed) << ": " << after.problems.front();
        EXPECT_EQ(after.messages.back().Field(fx::kJamSubject), "After");
    }
}

// The lock is held by a child because record locks of one process do not conflict with each other.
TEST_F(JamAppendTest, AHeldLockIsWaitedForThenReported) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    int ready[2];
    if (pid == 0) {
        const int fd = ::open((base_ + ".jhr").c_str(), O_RDWR);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0;
        lock.l_len = 1;
        ::fcntl(fd, F_SETLK, &lock);
        ::sleep(3);
        ::_exit(0);
    }
    (void)ready;
    ::usleep(200 * 1000);  // let the child take the lock
    const auto before = Files(base_);
    Reply m = Message("All", "Locked out");
    // The child sleeps for 3 seconds and 200 ms of that are gone, so the wait inside AppendMessage
    // has to run out sooner than the lock does.
    const auto r = AppendMessage(base_, m.record, 0, {});
    EXPECT_EQ(r.number, 0u);
    EXPECT_NE(r.error.find("tosser"), std::string::npos) << r.error;
    EXPECT_EQ(Files(base_), before);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The child has been reaped and its lock went with it. Number 3 shows that the refused attempt
    // used up no message number.
    EXPECT_EQ(AppendMessage(base_, m.record, 0, {}).number, 3u) << "free again";
}

TEST_F(JamAppendTest, AReadOnlyBaseAndAFullDiskAreReportedAndChangeNothing) {
    // A full disk: a small file system of its own, when the test may make one.
    const std::string small = dir_.path() + "/small";
    fs::create_directory(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    fx::JamBaseLayout layout;
    layout.messages.push_back(fx::JamEchoMessage("Max Brown", "All", "Tea", "Tea?\r"));
    ASSERT_TRUE(fx::WriteJamBase(small + "/echo", layout));
    const auto before = Files(small + "/echo");
    // 200 KB of text cannot fit the 64 KB file system, so the save runs out of space.
    std::string huge = "\x01MSGID: 2:5020/1 1\r" + std::string(200 * 1024, 'x') + "\r";
    Reply m = Message("All", "Too big");
    m.record.text = huge.data();
    const auto r = AppendMessage(small + "/echo", m.record, 0, {});
    EXPECT_EQ(r.number, 0u);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(Files(small + "/echo"), before);
    EXPECT_TRUE(fx::CheckJamBase(small + "/echo", false).problems.empty());
    // Read-only: remounted so, which holds for root too.
    ASSERT_EQ(::mount(nullptr, small.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    // Short on purpose: it would fit the disk, so the refusal comes from the read-only mount and
    // not from lack of space.
    Reply ok = Message("All", "Small");
    const auto ro = AppendMessage(small + "/echo", ok.record, 0, {});
    EXPECT_EQ(ro.number, 0u);
    EXPECT_NE(ro.error.find("read-only"), std::string::npos) << ro.error;
    ::umount(small.c_str());
}

// A header file extended to 2 GB without writing (sparse): saving into it
// walks its headers through a window, so the memory used does not follow
// the file's apparent size, and the reply still finds what it answers.
TEST_F(JamAppendTest, SavingIntoASparseHeaderFileCostsNoMemoryForItsSize) {
    ASSERT_EQ(::truncate((base_ + ".jhr").c_str(), off_t{2} << 30), 0);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    Reply reply = Message("Max Brown", "Re: Tea", "2:5020/99 0badf00d");
    AppendOptions options;
    options.now = 1767225600;
    const auto r = AppendMessage(base_, reply.record, 0, options);
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.number, 3u);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // On Linux `ru_maxrss` is a peak in kilobytes, so this allows 64 MB of growth, far below the
    // file's 2 GB.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024);
    // The answered message got its reply link, in place at the front.
    std::ifstream jhr(base_ + ".jhr", std::ios::binary);
    // The first message header follows the 1024-byte base header, and its first-reply field lies
    // 28 bytes in, at file offset 1052.
    jhr.seekg(1024 + 28);
    uint8_t link[4] = {};
    jhr.read(reinterpret_cast<char*>(link), 4);
    // The number is stored lowest byte first, so message 3 shows as 3 in the first byte.
    EXPECT_EQ(link[0], 3u);
}

}  // namespace
