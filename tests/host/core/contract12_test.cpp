// The pieces of contract 1.2 through the real loader: MessageInfo and
// AreaInfo forwarded to the plug-in that has them, with the size agreement
// between older and newer sides, the plug-in settings, and a plug-in built
// against the 1.1 header that must keep working.
#include <gmock/gmock.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/core/services.h"
#include "host/core/settings.h"
#include "tests/host/core/host_fixture.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using Contract12Test = HostFixture;

// Builds a record whose bytes are all 0x55 except its size field, so a test can tell what a call
// wrote from what it left alone. A smaller size poses as an older caller while the storage stays
// full length, so the bytes past the claimed end can still be read. Record must be plain data with
// a size member, because it is filled with memset.
template <typename Record>
Record Fresh(uint32_t size = sizeof(Record)) {
    Record r;
    std::memset(&r, 0x55, sizeof r);  // so that every byte left alone shows
    // Has to come after the memset, which would overwrite the size with 0x55 bytes.
    r.size = size;
    return r;
}

TEST_F(Contract12Test, MessageInfoComesFromTheCurrentBase) {
    StandardBehaviour();
    LoadTags({"area1", "base1"});
    const HostServices& s = korvina::Services();

    MessageInfo info = Fresh<MessageInfo>();
    EXPECT_EQ(s.HostGetMessageInfo(1, &info), 0) << "no echo, no base";

    ASSERT_EQ(s.HostSetCurrentEcho("ECHO.B"), 1);
    // Drops what loading and opening the echo logged, so that the log compared below holds only
    // the MessageInfo calls.
    recorder::Log().clear();
    EXPECT_EQ(s.HostGetMessageInfo(3, &info), 1);
    EXPECT_EQ(info.size, sizeof(MessageInfo));
    // The number is the message's own and the position its place in the base: here position 3
    // carries number 103.
    EXPECT_EQ(info.number, 103);
    EXPECT_EQ(info.position, 3);
    EXPECT_EQ(info.count, 4);
    EXPECT_EQ(info.attributes, KORVINA_MSG_PRIVATE);
    EXPECT_STREQ(info.msgid, "2:5020/1 00000003");
    EXPECT_STREQ(info.charset, "base1");
    // 0 is the current message (2), as for HostGetMessage; nothing moves.
    EXPECT_EQ(s.HostGetMessageInfo(0, &info), 1);
    EXPECT_EQ(info.position, 2);
    // One past the count of 4. The base itself turns it down: the call still shows in its log
    // below.
    EXPECT_EQ(s.HostGetMessageInfo(5, &info), 0);
    EXPECT_THAT(recorder::LogOf("base1"),
                ElementsAre("MsgBaseGetMessageInfo(3)", "MsgBaseGetMessageInfo(0)",
                            "MsgBaseGetMessageInfo(5)"));

    // A record the host cannot trust never reaches the base.
    EXPECT_EQ(s.HostGetMessageInfo(1, nullptr), 0);
    MessageInfo tiny = Fresh<MessageInfo>(2);
    EXPECT_EQ(s.HostGetMessageInfo(1, &tiny), 0);
    // Still the three calls from above, so the null record and the two-byte one were both refused
    // by the host.
    EXPECT_EQ(recorder::LogOf("base1").size(), 3u);
}

TEST_F(Contract12Test, OlderAndNewerSidesSeeOnlyWhatBothKnow) {
    StandardBehaviour();
    LoadTags({"area1", "base1"});
    const HostServices& s = korvina::Services();
    ASSERT_EQ(s.HostSetCurrentEcho("ECHO.A"), 1);

    // An older caller: its record ends before msgid, and the base writes not
    // one byte past it.
    MessageInfo older = Fresh<MessageInfo>(offsetof(MessageInfo, msgid));
    ASSERT_EQ(s.HostGetMessageInfo(1, &older), 1);
    EXPECT_EQ(older.size, offsetof(MessageInfo, msgid));
    EXPECT_EQ(older.number, 101);
    // The first byte past the claimed size; the next check looks at a byte further on, at the end
    // of charset.
    EXPECT_EQ(static_cast<unsigned char>(older.msgid[0]), 0x55);
    EXPECT_EQ(static_cast<unsigned char>(older.charset[KORVINA_INFO_CHARSET - 1]), 0x55);

    // An older base: it knows less than the caller and says how much it filled.
    recorder::Of("base1").infoSize = offsetof(MessageInfo, reply);
    MessageInfo newer = Fresh<MessageInfo>();
    ASSERT_EQ(s.HostGetMessageInfo(1, &newer), 1);
    // The size comes back lowered to what the base filled, which tells the caller which fields
    // hold data. The rest is not zeroed: reply keeps its 0x55.
    EXPECT_EQ(newer.size, offsetof(MessageInfo, reply));
    EXPECT_STREQ(newer.msgid, "2:5020/1 00000001");
    EXPECT_EQ(static_cast<unsigned char>(newer.reply[0]), 0x55);
}

TEST_F(Contract12Test, ABaseWithoutTheEntryPointTakesNoPart) {
    recorder::Of("area1").areas = {{"ECHO", "p"}};
    recorder::Of("readonly").accepts = {"*"};
    recorder::Of("readonly").total = 2;
    LoadTags({"area1", "readonly"});
    // Makes sure the premise holds: record 1, the second tag loaded, lacks the entry point, so the
    // host has to cope with a null pointer.
    ASSERT_EQ(host_.Record(1).MsgBaseGetMessageInfo, nullptr);
    ASSERT_NE(host_.Record(0).CfgGetAreaInfo, nullptr);
    const HostServices& s = korvina::Services();
    ASSERT_EQ(s.HostSetCurrentEcho("ECHO"), 1);
    MessageInfo info = Fresh<MessageInfo>();
    EXPECT_EQ(s.HostGetMessageInfo(1, &info), 0);
    // Four untouched 0x55 bytes: a failed call leaves the caller's record as it was.
    EXPECT_EQ(info.number, 0x55555555);
}

// Services number areas across all suppliers, while each supplier counts its own from 0. With two
// areas in area1, index 2 becomes area2's index 0; the recorded node and the log both show the
// translated index.
TEST_F(Contract12Test, AreaInfoIsAskedOfTheAreasSupplierByItsOwnIndex) {
    recorder::Of("area1").areas = {{"ONE", "p1"}, {"TWO", "p2"}};
    recorder::Of("area2").areas = {{"THREE", "p3"}};
    recorder::Of("area2").areaInfoSize = offsetof(AreaInfo, baseType);  // an older supplier
    LoadTags({"area1", "area2"});
    const HostServices& s = korvina::Services();
    recorder::Log().clear();

    AreaInfo info = Fresh<AreaInfo>();
    ASSERT_EQ(s.HostGetAreaInfo(1, &info), 1);
    EXPECT_EQ(info.kind, KORVINA_AREA_ECHO);
    EXPECT_EQ(info.address.node, 1);
    EXPECT_STREQ(info.charset, "area1");
    EXPECT_STREQ(info.baseType, "JAM");

    // Filled afresh because the first answer left "JAM" in baseType, which would hide whether the
    // older supplier wrote there.
    info = Fresh<AreaInfo>();
    ASSERT_EQ(s.HostGetAreaInfo(2, &info), 1);
    EXPECT_EQ(info.size, offsetof(AreaInfo, baseType));
    EXPECT_EQ(info.address.node, 0);
    EXPECT_STREQ(info.charset, "area2");
    EXPECT_EQ(static_cast<unsigned char>(info.baseType[0]), 0x55);

    // Three areas make 0 to 2 the valid range. Neither 3 nor -1 reaches a supplier, as the log of
    // just two calls shows.
    EXPECT_EQ(s.HostGetAreaInfo(3, &info), 0);
    EXPECT_EQ(s.HostGetAreaInfo(-1, &info), 0);
    EXPECT_THAT(recorder::Log(), ElementsAre("area1.CfgGetAreaInfo(1)", "area2.CfgGetAreaInfo(0)"));
}

// Reads in binary mode so that line ends are compared exactly as written. A file that cannot be
// opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(Contract12Test, PluginSettingsLiveInASectionOfTheirOwn) {
    WriteFile("korvina.cfg", "; mine\n[korvina]\nname=Ivan Petrov\n");
    LoadTags({});
    const HostServices& s = korvina::Services();

    EXPECT_STREQ(s.HostGetSetting("letterpad", "font", "fixed"), "fixed");
    // A null default comes back as an empty string, not as null.
    EXPECT_STREQ(s.HostGetSetting("letterpad", "font", nullptr), "");
    EXPECT_EQ(s.HostWriteSetting("letterpad", "font", "DejaVu Sans Mono,11"), 1);
    EXPECT_EQ(s.HostWriteSetting("stepper", "mode", "2"), 1);
    // Section and key are both matched without regard to case.
    EXPECT_STREQ(s.HostGetSetting("LetterPad", "FONT", "fixed"), "DejaVu Sans Mono,11");
    // A value cannot add lines to the file.
    EXPECT_EQ(s.HostWriteSetting("letterpad", "note", "one\n[korvina]\nname=X"), 1);
    // The whole file is compared, so the user's comment and the host's section must survive
    // untouched. Each line break in the value became a space, and note joined the existing
    // letterpad section although stepper was written before it.
    EXPECT_EQ(ReadAll(dir_ + "/korvina.cfg"),
              "; mine\n[korvina]\nname=Ivan Petrov\n[letterpad]\nfont=DejaVu Sans Mono,11\n"
              "note=one [korvina] name=X\n[stepper]\nmode=2\n");

    // The host's own section and names that would break the file are refused.
    EXPECT_STREQ(s.HostGetSetting("korvina", "name", "no"), "no");
    // The caller's default comes back, not the stored name, so the host's section looks absent in
    // whatever case it is spelled.
    EXPECT_STREQ(s.HostGetSetting("KORVINA", "name", "no"), "no");
    EXPECT_EQ(s.HostWriteSetting("Korvina", "name", "Evil"), 0);
    EXPECT_EQ(s.HostWriteSetting("a]b", "k", "v"), 0);
    EXPECT_EQ(s.HostWriteSetting("", "k", "v"), 0);
    EXPECT_EQ(s.HostWriteSetting(nullptr, "k", "v"), 0);
    // Each of these keys would read back as something else: "a=b" would split at its first equals
    // sign, a line break would start a new line, and a leading semicolon would make the line a
    // comment.
    EXPECT_EQ(s.HostWriteSetting("letterpad", "a=b", "v"), 0);
    EXPECT_EQ(s.HostWriteSetting("letterpad", "k\nname", "v"), 0);
    EXPECT_EQ(s.HostWriteSetting("letterpad", ";k", "v"), 0);
    EXPECT_EQ(s.HostWriteSetting("letterpad", nullptr, "v"), 0);
    EXPECT_STREQ(host_.UserName().c_str(), "Ivan Petrov");
    EXPECT_STREQ(korvina::ReadSetting("name", ""), "Ivan Petrov");

    // The write went through a temporary file beside it, renamed over.
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        EXPECT_THAT(entry.path().filename().string(),
                    ::testing::AnyOf("korvina.cfg", "plugins", "plugins.cfg"));
}

TEST_F(Contract12Test, APluginBuiltAgainstOneOneStillLoadsAndWorks) {
    StandardBehaviour();
    // Written before loading because the plug-in's Init logs the user name.
    WriteFile("korvina.cfg", "[korvina]\nname=Ivan Petrov\n");
    LoadTags({"area1", "base1", "v11"});
    ASSERT_EQ(host_.Panels()->Size(), 1);
    const HostServices& s = korvina::Services();
    ASSERT_EQ(s.HostSetCurrentEcho("ECHO.A"), 1);
    host_.Move(0, 1);
    // Unloading comes before the log is checked, since Done is expected as the last line.
    host_.Unload();
    // The older plug-in is given the host's newer version, 0x1020000, and still gets through Init,
    // OnMove and Done. The move leaves it at message 3 of 4.
    EXPECT_THAT(LogWith("v11."),
                ElementsAre("v11.Init(version 0x1020000, areas 3, user Ivan Petrov)",
                            "v11.OnMove(3, ECHO.A, message 3, 3 of 4)", "v11.Done()"));
}

}  // namespace
