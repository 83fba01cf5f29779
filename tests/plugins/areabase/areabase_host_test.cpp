// tossersetup.dll and areabase.dll loaded by the real host loader from a
// plugins.cfg, and JAM areas read through the host's dispatch as the panels
// reach them.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "host/core/plugin_host.h"
#include "host/core/services.h"
#include "host/core/settings.h"
#include "platform/dospath.h"
#include "tests/support/fastecho_writer.h"
#include "tests/support/jam_writer.h"
#include "tests/support/scoped.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
namespace fx = korvina::fixtures;

// Each test gets a run directory with the two plug-ins and a separate tree standing in for drive
// D. SetUp only lays out files and surroundings; a test writes its areas and the FastEcho
// configuration first and then calls Load, since the echo list comes from that configuration.
class AreabaseHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        d_ = dir_ / "d";
        fs::create_directories(d_ + "/Fido/FE");
        fs::create_directories(d_ + "/Fido/Jam");
        fs::create_directories(dir_ / "run/plugins");
        fs::create_symlink(TOSSERSETUP_DLL, dir_ / "run/plugins/tossersetup.dll");
        fs::create_symlink(AREABASE_DLL, dir_ / "run/plugins/areabase.dll");
        // The first name differs in case from the link made above, so loading also shows that the
        // case of a listed name does not matter.
        std::ofstream(dir_ / "run/plugins.cfg") << "TosserSetup.dll\nareabase.dll\n";
        drive_.emplace("KORVINA_DRIVE_D", d_.c_str());
        korvina::SetSettingsPathForTesting(dir_ / "run/korvina.cfg");
        // The tests load "plugins" as a relative path, which needs the run directory to be
        // current.
        cwd_.emplace(dir_ / "run");
        // The plug-ins ask the host for the user's name.
        korvina::SetCurrentHost(&host_);
    }
    // A test may have unloaded the host already, so Unload must bear a second call. It comes
    // before the host stops being current and before the members put the surroundings back.
    void TearDown() override {
        host_.Unload();
        korvina::SetCurrentHost(nullptr);
    }

    // Message i has the subject "<tag> i" and the text "Body i", so a test can tell from the
    // content which message it was given.
    static fx::JamBaseLayout Base(const std::string& tag, int count, uint32_t lastRead) {
        fx::JamBaseLayout layout;
        for (int i = 1; i <= count; ++i) {
            layout.messages.push_back(fx::JamEchoMessage("From " + tag, "All",
                                                         tag + " " + std::to_string(i),
                                                         "Body " + std::to_string(i) + "\r"));
        }
        // Zero stands for a user who has read nothing here: no last-read record is written at all.
        if (lastRead > 0)
            layout.lastReads = {{"Fred Sample", lastRead, lastRead}};
        return layout;
    }

    // Members are destroyed from the last to the first: the host goes first, then the working
    // directory and the variable are restored, and the scratch directory is removed when nothing
    // stands in it any more.
    korvina::fixtures::ScratchDir dir_;
    std::string d_;
    std::optional<korvina::fixtures::ScopedEnv> drive_;
    std::optional<korvina::fixtures::ScopedCurrentDirectory> cwd_;
    korvina::PluginHost host_;
};

TEST_F(AreabaseHostTest, ReadsJamAreasThroughLoaderAndDispatch) {
    ASSERT_TRUE(fx::WriteJamBase(d_ + "/Fido/Jam/RUTEST", Base("ru", 3, 2)));
    ASSERT_TRUE(fx::WriteJamBase(d_ + "/Fido/Jam/general", Base("su", 5, 0)));
    fx::FastEchoLayout cfg;
    // One area has a DOS path whose case differs from the files on disk, one a native path, and
    // one names a base that does not exist.
    cfg.areas = {{"RU.TEST", "d:\\fido\\jam\\rutest", "Testing"},
                 {"SU.GENERAL", d_ + "/Fido/Jam/general", "General"},
                 {"NO.BASE", "d:\\fido\\jam\\nobase", "Never tossed"}};
    cfg.nodeCount = 3;
    cfg.nodeRecordSize = 200;
    ASSERT_TRUE(fx::WriteFastEchoConfig(d_ + "/Fido/FE/FASTECHO.CFG", cfg));
    // Taken before the plug-ins load, so that a file touched by mere loading or reading would show
    // up at the end.
    const auto before = dir_.Snapshot();

    host_.Load("plugins");
    ASSERT_EQ(host_.EchoCount(), 3);
    EXPECT_STREQ(host_.Echo(0)->path, "d:\\fido\\jam\\rutest");
    EXPECT_STREQ(host_.Echo(2)->description, "Never tossed");

    // The echo list's numbers, with no echo current.
    EXPECT_EQ(host_.TotalMessages("ru.test"), 3);
    // Messages 1 and 2 of 3 are read, which makes 3 the current one.
    EXPECT_EQ(host_.CurrentMessageNumber("RU.TEST"), 3) << "after the highest read";
    EXPECT_EQ(host_.TotalMessages("SU.GENERAL"), 5);
    // An area without a base stays in the list, and -1 sets it apart from an empty one.
    EXPECT_EQ(host_.TotalMessages("NO.BASE"), -1);
    EXPECT_EQ(host_.CurrentEchoName(), nullptr);

    ASSERT_EQ(host_.SelectEcho("RU.TEST"), 1);
    // With 0 as second argument Move goes to the given number and returns it.
    ASSERT_EQ(host_.Move(host_.CurrentMessageNumber(nullptr), 0), 3);
    MessageRecord* m = host_.GetMessage(0, 1);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->fromName, "From ru");
    EXPECT_STREQ(m->subject, "ru 3");
    EXPECT_STREQ(m->text, "Body 3\r\x01SEEN-BY: 5020/1 2\r\x01PATH: 5020/1\r");
    // From the current message, 1 steps forward and 2 steps back: there is nothing after 3, and
    // back from 3 is 2. A failed move returns -1 and leaves the position as it was.
    EXPECT_EQ(host_.Move(0, 1), -1);
    EXPECT_EQ(host_.Move(0, 2), 2);
    EXPECT_EQ(host_.Move(4, 0), -1);

    // Counting another area leaves this one current, where it was.
    EXPECT_EQ(host_.TotalMessages("SU.GENERAL"), 5);
    EXPECT_STREQ(host_.CurrentEchoName(), "RU.TEST");
    EXPECT_EQ(host_.CurrentMessageNumber(nullptr), 2);
    EXPECT_STREQ(host_.GetMessage(0, 0)->subject, "ru 2");

    // Deleting: the message is gone and the next one is current.
    EXPECT_EQ(host_.DeleteMessage(2), 0);
    EXPECT_EQ(host_.TotalMessages(nullptr), 2);
    EXPECT_STREQ(host_.GetMessage(0, 0)->subject, "ru 3");
    // A failed selection keeps the area that was current.
    EXPECT_EQ(host_.SelectEcho("NO.BASE"), 0);
    EXPECT_STREQ(host_.CurrentEchoName(), "RU.TEST");

    ASSERT_EQ(host_.SelectEcho("su.general"), 1);
    // Without a last-read record the area opens at its first message.
    EXPECT_EQ(host_.CurrentMessageNumber(nullptr), 1);
    EXPECT_EQ(host_.GetMessage(5, 1)->subject, std::string("su 5"));

    host_.Unload();
    // Only the area read and deleted from changed.
    auto after = dir_.Snapshot();
    // The deletion must alter these three files. Their old state is then put back into the map, so
    // that the comparison below covers everything else, the base's text file included.
    for (const char* ext : {".jhr", ".jdx", ".jlr"}) {
        const std::string path = d_ + "/Fido/Jam/RUTEST" + ext;
        EXPECT_NE(after.at(path), before.at(path)) << path;
        after[path] = before.at(path);
    }
    EXPECT_EQ(after, before);
}

// What the header holds beyond the record, through HostGetMessageInfo: the
// fixed part's dates, attributes and reply links (JAM numbers turned into
// the positions the base takes), MSGID and REPLY, and the CHRS and TZUTC
// kludges; and HostGetAreaInfo through tossersetup.
TEST_F(AreabaseHostTest, MessageInfoFromTheJamHeader) {
    fx::JamBaseLayout layout;
    // The three messages get the numbers 100, 101 and 102 at positions 1, 2 and 3, so a number
    // passed on in place of a position is noticed.
    layout.baseMessageNumber = 100;  // numbers as a packed base has them
    layout.messages.push_back(fx::JamEchoMessage(
        "Ivan", "All", "first", "Body\r", "2:5020/1 00000001", {"CHRS: KOI8-R 2", "TZUTC: 0300"}));
    layout.messages.push_back(fx::JamEchoMessage("Petr", "Ivan", "Re: first", "Body\r",
                                                 "2:5020/2 00000002", {"TZUTC: -0500"}));
    layout.messages.back().subfields.push_back({fx::kJamReplyId, "2:5020/1 00000001", {}});
    layout.messages.back().attribute =
        KORVINA_MSG_PRIVATE | KORVINA_MSG_READ | KORVINA_MSG_TYPEECHO;
    layout.messages.push_back(fx::JamEchoMessage("Olga", "All", "third", "Body\r", {}, {"CHRS"}));
    fx::JamFiles files = fx::BuildJamBase(layout);
    const size_t first = files.headerOffsets[0], second = files.headerOffsets[1];
    // The offsets count from the start of a message's fixed header: reply links at 24, 28 and 32,
    // dates at 36, 40 and 44.
    files.jhr = fx::edit::SetU32(files.jhr, first + 28, 101);  // first answer: #2
    files.jhr = fx::edit::SetU32(files.jhr, first + 36, 1700000000);
    files.jhr = fx::edit::SetU32(files.jhr, first + 40, 1700001800);  // read: not shown
    files.jhr = fx::edit::SetU32(files.jhr, first + 44, 1700003600);  // tossed
    files.jhr = fx::edit::SetU32(files.jhr, second + 24, 100);        // answers #1
    files.jhr = fx::edit::SetU32(files.jhr, second + 32, 999);        // no such message
    ASSERT_TRUE(fx::WriteJamFiles(d_ + "/Fido/Jam/RUTEST", files));
    fx::FastEchoLayout cfg;
    cfg.areas = {{"RU.TEST", "d:\\fido\\jam\\rutest", "Testing"}};
    ASSERT_TRUE(fx::WriteFastEchoConfig(d_ + "/Fido/FE/FASTECHO.CFG", cfg));
    host_.Load("plugins");

    AreaInfo area{};
    // The caller states the size of its structure before the call; MessageInfo below needs the
    // same.
    area.size = sizeof area;
    ASSERT_EQ(host_.GetAreaInfo(0, &area), 1);
    EXPECT_EQ(area.kind, KORVINA_AREA_ECHO);
    EXPECT_EQ(area.address.zone, 0);
    EXPECT_STREQ(area.charset, "");
    // Areas count from 0, so with a single area index 1 is already past the end.
    EXPECT_EQ(host_.GetAreaInfo(1, &area), 0);

    ASSERT_EQ(host_.SelectEcho("RU.TEST"), 1);
    MessageInfo info{};
    info.size = sizeof info;
    ASSERT_EQ(host_.GetMessageInfo(1, &info), 1);
    EXPECT_EQ(info.number, 100) << "the JAM message number";
    EXPECT_EQ(info.position, 1);
    EXPECT_EQ(info.count, 3);
    EXPECT_EQ(info.written, 1700000000u);
    EXPECT_EQ(info.arrived, 1700003600u);
    // Number 101 in a base starting at 100 is position 101 - 100 + 1 = 2.
    EXPECT_EQ(info.reply1st, 2);
    EXPECT_EQ(info.replyTo, 0);
    EXPECT_STREQ(info.msgid, "2:5020/1 00000001");
    EXPECT_STREQ(info.charset, "KOI8-R 2");
    EXPECT_EQ(info.flags, KORVINA_INFO_TZUTC);
    // The kludge gives hours and minutes, the field minutes: 0300 is 3 * 60 = 180, and -0500
    // further down is -300.
    EXPECT_EQ(info.tzutc, 180);

    ASSERT_EQ(host_.GetMessageInfo(2, &info), 1);
    EXPECT_EQ(info.attributes, KORVINA_MSG_PRIVATE | KORVINA_MSG_READ | KORVINA_MSG_TYPEECHO);
    EXPECT_EQ(info.replyTo, 1);
    // The link to number 999 leads to no message and comes out as 0, the same as no link.
    EXPECT_EQ(info.replyNext, 0);
    EXPECT_STREQ(info.reply, "2:5020/1 00000001");
    // The structure still held "KOI8-R 2" from the first message, so a field without a kludge has
    // to be cleared, not skipped.
    EXPECT_STREQ(info.charset, "");
    EXPECT_EQ(info.tzutc, -300);

    // The current message (the .jlr names none: the first) and an empty CHRS.
    ASSERT_EQ(host_.Move(3, 0), 3);
    ASSERT_EQ(host_.GetMessageInfo(0, &info), 1);
    EXPECT_EQ(info.position, 3);
    EXPECT_EQ(info.number, 102);
    EXPECT_STREQ(info.charset, "");
    // Without TZUTC the flag is clear, which tells an unknown offset from one of zero.
    EXPECT_EQ(info.flags, 0u);
    EXPECT_EQ(host_.GetMessageInfo(4, &info), 0);
}

}  // namespace
