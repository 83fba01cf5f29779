// postsetup.dll and postbox.dll loaded by the real host loader from a
// plugins.cfg, and the netmail area read through the host's dispatch, as the
// panels reach it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/core/plugin_host.h"
#include "host/core/settings.h"
#include "platform/dospath.h"
#include "platform/files.h"
#include "platform/library.h"
#include "tests/support/msg_writer.h"
#include "tests/support/scoped.h"

namespace {

namespace fs = std::filesystem;
namespace fx = korvina::fixtures;

class PostboxHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fx::MakeTempMsgDirectory("postbox_host_test.");
        ASSERT_FALSE(root_.empty());
        mail_ = root_ + "/drive_d/Fido/Mail/KELMO";
        fs::create_directories(root_ + "/plugins");
        fs::create_symlink(POSTSETUP_DLL, root_ + "/plugins/postsetup.dll");
        fs::create_symlink(POSTBOX_DLL, root_ + "/plugins/postbox.dll");
        // The list holds a comment, a blank line and a name whose case differs from the file's, so
        // loading must cope with all three.
        ASSERT_TRUE(fx::WriteBytes(root_ + "/plugins.cfg",
                                   Text("; netmail only\nPostSetup.dll\n\npostbox.dll\n")));
        // The variable maps drive d: to this directory. The area's path, d:\fido\mail\kelmo, is in
        // lower case, so it finds Fido/Mail/KELMO only if case is ignored.
        drive_.emplace("KORVINA_DRIVE_D", (root_ + "/drive_d").c_str());
        korvina::SetSettingsPathForTesting(root_ + "/korvina.cfg");
        cwd_.emplace(root_);
    }
    // A test may have unloaded the host already, so Unload must bear a second call. The working
    // directory is put back before the root it lies in is deleted.
    void TearDown() override {
        host_.Unload();
        cwd_.reset();
        drive_.reset();
        fs::remove_all(root_);
    }

    static std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

    // Every field depends on n, so a field from the wrong message shows: message 2 goes from
    // 2:5020/2 to 2:5030/102.4.
    static fx::StoredMessage Message(int n) {
        fx::StoredMessage m;
        m.from = "Sender " + std::to_string(n);
        m.to = "Point " + std::to_string(n);
        m.subject = "Netmail " + std::to_string(n);
        m.orig = {2, 5020, static_cast<uint16_t>(n), 0};
        m.dest = {2, 5030, static_cast<uint16_t>(100 + n), 4};
        m.msgid = "2:5020/" + std::to_string(n) + " 0000000" + std::to_string(n);
        m.body = "Text " + std::to_string(n) + "\r";
        return m;
    }

    std::string root_, mail_;
    std::optional<korvina::fixtures::ScopedEnv> drive_;
    std::optional<korvina::fixtures::ScopedCurrentDirectory> cwd_;
    korvina::PluginHost host_;
};

TEST_F(PostboxHostTest, ReadsTheNetmailAreaThroughLoaderAndDispatch) {
    std::vector<fx::StoredMessage> messages = {Message(1), Message(2), Message(3)};
    ASSERT_TRUE(fx::WriteMsgArea(mail_, messages, 2));
    // Kept to prove at the end that reading and deleting changed nothing but what is expected.
    const auto before = fx::SnapshotMsgDirectory(mail_);

    host_.Load("plugins");
    ASSERT_EQ(host_.EchoCount(), 1);
    EXPECT_STREQ(host_.Echo(0)->name, "NetMail");
    EXPECT_STREQ(host_.Echo(0)->path, "d:\\fido\\mail\\kelmo");
    EXPECT_STREQ(host_.Echo(0)->description, "NetMail box");

    // The echo list's numbers, asked by name with no echo current.
    EXPECT_EQ(host_.TotalMessages("netmail"), 3);
    // Three messages less the two already read leave one.
    EXPECT_EQ(host_.UnreadMessages("netmail"), 1) << "read up to 2";
    EXPECT_EQ(host_.CurrentMessageNumber("NETMAIL"), 3);
    EXPECT_EQ(host_.CurrentEchoName(), nullptr);

    ASSERT_EQ(host_.SelectEcho("NetMail"), 1);
    ASSERT_EQ(host_.Move(1, 0), 1);
    // The first argument is a position to go to; with 0 there, the second steps, 1 forward and 2
    // back.
    ASSERT_EQ(host_.Move(0, 1), 2);
    MessageRecord* r = host_.GetMessage(0, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->fromName, "Sender 2");
    EXPECT_STREQ(r->toName, "Point 2");
    EXPECT_STREQ(r->subject, "Netmail 2");
    EXPECT_EQ(r->from.net, 5020);
    EXPECT_EQ(r->from.node, 2);
    EXPECT_EQ(r->to.net, 5030);
    EXPECT_EQ(r->to.node, 102);
    const std::string text = fx::MessageText(messages[1]);
    // The last byte of the expected text is left off because a string made from r->text stops at
    // its NUL.
    EXPECT_EQ(std::string(r->text), text.substr(0, text.size() - 1));

    EXPECT_EQ(host_.Move(0, 1), 3);
    EXPECT_STREQ(host_.GetMessage(0, 1)->fromName, "Sender 3");
    // A null name asks about the selected echo; reaching message 3 has left nothing unread.
    EXPECT_EQ(host_.UnreadMessages(nullptr), 0);
    EXPECT_EQ(host_.Move(0, 1), -1);  // no 4.msg
    EXPECT_EQ(host_.Move(4, 0), -1);  // beyond the total: the host refuses
    EXPECT_EQ(host_.Move(1, 0), 1);
    EXPECT_STREQ(host_.GetMessage(0, 1)->fromName, "Sender 1");
    EXPECT_EQ(host_.Move(0, 2), -1);  // nothing before 1.msg
    // Deleting removes the file; the next message is current.
    EXPECT_EQ(host_.DeleteMessage(1), KORVINA_SAVE_OK);
    EXPECT_EQ(host_.TotalMessages(nullptr), 2);
    EXPECT_STREQ(host_.GetMessage(0, 0)->fromName, "Sender 2");

    EXPECT_EQ(host_.SelectEcho(nullptr), 1);
    EXPECT_EQ(host_.UnreadMessages("NetMail"), 0);
    host_.Unload();

    auto after = fx::SnapshotMsgDirectory(mail_);
    // The read mark is a 16-bit number, low byte first. It stays at 3 although the reader went
    // back to 1 and only two messages remain.
    EXPECT_EQ(after["lastread"], (std::vector<uint8_t>{3, 0}));
    EXPECT_EQ(after.count("1.msg"), 0u);
    // The two expected changes, the mark and the deleted file, are undone in the snapshot;
    // everything else must then match byte for byte, so 2.msg and 3.msg were neither renumbered
    // nor altered.
    after["lastread"] = before.at("lastread");
    after["1.msg"] = before.at("1.msg");
    EXPECT_TRUE(after == before);
}

// A new system's netmail directory is empty until its first message: the
// area is served with no messages, and the first netmail can be written
// into it. A directory that is not there is listed but not served.
TEST_F(PostboxHostTest, AnEmptyDirectoryTakesTheFirstNetmailAndAMissingOneIsNotServed) {
    // The mail directory does not exist yet: the area is still listed, but selecting it gives 0
    // and its counts are -1, which sets it apart from an empty area with 0.
    host_.Load("plugins");
    ASSERT_EQ(host_.EchoCount(), 1);
    EXPECT_EQ(host_.SelectEcho("NetMail"), 0);
    EXPECT_EQ(host_.TotalMessages("NetMail"), -1);
    EXPECT_EQ(host_.UnreadMessages("NetMail"), -1);
    EXPECT_EQ(host_.Move(1, 0), KORVINA_MOVE_NO_BASE);
    // Unloading and loading again makes the plug-ins meet the directory afresh once it is there.
    host_.Unload();

    fs::create_directories(mail_);
    // A file that is not a message must not raise the total.
    ASSERT_TRUE(fx::WriteBytes(mail_ + "/notes.txt", Text("not a message")));
    host_.Load("plugins");
    ASSERT_EQ(host_.SelectEcho("NetMail"), 1);
    EXPECT_EQ(host_.TotalMessages("NetMail"), 0);
    EXPECT_EQ(host_.UnreadMessages("NetMail"), 0);
    // With no messages the host still hands out a record, with empty fields, rather than a null
    // pointer.
    EXPECT_EQ(host_.GetMessage(0, 1)->fromName[0], '\0');

    MessageRecord record{};
    std::strcpy(record.fromName, "Point 5");
    std::strcpy(record.toName, "Boss");
    std::strcpy(record.subject, "First netmail");
    record.from = {2, 5020, 1, 5};
    record.to = {2, 5020, 1, 0};
    // A writable array, since the record's text pointer is not const; it has to outlive the save
    // call.
    char text[] = "Hello, boss.\r";
    record.text = text;
    using SaveProc = int(KORVINA_CALL*)(const MessageRecord*, int);
    // The plug-in the host loaded: the same library, so the same open area.
    const auto postbox = korvina::platform::SharedLibrary::Load(POSTBOX_DLL);
    // The symbol comes without a type, so the cast must match the exported function's arguments
    // and calling convention.
    auto save = reinterpret_cast<SaveProc>(postbox.Symbol("MsgBaseSaveMessage"));
    ASSERT_NE(save, nullptr);
    ASSERT_EQ(save(&record, 0), 1);
    EXPECT_TRUE(fs::exists(mail_ + "/2.msg")) << "1.msg is left to the tosser";
    EXPECT_EQ(host_.TotalMessages("NetMail"), 1);
    ASSERT_EQ(host_.SelectEcho("NetMail"), 1);
    // Position 1 is the file 2.msg: positions count the files present, whatever their numbers.
    ASSERT_EQ(host_.Move(1, 0), 1);
    EXPECT_STREQ(host_.GetMessage(0, 1)->subject, "First netmail");
}

}  // namespace
