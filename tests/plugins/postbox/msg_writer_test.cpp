// Writing new stored messages: the next free number, never a file that is
// there, the header and the address kludges, and nothing left behind when
// the write fails.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "plugins/postbox/msg_writer.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace korvina::postbox;

// The tests save one sample netmail into scratch directories and check which number it gets, the
// bytes it is stored as and what else is in the directory afterwards. SaveStoredMessage picks the
// number and creates the file; BuildStoredMessage is called directly where only the layout
// matters. The sample has a point as sender and none as receiver, and its two zones differ, so
// swapped fields show. A result carries a number, or 0 and an error text.
MessageRecord Record(const char* text = "\x01MSGID: 2:5020/1234.5 1a2b3c4d\rHello\r") {
    MessageRecord r{};
    r.from = {2, 5020, 1234, 5};
    r.to = {1, 100, 7, 0};
    std::strcpy(r.fromName, "Pavel Kelmo");
    std::strcpy(r.toName, "Max Brown");
    std::strcpy(r.subject, "Re: Tea");
    // The record only points at the text, so the caller's buffer must live as long as the record
    // is used.
    r.text = const_cast<char*>(text);
    return r;
}

// A file that cannot be opened reads as empty, which fails a comparison with expected content.
std::vector<uint8_t> Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

TEST(MsgWriter, TheNextFreeNumber) {
    const struct {
        const char* name;
        std::vector<std::string> files;
        int want;
    } cases[] = {
        {"an empty directory: 1.msg is left to the tosser", {}, 2},
        {"a tosser's 1.msg high-water mark", {"1.msg"}, 2},
        {"gaps are not filled", {"1.msg", "5.msg", "7.msg"}, 8},
        {"names in any case", {"3.MSG", "12.Msg"}, 13},
        {"other names do not count", {"2.msg", "x9.msg", "9.msg.bak", "lastread", "10.txt"}, 3},
    };
    // The number is one above the highest that counts, and at least 2: 5 and 7 give 8, not 6,
    // while in the last case only 2.msg counts and gives 3.
    for (const auto& c : cases) {
        korvina::fixtures::ScratchDir dir;
        for (const std::string& f : c.files)
            std::ofstream(fs::path(dir.path()) / f) << "x";
        const SaveResult r = SaveStoredMessage(dir.path(), Record(), 0, 0);
        EXPECT_EQ(r.number, c.want) << c.name;
        EXPECT_TRUE(r.error.empty()) << c.name << ": " << r.error;
        // The files already there must still hold their single byte.
        for (const std::string& f : c.files)
            EXPECT_EQ(Bytes(fs::path(dir.path()) / f), std::vector<uint8_t>{'x'})
                << c.name << " " << f;
        // Exactly one more name than before: a temporary file left behind would be counted too.
        EXPECT_EQ(Names(dir.path()).size(), c.files.size() + 1) << c.name << ": a stray file";
    }
}

TEST(MsgWriter, ANumberTakenByAnotherWriterMeanwhileIsLeftAlone) {
    korvina::fixtures::ScratchDir dir;
    std::ofstream(fs::path(dir.path()) / "4.msg") << "old";
    std::vector<int> tried;
    // The callback runs with each number before its file is created. With 4.msg there the first
    // try is 5, which the callback takes, so creating must fail on an existing file and go on to
    // 6.
    const SaveResult r = SaveStoredMessage(dir.path(), Record(), 0, 0, [&](int n) {
        tried.push_back(n);
        if (n == 5)  // another program takes 5 just before us
            std::ofstream(fs::path(dir.path()) / "5.msg") << "theirs";
    });
    EXPECT_EQ(r.number, 6);
    EXPECT_EQ(tried, (std::vector<int>{5, 6}));
    EXPECT_EQ(Bytes(fs::path(dir.path()) / "5.msg"),
              (std::vector<uint8_t>{'t', 'h', 'e', 'i', 'r', 's'}));
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"4.msg", "5.msg", "6.msg"}));
}

TEST(MsgWriter, TheHeaderAndTheAddressKludges) {
    korvina::fixtures::ScratchDir dir;
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 are December 2026, written below
    // as "Dec 26".
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 4;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    const std::vector<uint8_t> b =
        BuildStoredMessage(Record(), KORVINA_MSG_PRIVATE | KORVINA_MSG_CRASH, t);
    // The helpers below index the bytes unchecked, so a short result has to end the test here.
    ASSERT_GT(b.size(), 190u);
    auto text = [&](size_t at) { return std::string(reinterpret_cast<const char*>(&b[at])); };
    // Words are stored low byte first: 5020 is 0x139C, so 0x9C comes before 0x13.
    auto u16 = [&](size_t at) { return b[at] | b[at + 1] << 8; };
    EXPECT_EQ(text(0), "Pavel Kelmo");
    EXPECT_EQ(text(36), "Max Brown");
    EXPECT_EQ(text(72), "Re: Tea");
    EXPECT_EQ(text(144), "04 Dec 26  09:05:07");
    EXPECT_EQ(u16(166), 7);     // destination node
    EXPECT_EQ(u16(168), 1234);  // origin node
    EXPECT_EQ(u16(172), 5020);  // origin net
    EXPECT_EQ(u16(174), 100);   // destination net
    EXPECT_EQ(u16(176), 1);     // destination zone
    EXPECT_EQ(u16(178), 2);     // origin zone
    EXPECT_EQ(u16(180), 0);     // destination point
    EXPECT_EQ(u16(182), 5);     // origin point
    // Private and crash were asked for; 0x0100, local, is added by the writer.
    EXPECT_EQ(u16(186), 0x0001 | 0x0002 | 0x0100);
    // INTL names the destination first. There is no TOPT line because the destination point is 0.
    // The literal is split before FMPT because F is a hex digit and would be read as part of the
    // \x01 escape.
    EXPECT_EQ(text(190),
              "\x01INTL 1:100/7 2:5020/1234\r\x01"
              "FMPT 5\r"
              "\x01MSGID: 2:5020/1234.5 1a2b3c4d\rHello\r");
    EXPECT_EQ(b.back(), 0);

    // The sender comes first in the arguments but second in INTL. Here only the receiver is a
    // point, so TOPT is written and FMPT is not, and INTL stands even within one zone.
    EXPECT_EQ(AddressKludges({2, 5020, 1, 0}, {2, 5020, 1234, 5}),
              "\x01INTL 2:5020/1234 2:5020/1\r\x01TOPT 5\r");
    EXPECT_EQ(StoredAttributes(0), 0x0101) << "private and local by default";
    // Once attributes are given, private is no longer assumed, but local is still added.
    EXPECT_EQ(StoredAttributes(KORVINA_MSG_HOLD | KORVINA_MSG_KILLSENT | KORVINA_MSG_FILEATTACH),
              0x0200 | 0x0080 | 0x0010 | 0x0100);
}

TEST(MsgWriter, AFullDiskOrAReadOnlyDirectoryLeavesTheDirectoryAsItWas) {
    korvina::fixtures::ScratchDir dir;
    EXPECT_FALSE(SaveStoredMessage((fs::path(dir.path()) / "missing").string(), Record(), 0, 0)
                     .error.empty());

    // A full disk: a small file system of its own, when this test may make one.
    const fs::path small = fs::path(dir.path()) / "small";
    fs::create_directory(small);
    // Skipping ends the test at this point, so without the right to mount only the missing
    // directory is checked.
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    std::ofstream(small / "1.msg") << "kept";
    // 64 KB of text cannot fit into 16 KB, so the write fails after the directory itself has
    // proved usable.
    std::string big(64 * 1024, 'x');
    MessageRecord r = Record(big.c_str());
    const SaveResult result = SaveStoredMessage(small.string(), r, 0, 0);
    EXPECT_EQ(result.number, 0);
    EXPECT_NE(result.error.find("the disk is full"), std::string::npos) << result.error;
    // The unfinished file must be gone; were it left, the next save would get 3 instead of 2.
    EXPECT_EQ(Names(small), std::set<std::string>{"1.msg"});
    // Room again: the same message goes in.
    r = Record();
    EXPECT_EQ(SaveStoredMessage(small.string(), r, 0, 0).number, 2);
    // A read-only directory (remounted so, which holds for root too).
    ASSERT_EQ(::mount(nullptr, small.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    const SaveResult readOnly = SaveStoredMessage(small.string(), r, 0, 0);
    EXPECT_EQ(readOnly.number, 0);
    EXPECT_NE(readOnly.error.find("cannot be written"), std::string::npos) << readOnly.error;
    EXPECT_EQ(Names(small), (std::set<std::string>{"1.msg", "2.msg"}));
    ::umount(small.c_str());
}

}  // namespace
