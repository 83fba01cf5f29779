// postbox.dll loaded as the host loads it, its exports called directly, on
// netmail directories that each test writes with the *.msg fixture writer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "korvina/plugin.h"
#include "platform/files.h"
#include "platform/library.h"
#include "platform/messagebox.h"
#include "tests/support/msg_writer.h"
#include "tests/support/scoped.h"

namespace {

namespace fs = std::filesystem;
using korvina::fixtures::StoredMessage;
using korvina::platform::SharedLibrary;
namespace fx = korvina::fixtures;

// One function pointer for each exported name, filled in by Plugin(). The export lists are macros
// that apply KORVINA_POSTBOX_MEMBER to each name, so a name added to either list gets its pointer
// here without further editing, provided that a matching type ending in Proc exists.
struct Postbox {
    SharedLibrary library;
#define KORVINA_POSTBOX_MEMBER(name) name##Proc name = nullptr;
    KORVINA_FOR_EACH_EXPORT(KORVINA_POSTBOX_MEMBER)
    KORVINA_FOR_EACH_EXPORT_1_2(KORVINA_POSTBOX_MEMBER)
#undef KORVINA_POSTBOX_MEMBER
};

// Loads the library on the first call and hands out the same object afterwards. It is never
// deleted, so the library stays loaded for the whole run, and what the plugin remembers outlives a
// single test; the fixture's Init and Done are what separate one test from the next.
Postbox& Plugin() {
    static Postbox* p = [] {
        auto* q = new Postbox;
        q->library = SharedLibrary::Load(POSTBOX_DLL);
// Uses the same two lists as the struct, and turns the member name into the symbol name with
// #name, so a pointer cannot be bound to a differently spelled export.
#define KORVINA_POSTBOX_RESOLVE(name) \
    q->name = reinterpret_cast<name##Proc>(q->library.Symbol(#name));
        KORVINA_FOR_EACH_EXPORT(KORVINA_POSTBOX_RESOLVE)
        KORVINA_FOR_EACH_EXPORT_1_2(KORVINA_POSTBOX_RESOLVE)
#undef KORVINA_POSTBOX_RESOLVE
        return q;
    }();
    return *p;
}

// Builds the area description that the host would pass. Both strings must be shorter than their
// arrays, because the closing NUL goes at index size(). strncpy pads with zeros, so the 0x5A
// filler survives mainly in the description behind its first byte and in the fields not set here;
// a plugin that read those would see rubbish.
EchoInfo Echo(const std::string& path, const std::string& name = "NetMail") {
    EchoInfo e;
    std::memset(&e, 0x5A, sizeof e);  // the host leaves unwritten bytes undefined
    std::strncpy(e.name, name.c_str(), sizeof e.name - 1);
    e.name[name.size()] = 0;
    std::strncpy(e.path, path.c_str(), sizeof e.path - 1);
    e.path[path.size()] = 0;
    e.description[0] = 0;
    return e;
}

// Gives each message values that can be told apart by its number. Numbered(4) comes from "Sender
// 4" at 2:5004/14 and goes to 2:6004/24, so one field is enough to show which file was read.
StoredMessage Numbered(int n) {
    StoredMessage m;
    m.from = "Sender " + std::to_string(n);
    m.to = "Receiver " + std::to_string(n);
    m.subject = "Subject " + std::to_string(n);
    m.orig = {2, static_cast<uint16_t>(5000 + n), static_cast<uint16_t>(10 + n), 0};
    m.dest = {2, static_cast<uint16_t>(6000 + n), static_cast<uint16_t>(20 + n), 0};
    m.body = "Body of message " + std::to_string(n) + "\r";
    return m;
}

// A failed read gives the same empty vector as an empty file. Tests that care whether a file is
// there ask fs::exists instead.
std::vector<uint8_t> Bytes(const std::string& path) {
    auto b = korvina::platform::ReadWholeFile(path);
    return b ? *b : std::vector<uint8_t>{};
}

// Gives each test its own temporary root and a freshly initialised plugin. The netmail directory
// lies one level below the root, so that tests can put other areas and stray files beside it.
class PostboxTest : public ::testing::Test {
  protected:
    // The checks are fatal on purpose: when one fails here, GoogleTest skips the test body, which
    // would otherwise call through pointers that were not resolved or work on paths that do not
    // exist.
    void SetUp() override {
        ASSERT_TRUE(Plugin().library.IsLoaded()) << Plugin().library.Error();
        root_ = fx::MakeTempMsgDirectory("postbox_test.");
        ASSERT_FALSE(root_.empty());
        dir_ = root_ + "/mail";
        fs::create_directories(dir_);
        HostServices services{};
        ASSERT_EQ(Plugin().Init(&services), 1);
    }
    void TearDown() override {
        // Done comes before the removal, so that the plugin has let go of the area before its
        // directory disappears.
        Plugin().Done();
        fs::remove_all(root_);
    }

    // Returns the plugin's own answer: 1 when the area is taken, 0 when it is refused. The
    // EchoInfo lives only until this function returns, while later calls still work on the area,
    // so the plugin has to take what it needs during the call.
    int Select(const std::string& path) {
        const EchoInfo e = Echo(path);
        return Plugin().MsgBaseSetCurrentEcho(&e);
    }
    // Position 0 stands for the current message and the 1 asks for its text. Such a call counts as
    // showing the message, so it can raise the number in the lastread file; keep that in mind when
    // adding a call before a check of that file.
    MessageRecord* Current() { return Plugin().MsgBaseGetMessage(0, 1); }
    // Replaces a null record by a readable word, so that a comparison fails with a message instead
    // of crashing. It goes through Current() and therefore also marks the message as shown.
    std::string CurrentFrom() {
        MessageRecord* r = Current();
        return r ? r->fromName : "<null>";
    }

    std::string root_, dir_;
};

// The pointers resolved from the first export list are turned back into a set of names and
// compared as a whole, so both a missing and an unexpected entry point of that list fail the test.
TEST_F(PostboxTest, DescribesItselfAndExportsOnlyItsEntryPoints) {
    int kind = 0;
    EXPECT_STREQ(Plugin().GetDescription(&kind), "This is a simple plugin for msg-mail management");
    EXPECT_EQ(kind, MessageBase);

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
#define KORVINA_POSTBOX_FOUND(name) \
    if (Plugin().name)              \
        found.insert(#name);
    KORVINA_FOR_EACH_EXPORT(KORVINA_POSTBOX_FOUND)
#undef KORVINA_POSTBOX_FOUND
    EXPECT_EQ(found, expected);
    // This one comes from the second list, which the set above does not cover, so it is checked
    // separately.
    EXPECT_NE(Plugin().MsgBaseGetUnreadMessageNumber, nullptr);
    // Resolved by hand with a plain signature, because the test only needs to know that the export
    // exists and answers a null argument with 0.
    auto add = reinterpret_cast<int (*)(void*)>(Plugin().library.Symbol("MsgBaseAddMessage"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(nullptr), 0);
}

// Names, subject and raw text as stored; the addresses whole, zones from
// INTL and points from FMPT and TOPT, as the header has no room for them.
TEST_F(PostboxTest, ReadsHeaderFieldsAndRawTextAsStored) {
    StoredMessage m;
    m.from = "Ivan Petrov";
    m.to = "\x8D\xA8\xAA\xAE\xAB\xA0\xA9";  // CP866, 0x8D must not end anything
    m.subject = "Re: the link";
    m.orig = {2, 5020, 52, 0};
    m.dest = {2, 5020, 9999, 1};
    m.msgid = "2:5020/52 6a1b2c3d";
    m.kludges = {"PID: test 1.0"};
    m.body = "First line\rSecond line\r\r--- \r";
    ASSERT_TRUE(fx::WriteStoredMessage(dir_, 1, m));

    ASSERT_EQ(Select(dir_), 1);
    EXPECT_EQ(Plugin().MsgBaseGetTotalMessageNumber(), 1);
    EXPECT_EQ(Plugin().MsgBaseGetCurrentMessageNumber(), 1);
    MessageRecord* r = Current();
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->fromName, "Ivan Petrov");  // not the leftover bytes behind the NUL
    EXPECT_STREQ(r->toName, m.to.c_str());
    EXPECT_STREQ(r->subject, "Re: the link");
    // Members run zone, net, node, point. Comparing the whole structure checks all four at once,
    // including a point of 0 that no kludge line supplied.
    const FtnAddress from{2, 5020, 52, 0}, to{2, 5020, 9999, 1};
    EXPECT_EQ(std::memcmp(&r->from, &from, sizeof from), 0);
    EXPECT_EQ(std::memcmp(&r->to, &to, sizeof to), 0);
    for (uint8_t b : r->reserved1)
        EXPECT_EQ(b, 0);
    for (uint8_t b : r->reserved2)
        EXPECT_EQ(b, 0);
    ASSERT_NE(r->text, nullptr);
    // Each kludge line starts with byte 1 and ends with a carriage return. INTL names the
    // destination first and the origin second. The destination has point 1 and so gets a TOPT
    // line; the origin has point 0, so no FMPT line appears. The kludges stay in the text even
    // though the addresses were taken from them.
    EXPECT_EQ(std::string(r->text),
              "\x01INTL 2:5020/9999 2:5020/52\r\x01TOPT 1\r\x01MSGID: 2:5020/52 6a1b2c3d\r"
              "\x01PID: test 1.0\rFirst line\rSecond line\r\r--- \r");
}

// Addresses from the kludges, each alone or damaged; what a message has no
// kludge for comes from the header (net and node) or stays 0.
TEST_F(PostboxTest, AddressKludgeCases) {
    // The expected addresses belong to Numbered(1), whose header holds 5001/11 and 6001/21. INTL
    // lists the destination first, so "1:100/200 3:300/400" makes 1:100/200 the receiver and
    // 3:300/400 the sender. In the damaged case INTL lacks a node and a second address, "x" is no
    // number and 70000 does not fit 16 bits; all three are passed over, which leaves the same
    // result as without kludges.
    struct Case {
        const char* name;
        std::vector<std::string> kludges;
        FtnAddress from, to;
    } cases[] = {
        {"none", {}, {0, 5001, 11, 0}, {0, 6001, 21, 0}},
        {"INTL", {"INTL 1:100/200 3:300/400"}, {3, 300, 400, 0}, {1, 100, 200, 0}},
        {"points", {"FMPT 5", "TOPT 6"}, {0, 5001, 11, 5}, {0, 6001, 21, 6}},
        {"INTL with a domain",
         {"INTL 2:5020/1@fidonet 2:5020/2@fidonet"},
         {2, 5020, 2, 0},
         {2, 5020, 1, 0}},
        {"damaged", {"INTL 2:5020", "FMPT x", "TOPT 70000"}, {0, 5001, 11, 0}, {0, 6001, 21, 0}},
    };
    int n = 1;
    for (const Case& c : cases) {
        StoredMessage m = Numbered(1);
        // Keeps the writer from adding its own address lines, so that the message carries just the
        // kludges of its case.
        m.netmailKludges = false;
        m.kludges = c.kludges;
        ASSERT_TRUE(fx::WriteStoredMessage(dir_, n++, m));
    }
    ASSERT_EQ(Select(dir_), 1);
    for (int i = 0; i < n - 1; ++i) {
        SCOPED_TRACE(cases[i].name);
        // Positions count from 1 and the files are numbered without gaps, so case i is message i +
        // 1. Asking by position leaves the current message where it is.
        MessageRecord* r = Plugin().MsgBaseGetMessage(i + 1, 1);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(std::memcmp(&r->from, &cases[i].from, sizeof(FtnAddress)), 0)
            << r->from.zone << ":" << r->from.net << "/" << r->from.node << "." << r->from.point;
        EXPECT_EQ(std::memcmp(&r->to, &cases[i].to, sizeof(FtnAddress)), 0)
            << r->to.zone << ":" << r->to.net << "/" << r->to.node << "." << r->to.point;
    }
}

// The three strings fill the stored fields to the last byte, 36, 36 and 72, so there is no NUL to
// stop at. A reader that looked for one would run into the next field and return the F's followed
// by T's; the different letters make that visible.
TEST_F(PostboxTest, FieldsThatFillTheirWidthWithoutNulAreTakenWhole) {
    StoredMessage m;
    m.from = std::string(36, 'F');
    m.to = std::string(36, 'T');
    m.subject = std::string(72, 'S');
    ASSERT_TRUE(fx::WriteStoredMessage(dir_, 1, m));
    ASSERT_EQ(Select(dir_), 1);
    ASSERT_EQ(Plugin().MsgBaseMove(1, 0), 1);
    EXPECT_EQ(std::string(Current()->fromName), m.from);
    EXPECT_EQ(std::string(Current()->toName), m.to);
    EXPECT_EQ(std::string(Current()->subject), m.subject);
}

// Messages are reached by position, in the order of their numbers: gaps in
// the numbering are stepped over, and the last position is the last message.
TEST_F(PostboxTest, PositionsStepOverGapsInTheNumbers) {
    // Written out of order on purpose: positions 1, 2 and 3 must stand for messages 1, 2 and 5
    // whatever order the directory lists them in.
    for (int n : {5, 1, 2})
        ASSERT_TRUE(fx::WriteStoredMessage(dir_, n, Numbered(n)));
    ASSERT_TRUE(fx::WriteLastRead(dir_, 1));

    ASSERT_EQ(Select(dir_), 1);
    EXPECT_EQ(Plugin().MsgBaseGetTotalMessageNumber(), 3);
    EXPECT_EQ(Plugin().MsgBaseGetCurrentMessageNumber(), 2) << "after the highest read";
    EXPECT_EQ(CurrentFrom(), "Sender 2");
    // The second argument of MsgBaseMove picks the kind of move: 0 goes to the position given
    // first, 1 to the next message and 2 to the previous one. The result is the new position, or
    // -1 when there is nothing there, and then the current message does not change.
    EXPECT_EQ(Plugin().MsgBaseMove(0, 1), 3);
    EXPECT_EQ(CurrentFrom(), "Sender 5");
    EXPECT_EQ(Plugin().MsgBaseMove(0, 1), -1);
    EXPECT_EQ(CurrentFrom(), "Sender 5");
    EXPECT_EQ(Plugin().MsgBaseMove(1, 0), 1);
    EXPECT_EQ(CurrentFrom(), "Sender 1");
    EXPECT_EQ(Plugin().MsgBaseMove(0, 2), -1);
    // 5 is the number of an existing file but not a position, as there are just three; it must be
    // refused like 0, 4 and -1.
    for (int bad : {0, 4, 5, -1})
        EXPECT_EQ(Plugin().MsgBaseMove(bad, 0), -1) << bad;
    EXPECT_EQ(Plugin().MsgBaseGetCurrentMessageNumber(), 1);
}

// Sets the directory's modification time to `seconds` since 1970.
bool StampDirectory(const std::string& dir, time_t seconds) {
    // Access and modification time are both set, with the nanoseconds at zero, so that two stamps
    // with the same seconds are exactly equal to a reader that compares the full time.
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = seconds;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    return ::utimensat(AT_FDCWD, dir.c_str(), times, 0) == 0;
}

// A tosser writing into the open directory: the idle tick or selecting the
// area again lists it anew when the directory's time changed, and only then;
// the message read stays current.
TEST_F(PostboxTest, TheAreaFollowsTheTosserByTheDirectorysTime) {
    for (int n : {1, 2, 3})
        ASSERT_TRUE(fx::WriteStoredMessage(dir_, n, Numbered(n)));
    // A minute back, so that the stamp differs from the time the file system sets by itself when a
    // later write changes the directory.
    const time_t past = std::time(nullptr) - 60;
    ASSERT_TRUE(StampDirectory(dir_, past));
    ASSERT_EQ(Select(dir_), 1);
    ASSERT_EQ(Plugin().MsgBaseMove(2, 0), 2);

    // Written with the directory's time put back: nothing is listed again.
    ASSERT_TRUE(fx::WriteStoredMessage(dir_, 4, Numbered(4)));
    // Adding 4.msg has moved the directory's time forward. Putting it back hides the change, so
    // neither the idle tick nor the selection has a reason to list again, and the total stays at
    // 3.
    ASSERT_TRUE(StampDirectory(dir_, past));
    Plugin().OnIdle(0);
    ASSERT_EQ(Select(dir_), 1);
    EXPECT_EQ(Plugin().MsgBaseGetTotalMessageNumber(), 3);

    // Any difference from the remembered time is enough; the stamp still lies in the past. The new
    // list has four messages, and position 2 is kept because message 2 still exists.
    ASSERT_TRUE(StampDirectory(dir_, past + 30));
    Plugin().OnIdle(0);
    EXPECT_EQ(Plugin().MsgBaseGetTotalMessageNumber(), 4);
    EXPECT_EQ(Plugin().MsgBaseGetCurrentMessageNumber(), 2);
    EXPECT_EQ(CurrentFrom(), "Sender 2");

    // The message read removed, and one more tossed: the next one is current.
    fs::remove(dir_ + "/2.msg");
    ASSERT_TRUE(fx::WriteStoredMessage(dir_, 5, Numbered(5)));
    // No idle tick here, so the selection itself has to notice the change. The files are now 1, 3,
    // 4 and 5; message 2 is gone, so position 2 falls to message 3, the next higher number.
    ASSERT_EQ(Select(dir_), 1);
    EXPECT_EQ(Plugin().MsgBaseGetTotalMessageNumber(), 4);
    EXPECT_EQ(CurrentFrom(), "Sender 3");
    EXPECT_EQ(Plugin().MsgBaseMove(4, 0), 4);
    EXPECT_EQ(CurrentFrom(), "Sender 5");
}

// The tosser's high-water mark in 1.msg is no message; a 1.msg that only
// looks like one (it has a text) is.
TEST_F(PostboxTest, TheHighWaterMarkIsNoMessage) {
    // With no kludges and an empty body the file has no text at all, which is what separates the
    // mark from an ordinary message with the same names and subject.
    StoredMessage mark;
    mark.from = "CrashMail II";
    mark.to = "All";
    mark.subject = "HighWater mark";
    mark.netmailKludges = false;
    mark.body = "";
    ASSERT_TRUE(fx::WriteStoredMessage(dir_, 1, mark));
    for (int n : {2, 3})
        ASSERT_TRUE(fx::WriteStoredMessage(dir_, n, Numbered(n)));
    ASSERT_EQ(Select(dir_), 1);
    // Three files but two messages: position 1 is message 2, the mark is missing from the unread
    // count as well, and moving back from position 1 cannot reach it.
    EXPECT_EQ(Plugin().MsgBaseGetTotalMessageNumber(), 2);
    EXPECT_EQ(Plugin().MsgBaseGetUnreadMessageNumber(), 2);
    EXPECT_EQ(CurrentFrom(), "Sender 2");
    EXPECT_EQ(Plugin().MsgBaseMove(0, 2), -1);

    mark.body = "Not a mark after all.\r";
    ASSERT_TRUE(fx::WriteStoredMessage(dir_, 1, mark));
    ASSERT_EQ(Select(dir_), 1);
    EXPECT_EQ(Plugin().MsgBaseGetTotalMessageNumber(), 3);

    // A directory holding only the mark is an area without messages.
    const std::string empty = root_ + "/empty";
    mark.body = "";
    ASSERT_TRUE(fx::WriteStoredMessage(empty, 1, mark));
    ASSERT_EQ(Select(empty), 1);
    EXPECT_EQ(Plugin().MsgBaseGetTotalMessageNumber(), 0);
    // An area without messages reports position 0, refuses each move, and still hands out a
    // record, with blank names, rather than null.
    EXPECT_EQ(Plugin().MsgBaseGetCurrentMessageNumber(), 0);
    EXPECT_EQ(Plugin().MsgBaseGetUnreadMessageNumber(), 0);
    EXPECT_EQ(Plugin().MsgBaseMove(1, 0), -1);
    EXPECT_STREQ(Current()->fromName, "");
}

// The lastread file keeps the highest message shown; it is made when
// missing, its bytes behind the first two are kept, going back does not
// lower it, and the next start begins after it.
TEST_F(PostboxTest, LastreadKeepsTheHighestMessageShown) {
    for (int n = 1; n <= 4; ++n)
        ASSERT_TRUE(fx::WriteStoredMessage(dir_, n, Numbered(n)));
    ASSERT_EQ(Select(dir_), 1);
    EXPECT_EQ(Plugin().MsgBaseGetCurrentMessageNumber(), 1);
    EXPECT_EQ(Plugin().MsgBaseGetUnreadMessageNumber(), 4) << "never read: all unread";
    EXPECT_FALSE(fs::exists(dir_ + "/lastread")) << "selecting shows nothing";
    // Asks for the header fields without the text, which does not count as showing the message.
    ASSERT_NE(Plugin().MsgBaseGetMessage(0, 0), nullptr);
    EXPECT_FALSE(fs::exists(dir_ + "/lastread")) << "without its text it is not shown";
    // Returns the full text like an ordinary read, but leaves the lastread number alone, so that a
    // search does not mark what it passes over as read.
    const MessageRecord* read = Plugin().MsgBaseGetMessage(0, KORVINA_TEXT_UNSHOWN);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->text, nullptr);
    EXPECT_NE(std::strstr(read->text, "Body of message 1\r"), nullptr) << read->text;
    EXPECT_FALSE(fs::exists(dir_ + "/lastread")) << "read for a search, not shown";

    ASSERT_EQ(Plugin().MsgBaseMove(3, 0), 3);
    ASSERT_NE(Current(), nullptr);
    // The number is stored in two bytes, low byte first. Showing message 3 also makes 1 and 2
    // count as read, so one message of four remains unread.
    EXPECT_EQ(Bytes(dir_ + "/lastread"), (std::vector<uint8_t>{3, 0}));
    EXPECT_EQ(Plugin().MsgBaseGetUnreadMessageNumber(), 1);
    ASSERT_EQ(Plugin().MsgBaseMove(1, 0), 1);
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Bytes(dir_ + "/lastread"), (std::vector<uint8_t>{3, 0}));
    EXPECT_EQ(Plugin().MsgBaseGetUnreadMessageNumber(), 1) << "going back does not raise it";

    const std::vector<uint8_t> tail = {0xDE, 0xAD, 0xBE, 0xEF};
    // Bytes behind the number must survive, so the file has to be updated in place and not written
    // anew with two bytes.
    ASSERT_TRUE(fx::WriteLastRead(dir_, 3, tail));
    Plugin().Done();
    HostServices services{};
    // Done and Init together stand for a restart: the plugin has to find its place from the file,
    // not from memory. The file says 3, so it starts on message 4.
    ASSERT_EQ(Plugin().Init(&services), 1);
    ASSERT_EQ(Select(dir_), 1);
    EXPECT_EQ(Plugin().MsgBaseGetCurrentMessageNumber(), 4);
    EXPECT_EQ(CurrentFrom(), "Sender 4");
    std::vector<uint8_t> expected = {4, 0};
    expected.insert(expected.end(), tail.begin(), tail.end());
    // CurrentFrom() above has shown message 4, which raised the number from 3 to 4 in front of the
    // unchanged tail.
    EXPECT_EQ(Bytes(dir_ + "/lastread"), expected);
    EXPECT_EQ(Plugin().MsgBaseGetUnreadMessageNumber(), 0);

    // All read: the next start stands on the last message.
    Plugin().Done();
    ASSERT_EQ(Plugin().Init(&services), 1);
    // No message lies above 4, so there is no first unread one to start on and the last message is
    // taken instead.
    ASSERT_EQ(Select(dir_), 1);
    EXPECT_EQ(Plugin().MsgBaseGetCurrentMessageNumber(), 4);
}

// A file of fewer than two bytes holds no usable number. If the single byte 7 were taken as one,
// message 7 would count as read and the area would open at position 2 instead of 1. Showing
// message 7 then writes a complete number, {7, 0}.
TEST_F(PostboxTest, ShortLastreadFilesCountAsZeroAndGrowToTwoBytes) {
    for (const std::vector<uint8_t>& content : {std::vector<uint8_t>{}, std::vector<uint8_t>{7}}) {
        SCOPED_TRACE(content.size());
        fs::remove_all(dir_);
        ASSERT_TRUE(fx::WriteStoredMessage(dir_, 1, Numbered(1)));
        ASSERT_TRUE(fx::WriteStoredMessage(dir_, 7, Numbered(7)));
        ASSERT_TRUE(fx::WriteLastReadBytes(dir_, content));

        // Restarts the plugin for each content, so that the second round does not go on from the
        // position and number it remembers from the first.
        Plugin().Done();
        HostServices services{};
        ASSERT_EQ(Plugin().Init(&services), 1);
        ASSERT_EQ(Select(dir_), 1);
        EXPECT_EQ(Plugin().MsgBaseGetCurrentMessageNumber(), 1);
        EXPECT_EQ(Bytes(dir_ + "/lastread"), content);  // selecting loaded nothing
        EXPECT_EQ(Plugin().MsgBaseMove(0, 1), 2);
        ASSERT_NE(Current(), nullptr);
        EXPECT_EQ(Bytes(dir_ + "/lastread"), (std::vector<uint8_t>{7, 0}));
    }
}

// Files cut, emptied or stretched: every one is read from what it holds.
TEST_F(PostboxTest, ReadsDamagedAndOversizedFilesWithinTheirBytes) {
    StoredMessage base = Numbered(1);
    base.netmailKludges = false;
    base.body = "Text\r";
    const std::vector<uint8_t> full = fx::EncodeStoredMessage(base);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string from, to, subject;
        uint16_t fromNet;
        std::string text;
    };
    // The text starts at byte 190, behind the fixed header, so this copy is a complete header with
    // no text.
    std::vector<uint8_t> header190(full.begin(), full.begin() + 190);
    std::vector<uint8_t> header100(full.begin(), full.begin() + 100);
    std::vector<uint8_t> big = header190;
    // Longer than the 66000 bytes that are taken, with a carriage return every 80 bytes. It gets
    // no closing NUL, so its end has to come from the limit.
    std::string bigText(70000, 'x');
    for (size_t i = 0; i < bigText.size(); i += 80)
        bigText[i] = '\r';
    big.insert(big.end(), bigText.begin(), bigText.end());
    std::vector<uint8_t> noNul = full;
    noNul.pop_back();  // text without its closing NUL

    // What a file does not hold comes out as an empty string or 0, and the text is never null. In
    // the 100-byte file the two names take 72 bytes, leaving 28 for the subject, enough for
    // "Subject 1", while the net number lies beyond the cut and reads as 0. Three bytes give just
    // "Sen".
    const std::vector<Case> cases = {
        {"header only", header190, "Sender 1", "Receiver 1", "Subject 1", 5001, ""},
        // 100 bytes hold both names and the start of the subject, no numbers.
        {"cut inside subject", header100, "Sender 1", "Receiver 1", "Subject 1", 0, ""},
        {"empty file", {}, "", "", "", 0, ""},
        {"cut in from name", std::vector<uint8_t>(full.begin(), full.begin() + 3), "Sen", "", "", 0,
         ""},
        {"text without NUL", noNul, "Sender 1", "Receiver 1", "Subject 1", 5001, "Text\r"},
        {"text over 66000 bytes", big, "Sender 1", "Receiver 1", "Subject 1", 5001,
         bigText.substr(0, 66000)},
    };
    int number = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fx::WriteBytes(dir_ + "/" + std::to_string(number) + ".msg", c.bytes));
        // The files pile up in one directory, so each round also checks that selecting the open
        // area again finds the message just added.
        ASSERT_EQ(Select(dir_), 1);
        ASSERT_EQ(Plugin().MsgBaseMove(number, 0), number);
        MessageRecord* r = Current();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(std::string(r->fromName), c.from);
        EXPECT_EQ(std::string(r->toName), c.to);
        EXPECT_EQ(std::string(r->subject), c.subject);
        EXPECT_EQ(r->from.net, c.fromNet);
        ASSERT_NE(r->text, nullptr);
        EXPECT_EQ(std::string(r->text), c.text);
        ++number;
    }
}

// A long text followed by a short one: no byte of the first may show through.
TEST_F(PostboxTest, ShorterTextLeavesNothingOfTheLongerOne) {
    // The long message is read first so that a reused text buffer would be full of L's. The second
    // file ends in a single "S" without NUL, so a reader that did not close the string itself
    // would return the S followed by what was left.
    StoredMessage longOne = Numbered(1);
    longOne.body = std::string(5000, 'L') + "\r";
    StoredMessage shortOne = Numbered(2);
    shortOne.netmailKludges = false;
    shortOne.nulTerminated = false;
    shortOne.body = "S";
    ASSERT_TRUE(fx::WriteMsgArea(dir_, {longOne, shortOne}));
    ASSERT_EQ(Select(dir_), 1);
    // MessageText counts the closing NUL, strlen does not, hence the - 1.
    ASSERT_EQ(std::strlen(Current()->text), fx::MessageText(longOne).size() - 1);
    ASSERT_EQ(Plugin().MsgBaseMove(0, 1), 2);
    EXPECT_STREQ(Current()->text, "S");
}

// A message file is a number above zero, without sign or leading zeros, followed by .msg in either
// case. That leaves 1.msg and 12.MSG; the directory 5.msg has a fitting name but is not a file.
TEST_F(PostboxTest, OddFileNamesAreNotMessages) {
    ASSERT_TRUE(fx::WriteStoredMessage(dir_, 1, Numbered(1)));
    ASSERT_TRUE(fx::WriteStoredMessageAs(dir_, "-1.msg", Numbered(91)));
    ASSERT_TRUE(fx::WriteStoredMessageAs(dir_, "0.msg", Numbered(90)));
    ASSERT_TRUE(fx::WriteStoredMessageAs(dir_, "007.msg", Numbered(97)));
    ASSERT_TRUE(fx::WriteStoredMessageAs(dir_, "README.MSG", Numbered(98)));
    ASSERT_TRUE(fx::WriteStoredMessageAs(dir_, "12.MSG", Numbered(12)));
    fs::create_directories(dir_ + "/5.msg");

    ASSERT_EQ(Select(dir_), 1);
    EXPECT_EQ(Plugin().MsgBaseGetTotalMessageNumber(), 2);
    EXPECT_EQ(CurrentFrom(), "Sender 1");
    EXPECT_EQ(Plugin().MsgBaseMove(0, 1), 2);
    EXPECT_EQ(CurrentFrom(), "Sender 12");
    EXPECT_EQ(Plugin().MsgBaseMove(0, 1), -1);
}

// lastread holds 16 bits, so 65535 is the highest number it can store. Starting from 65534, the
// first unread message is 65535 at position 1. Showing 65536 leaves the stored number at 65535,
// yet the message can still be read and moved away from.
TEST_F(PostboxTest, NumbersAboveWhatLastreadHoldsAreReadButNotRemembered) {
    ASSERT_TRUE(fx::WriteStoredMessage(dir_, 65535, Numbered(1)));
    ASSERT_TRUE(fx::WriteStoredMessage(dir_, 65536, Numbered(2)));
    ASSERT_TRUE(fx::WriteLastRead(dir_, 65534));
    ASSERT_EQ(Select(dir_), 1);
    EXPECT_EQ(CurrentFrom(), "Sender 1");
    EXPECT_EQ(Plugin().MsgBaseMove(0, 1), 2);
    EXPECT_EQ(CurrentFrom(), "Sender 2");
    // Its low 16 bits would name message 0.
    EXPECT_EQ(Bytes(dir_ + "/lastread"), (std::vector<uint8_t>{0xFF, 0xFF}));
    EXPECT_EQ(Plugin().MsgBaseMove(0, 2), 1);
}

TEST_F(PostboxTest, AcceptsDirectoriesWithOrWithoutMessagesAndNothingElse) {
    ASSERT_TRUE(fx::WriteStoredMessage(dir_, 1, Numbered(1)));
    ASSERT_TRUE(fx::WriteLastRead(dir_, 1));
    fs::create_directories(root_ + "/empty");
    fs::create_directories(root_ + "/dirsonly/9.msg");
    ASSERT_TRUE(fx::WriteBytes(root_ + "/other/readme.txt", {1, 2, 3}));
    // A path to a JAM base names files such as echo.jhr and not a directory, so root_ + "/echo"
    // must be refused although a file of that base exists.
    ASSERT_TRUE(fx::WriteBytes(root_ + "/echo.jhr", {1, 2, 3}));

    EXPECT_EQ(Select(dir_), 1);
    EXPECT_EQ(Select(dir_ + "/"), 1);
    EXPECT_EQ(Select(dir_ + "\\"), 1);
    // Not a directory: a JAM base's name, a file, nothing at all.
    for (const std::string& path : {root_ + "/echo", root_ + "/echo.jhr", root_ + "/missing",
                                    dir_ + "/1.msg", std::string()}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Select(path), 0);
        // A refusal keeps the area that was current.
        EXPECT_EQ(Plugin().MsgBaseGetTotalMessageNumber(), 1);
        EXPECT_EQ(CurrentFrom(), "Sender 1");
    }
    // A directory without messages (a new system's netmail directory before
    // its first message) is an empty area, and no message of the area
    // before it shows up there.
    for (const std::string& path : {root_ + "/empty", root_ + "/dirsonly", root_ + "/other"}) {
        SCOPED_TRACE(path);
        // Goes back to an area with a message each time, so that there is a current message that
        // could wrongly show up in the empty area.
        ASSERT_EQ(Select(dir_), 1);
        EXPECT_EQ(Select(path), 1);
        EXPECT_EQ(Plugin().MsgBaseGetTotalMessageNumber(), 0);
        EXPECT_EQ(Plugin().MsgBaseGetCurrentMessageNumber(), 0);
        EXPECT_EQ(Plugin().MsgBaseMove(1, 0), -1);
        EXPECT_EQ(CurrentFrom(), "");
    }
    ASSERT_EQ(Select(dir_), 1);
    // A null area is accepted and changes nothing: the list and the current message stay as they
    // were.
    EXPECT_EQ(Plugin().MsgBaseSetCurrentEcho(nullptr), 1);
    EXPECT_EQ(Plugin().MsgBaseGetTotalMessageNumber(), 1);
    EXPECT_EQ(CurrentFrom(), "Sender 1");
}

// The environment variable stands for drive D, and the rest of the path is matched without regard
// to case. The lastread file must be updated and the message deleted under the spelling found on
// disk; a name rebuilt as 1.msg would miss 1.MSG on a file system that tells case apart.
TEST_F(PostboxTest, DosPathsResolveThroughTheDriveWithoutRegardToCase) {
    const std::string drive = root_ + "/drive_d";
    ASSERT_TRUE(fx::WriteStoredMessageAs(drive + "/Fido/MAIL/Kelmo", "1.MSG", Numbered(1)));
    ASSERT_TRUE(fx::WriteStoredMessage(drive + "/Fido/MAIL/Kelmo", 2, Numbered(2)));
    ASSERT_TRUE(fx::WriteLastReadBytes(drive + "/Fido/MAIL/Kelmo", {0, 0}));
    const korvina::fixtures::ScopedEnv driveD("KORVINA_DRIVE_D", drive.c_str());

    EXPECT_EQ(Select("d:\\fido\\mail\\kelmo"), 1);
    EXPECT_EQ(Plugin().MsgBaseGetTotalMessageNumber(), 2);
    EXPECT_EQ(CurrentFrom(), "Sender 1");
    EXPECT_EQ(Plugin().MsgBaseMove(0, 1), 2);
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Bytes(drive + "/Fido/MAIL/Kelmo/lastread"), (std::vector<uint8_t>{2, 0}));
    EXPECT_EQ(Plugin().MsgBaseDeleteMessage(1), 1);
    EXPECT_FALSE(fs::exists(drive + "/Fido/MAIL/Kelmo/1.MSG"));
}

TEST_F(PostboxTest, AnotherAreaDoesNotShowTheMessageOfThePreviousOne) {
    const std::string other = root_ + "/other";
    for (int n : {1, 2, 3})
        ASSERT_TRUE(fx::WriteStoredMessage(dir_, n, Numbered(n)));
    ASSERT_TRUE(fx::WriteLastRead(dir_, 2));
    ASSERT_TRUE(fx::WriteStoredMessage(other, 1, Numbered(41)));  // no lastread

    ASSERT_EQ(Select(dir_), 1);
    EXPECT_EQ(CurrentFrom(), "Sender 3");
    ASSERT_EQ(Select(other), 1);
    EXPECT_EQ(CurrentFrom(), "Sender 41");
    EXPECT_EQ(Plugin().MsgBaseMove(0, 1), -1);
    // Selecting the same area again keeps the message it stands on.
    ASSERT_EQ(Select(dir_), 1);
    ASSERT_EQ(Plugin().MsgBaseMove(1, 0), 1);
    // The trailing slash must not make this a different area. If it did, the area would be opened
    // anew, and as message 3 has been shown, it would start on the last message instead of staying
    // on the first.
    ASSERT_EQ(Select(dir_ + "/"), 1);
    EXPECT_EQ(CurrentFrom(), "Sender 1");
}

TEST_F(PostboxTest, GetMessageOfAnotherPositionReadsItWithoutMoving) {
    for (int n : {1, 2, 4})
        ASSERT_TRUE(fx::WriteStoredMessage(dir_, n, Numbered(n)));
    ASSERT_TRUE(fx::WriteLastRead(dir_, 1));
    ASSERT_EQ(Select(dir_), 1);

    // Position 3 is message 4, as number 3 is missing. The current message is the second, so this
    // read must neither move nor count as shown, even though it asks for the text.
    MessageRecord* third = Plugin().MsgBaseGetMessage(3, 1);
    ASSERT_NE(third, nullptr);
    EXPECT_STREQ(third->fromName, "Sender 4");
    EXPECT_EQ(third->to.net, 6004);
    EXPECT_EQ(std::string(third->text),
              fx::MessageText(Numbered(4)).substr(0, fx::MessageText(Numbered(4)).size() - 1));
    EXPECT_EQ(Plugin().MsgBaseGetMessage(9, 1), nullptr);
    EXPECT_EQ(Bytes(dir_ + "/lastread"), (std::vector<uint8_t>{1, 0})) << "not shown: not read";
    // A negative position is taken as the current message, unlike one past the end, which gives
    // null. The next move to position 3 confirms that none of these reads moved.
    EXPECT_EQ(Plugin().MsgBaseGetMessage(-4, 1)->fromName, std::string("Sender 2"));
    EXPECT_EQ(CurrentFrom(), "Sender 2");
    EXPECT_EQ(Plugin().MsgBaseMove(0, 1), 3);
}

// Delete removes the message's file and moves on to the one that followed;
// when it cannot, the user is told, and nothing changes.
TEST_F(PostboxTest, DeleteRemovesTheFileOrSaysWhyNot) {
    std::vector<std::string> boxes;
    // Takes the place of the real message box, so that the test does not wait for a user and can
    // check what would have been shown.
    const korvina::fixtures::ScopedHandler answer(
        korvina::platform::SetMessageBoxHandler,
        [&](void*, const std::string& text, const std::string& caption, unsigned) {
            boxes.push_back(caption + ": " + text);
            return korvina::platform::IDOK;
        });
    for (int n : {2, 3, 5})
        ASSERT_TRUE(fx::WriteStoredMessage(dir_, n, Numbered(n)));
    ASSERT_EQ(Select(dir_), 1);
    ASSERT_EQ(Plugin().MsgBaseMove(2, 0), 2);
    // Position 0 deletes the current message, here 3.msg. Position 2 then belongs to message 5, so
    // the position stays the same while the message changes.
    EXPECT_EQ(Plugin().MsgBaseDeleteMessage(0), 1);
    EXPECT_FALSE(fs::exists(dir_ + "/3.msg"));
    EXPECT_EQ(Plugin().MsgBaseGetTotalMessageNumber(), 2);
    EXPECT_EQ(Plugin().MsgBaseGetCurrentMessageNumber(), 2);
    EXPECT_EQ(CurrentFrom(), "Sender 5");
    // A position that does not exist is refused without a message box; the box is for a message
    // that is listed but cannot be removed.
    EXPECT_EQ(Plugin().MsgBaseDeleteMessage(9), 0);
    EXPECT_TRUE(boxes.empty());

    // Removed behind the reader's back: it says so and keeps its place.
    fs::remove(dir_ + "/5.msg");
    // Taken after the file was removed by hand, so the comparison below shows that the failed
    // deletion itself changed nothing on disk.
    const auto before = fx::SnapshotMsgDirectory(root_);
    EXPECT_EQ(Plugin().MsgBaseDeleteMessage(2), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
              "Delete Message: The message was not deleted: its file is no longer there.");
    EXPECT_EQ(Plugin().MsgBaseGetCurrentMessageNumber(), 2);
    EXPECT_TRUE(fx::SnapshotMsgDirectory(root_) == before);

    // The list is read anew with the next deletion: the last one goes.
    EXPECT_EQ(Plugin().MsgBaseDeleteMessage(1), 1);
    EXPECT_EQ(Plugin().MsgBaseGetTotalMessageNumber(), 0);
    EXPECT_EQ(Plugin().MsgBaseGetCurrentMessageNumber(), 0);
    EXPECT_STREQ(Current()->fromName, "");
}

// A whole reading session changes no byte of the directory except the first
// two of the lastread file.
TEST_F(PostboxTest, ReadingWritesNothingButTheLastreadNumber) {
    std::vector<StoredMessage> messages;
    for (int n = 1; n <= 5; ++n)
        messages.push_back(Numbered(n));
    ASSERT_TRUE(fx::WriteMsgArea(dir_, messages));
    ASSERT_TRUE(fx::WriteLastRead(dir_, 1, {9, 9, 9}));
    ASSERT_TRUE(fx::WriteStoredMessageAs(dir_, "007.msg", Numbered(7)));
    ASSERT_TRUE(fx::WriteBytes(dir_ + "/sub/3.msg", fx::EncodeStoredMessage(Numbered(3))));
    const auto before = fx::SnapshotMsgDirectory(root_);

    ASSERT_EQ(Select(dir_), 1);
    // Reading starts at position 2, after lastread 1. The loop moves before it reads, so it shows
    // messages 3, 4 and 5 and ends when the move returns -1.
    while (Plugin().MsgBaseMove(0, 1) > 0)
        Plugin().MsgBaseGetMessage(0, 1);
    Plugin().MsgBaseGetMessage(2, 1);
    // Neither 7 nor -1 is a position: 007.msg and the file in the subdirectory do not count as
    // messages. Both calls are there to show that refused moves write nothing.
    Plugin().MsgBaseMove(7, 0);
    Plugin().MsgBaseMove(-1, 0);
    Plugin().MsgBaseGetTotalMessageNumber();
    Plugin().MsgBaseSetCurrentEcho(nullptr);

    auto after = fx::SnapshotMsgDirectory(root_);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after["mail/lastread"], (std::vector<uint8_t>{5, 0, 9, 9, 9}));
    // With the one permitted change checked, the old bytes are put back, so that a single
    // comparison covers all the other files.
    after["mail/lastread"] = before.at("mail/lastread");
    EXPECT_TRUE(after == before);
}

// The host may call Done without Init, and nothing else before Init.
TEST(PostboxLifecycle, EntryPointsAreSafeWithoutInit) {
    ASSERT_TRUE(Plugin().library.IsLoaded());
    // No fixture here, so no Init has run for this test. Done is called twice to show that a
    // second call with nothing open is harmless as well.
    Plugin().Done();
    Plugin().Done();
    const EchoInfo e = Echo("/nonexistent");
    EXPECT_EQ(Plugin().MsgBaseSetCurrentEcho(&e), 0);
    EXPECT_EQ(Plugin().MsgBaseGetTotalMessageNumber(), 0);
    EXPECT_EQ(Plugin().MsgBaseGetCurrentMessageNumber(), 0);
    EXPECT_EQ(Plugin().MsgBaseMove(1, 0), -1);
    // Without Init the answer is null, in contrast to an open area without messages, which gives a
    // blank record.
    EXPECT_EQ(Plugin().MsgBaseGetMessage(0, 1), nullptr);
}

}  // namespace
