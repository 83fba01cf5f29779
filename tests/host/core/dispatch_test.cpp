// Dispatch through the groups: the area list and the map, echo selection,
// moves, messages, creation, save and delete with their vetoes, refresh.
#include <gmock/gmock.h>

#include <cstring>
#include <string>

#include "host/core/services.h"
#include "tests/host/core/host_fixture.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using DispatchTest = HostFixture;

std::string AreaName(const korvina::PluginHost& host, int index) {
    return host.Echo(index) != nullptr ? host.Echo(index)->name : "none";
}

TEST_F(DispatchTest, TheAreaListAndTheMapFollowListOrder) {
    recorder::Of("area1").areas = {{"ECHO.A", "pa"}, {"DUP", "d1"}, {"DUP", "d2"}};
    recorder::Of("area2").areas = {{"LONELY", "pl"}, {"ECHO.B", "pb"}};
    recorder::Of("base1").accepts = {"pa", "d2"};
    recorder::Of("base2").accepts = {"*"};
    recorder::Of("base2").total = 9;
    LoadTags({"area2", "base1", "area1", "base2"});

    // By plug-in in list order, then by each plug-in's index.
    ASSERT_EQ(host_.EchoCount(), 5);
    EXPECT_EQ(AreaName(host_, 0), "LONELY");
    EXPECT_EQ(AreaName(host_, 2), "ECHO.A");
    EXPECT_EQ(AreaName(host_, 4), "DUP");

    // The map holds member positions of the message base group.
    const korvina::MessageBaseGroup& bases = *host_.MessageBases();
    EXPECT_EQ(bases.BaseFor(0), 1);  // only base2 takes "pl"
    EXPECT_EQ(bases.BaseFor(1), 1);
    EXPECT_EQ(bases.BaseFor(2), 0);  // both would: the first listed wins
    EXPECT_EQ(bases.BaseFor(3), 1);
    EXPECT_EQ(bases.BaseFor(4), 0);
    EXPECT_EQ(bases.BaseFor(5), -1);
    // base2 is never asked about the areas base1 took, and every accepted
    // probe is followed by null to the plug-in that accepted.
    EXPECT_THAT(recorder::LogOf("base2"),
                ElementsAre("GetDescription()", "Init()", "MsgBaseSetCurrentEcho(LONELY|pl)",
                            "MsgBaseSetCurrentEcho(null)", "MsgBaseSetCurrentEcho(ECHO.B|pb)",
                            "MsgBaseSetCurrentEcho(null)", "MsgBaseSetCurrentEcho(DUP|d1)",
                            "MsgBaseSetCurrentEcho(null)"));
}

TEST_F(DispatchTest, SelectEchoFindsTheServedAreaOfThatName) {
    recorder::Of("area1").areas = {
        {"DUP", "d1"}, {"DUP", "d2"}, {"NOBASE", "pn"}, {"ECHO.A", "pa"}};
    recorder::Of("base1").accepts = {"d2", "pa"};
    LoadTags({"area1", "base1", "hook1", "panel1"});
    recorder::Log().clear();

    // Two areas of one name, only the second mapped: the second opens.
    EXPECT_EQ(host_.SelectEcho("dup"), 1);
    EXPECT_STREQ(host_.CurrentEchoName(), "dup");  // as the caller spelled it
    EXPECT_THAT(recorder::Log(),
                ElementsAre("base1.MsgBaseSetCurrentEcho(DUP|d2)", "hook1.OnSetCurrentEcho(dup)",
                            "panel1.OnSetCurrentEcho(dup)"));

    // An area nobody serves: 0, no base, and the echo and panels unchanged.
    recorder::Log().clear();
    EXPECT_EQ(host_.SelectEcho("NoBase"), 0);
    EXPECT_EQ(host_.SelectEcho("no such echo"), 0);
    EXPECT_THAT(recorder::Log(), IsEmpty());
    EXPECT_STREQ(host_.CurrentEchoName(), "dup");
    EXPECT_EQ(host_.MessageBases()->CurrentBase(), -1);
    EXPECT_EQ(host_.Move(1, 1), KORVINA_MOVE_NO_BASE);

    // The base refuses an area it served at load: 0 returned, nothing told.
    ASSERT_EQ(host_.SelectEcho("ECHO.A"), 1);
    recorder::Of("base1").accepts.clear();
    recorder::Log().clear();
    EXPECT_EQ(host_.SelectEcho("echo.a"), 0);
    EXPECT_THAT(recorder::Log(), ElementsAre("base1.MsgBaseSetCurrentEcho(ECHO.A|pa)"));
    EXPECT_EQ(host_.MessageBases()->CurrentBase(), 0);  // a refusal keeps the base

    // Leaving the echo: no base call, hooks and panels told null, base kept.
    recorder::Log().clear();
    EXPECT_EQ(host_.SelectEcho(nullptr), 1);
    EXPECT_EQ(host_.CurrentEchoName(), nullptr);
    EXPECT_THAT(recorder::Log(),
                ElementsAre("hook1.OnSetCurrentEcho(null)", "panel1.OnSetCurrentEcho(null)"));
    EXPECT_EQ(host_.MessageBases()->CurrentBase(), 0);
}

TEST_F(DispatchTest, EchoNamesOfFullLengthAreComparedWhole) {
    const std::string longName(1023, 'E');
    std::string otherName = longName;
    otherName.back() = 'F';
    recorder::Of("area1").areas = {{otherName, "p1"}, {longName, "p2"}};
    recorder::Of("base1").accepts = {"*"};
    LoadTags({"area1", "base1"});
    recorder::Log().clear();
    EXPECT_EQ(host_.SelectEcho(longName.c_str()), 1);
    EXPECT_THAT(LogWith("MsgBase"),
                ElementsAre("base1.MsgBaseSetCurrentEcho(" + longName + "|p2)"));
    EXPECT_EQ(host_.SelectEcho((longName + "E").c_str()), 0);
}

TEST_F(DispatchTest, MovesCheckTheNumberAndTellHooksAndPanels) {
    StandardBehaviour();
    LoadTags({"area1", "base1", "panel1", "hook1"});

    // No current base yet: -3, and that reaches hooks and panels too.
    recorder::Log().clear();
    EXPECT_EQ(host_.Move(2, 1), KORVINA_MOVE_NO_BASE);
    EXPECT_THAT(recorder::Log(), ElementsAre("hook1.OnMove(-3)", "panel1.OnMove(-3)"));

    ASSERT_EQ(host_.SelectEcho("ECHO.A"), 1);
    struct Case {
        int n, how, result;
    };
    for (const Case c : {Case{5, 0, -1}, Case{0, 0, -1}, Case{-2, 0, -1}, Case{4, 0, 4},
                         Case{0, 1, -1}, Case{0, 2, 3}, Case{1, 0, 1}, Case{0, 2, -1}}) {
        recorder::Log().clear();
        EXPECT_EQ(host_.Move(c.n, c.how), c.result) << c.n << "," << c.how;
        if (c.result == -1) {
            EXPECT_THAT(LogWith("OnMove"), IsEmpty()) << c.n << "," << c.how;
        } else {
            const std::string told = "OnMove(" + std::to_string(c.result) + ")";
            EXPECT_THAT(LogWith("OnMove"), ElementsAre("hook1." + told, "panel1." + told));
        }
    }
    // A number beyond the total never reaches the base.
    recorder::Log().clear();
    host_.Move(5, 0);
    EXPECT_THAT(recorder::Log(), ElementsAre("base1.MsgBaseGetTotalMessageNumber()"));
    // MovePrev and MoveNext are never used.
    EXPECT_THAT(LogWith("MsgBaseMovePrev"), IsEmpty());
    EXPECT_THAT(LogWith("MsgBaseMoveNext"), IsEmpty());
}

TEST_F(DispatchTest, GetMessageTellsHooksAndPanelsOfEveryRecordFetched) {
    StandardBehaviour();
    LoadTags({"area1", "base1", "panel1", "hook1"});
    EXPECT_EQ(host_.GetMessage(0, 1), nullptr);  // no base yet
    ASSERT_EQ(host_.SelectEcho("echo.b"), 1);
    recorder::Log().clear();

    MessageRecord* record = host_.GetMessage(0, 1);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->subject, "message 2");
    EXPECT_STREQ(record->text, "body 2\r");
    EXPECT_THAT(recorder::Log(),
                ElementsAre("base1.MsgBaseGetMessage(0,1)", "hook1.OnGetMessage(message 2)",
                            "panel1.OnGetMessage(message 2)"));
    recorder::Log().clear();
    EXPECT_EQ(host_.GetMessage(7, 0), nullptr);
    EXPECT_THAT(recorder::Log(), ElementsAre("base1.MsgBaseGetMessage(7,0)"));
}

TEST_F(DispatchTest, APanelMayCallBackFromInsideAnEvent) {
    StandardBehaviour();
    // The message panel's way of reading: on an echo, go to its current
    // message; on a move, fetch it.
    recorder::Of("panel1").react = [](const std::string& call, const HostServices& host) {
        if (call == "OnSetCurrentEcho" && host.HostGetCurrentEcho() != nullptr)
            host.HostMove(host.HostGetCurrentMessageNumber(nullptr), 0);
        if (call == "OnMove")
            host.HostGetMessage(0, 1);
    };
    LoadTags({"area1", "base1", "panel1", "panel2"});
    recorder::Log().clear();
    ASSERT_EQ(korvina::Services().HostSetCurrentEcho("ECHO.A"), 1);
    EXPECT_THAT(
        recorder::Log(),
        ElementsAre("base1.MsgBaseSetCurrentEcho(ECHO.A|pa)", "panel1.OnSetCurrentEcho(ECHO.A)",
                    "base1.MsgBaseGetCurrentMessageNumber()",
                    "base1.MsgBaseGetTotalMessageNumber()", "base1.MsgBaseMove(2,0)=2",
                    "panel1.OnMove(2)", "base1.MsgBaseGetMessage(0,1)",
                    "panel1.OnGetMessage(message 2)", "panel2.OnGetMessage(message 2)",
                    "panel2.OnMove(2)", "panel2.OnSetCurrentEcho(ECHO.A)"));
}

TEST_F(DispatchTest, EveryoneIsToldTheSelectedNameWhateverBecomesOfTheCallersBuffer) {
    StandardBehaviour();
    LoadTags({"area1", "base1", "hook1", "panel1"});
    // The hook reuses the caller's buffer while the host is still telling
    // the others of the selection.
    static char name[] = "ECHO.A";
    recorder::Of("hook1").react = [](const std::string& call, const HostServices&) {
        if (call == "OnSetCurrentEcho")
            std::strcpy(name, "ECHO.B");
    };
    recorder::Log().clear();
    ASSERT_EQ(korvina::Services().HostSetCurrentEcho(name), 1);
    EXPECT_THAT(LogWith("OnSetCurrentEcho"),
                ElementsAre("hook1.OnSetCurrentEcho(ECHO.A)", "panel1.OnSetCurrentEcho(ECHO.A)"));
    EXPECT_STREQ(korvina::Services().HostGetCurrentEcho(), "ECHO.A");
}

TEST_F(DispatchTest, TotalsOfANamedEchoSwitchBackWithoutTellingAnyone) {
    StandardBehaviour();
    recorder::Of("base2").accepts = {"pn"};
    recorder::Of("base2").total = 7;
    recorder::Of("base2").current = 6;
    LoadTags({"area1", "base1", "base2", "panel1"});

    // Nothing current: a named question leaves no base behind.
    EXPECT_EQ(host_.TotalMessages(nullptr), -1);
    EXPECT_EQ(host_.CurrentMessageNumber(nullptr), -1);
    EXPECT_EQ(host_.TotalMessages("nobase"), 7);
    EXPECT_EQ(host_.MessageBases()->CurrentBase(), -1);

    ASSERT_EQ(host_.SelectEcho("ECHO.A"), 1);
    recorder::Log().clear();
    EXPECT_EQ(host_.TotalMessages("NOBASE"), 7);
    EXPECT_EQ(host_.CurrentMessageNumber("NOBASE"), 6);
    // The area is selected once for both questions, and base1, never told
    // anything else, still has ECHO.A: nothing to switch back.
    EXPECT_THAT(recorder::Log(), ElementsAre("base2.MsgBaseSetCurrentEcho(NOBASE|pn)",
                                             "base2.MsgBaseGetTotalMessageNumber()",
                                             "base2.MsgBaseGetCurrentMessageNumber()"));
    EXPECT_EQ(host_.MessageBases()->CurrentBase(), 0);
    EXPECT_STREQ(host_.CurrentEchoName(), "ECHO.A");
    EXPECT_EQ(host_.TotalMessages(nullptr), 4);
    EXPECT_EQ(host_.CurrentMessageNumber(nullptr), 2);
    // An echo that cannot be selected: -1, and still back on ECHO.A.
    EXPECT_EQ(host_.TotalMessages("no such echo"), -1);
    EXPECT_EQ(host_.MessageBases()->CurrentBase(), 0);

    // Leaving the echo keeps the base for the questions without a name.
    host_.SelectEcho(nullptr);
    EXPECT_EQ(host_.TotalMessages(nullptr), 4);
}

// Counting the areas of the base the reader is in: each area selected once
// per round of questions, the reader's own area told again only before the
// base is next used, and a later round selects afresh (that is how a base
// looks at what a tosser added).
TEST_F(DispatchTest, CountsOfTheReadersBaseReturnToItsAreaWhenItIsNextUsed) {
    StandardBehaviour();
    LoadTags({"area1", "base1", "panel1"});
    ASSERT_EQ(host_.SelectEcho("ECHO.A"), 1);
    recorder::Log().clear();

    // The fake base counts unread as total less current.
    const char* total = "base1.MsgBaseGetTotalMessageNumber()";
    const char* current = "base1.MsgBaseGetCurrentMessageNumber()";
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(host_.TotalMessages("ECHO.B"), 4);
        EXPECT_EQ(host_.UnreadMessages("ECHO.B"), 2);
        EXPECT_EQ(host_.TotalMessages("ECHO.A"), 4);
        EXPECT_EQ(host_.UnreadMessages("ECHO.A"), 2);
    }
    EXPECT_THAT(recorder::Log(),
                ElementsAre("base1.MsgBaseSetCurrentEcho(ECHO.B|pb)", total, total, current,
                            "base1.MsgBaseSetCurrentEcho(ECHO.A|pa)", total, total, current,
                            "base1.MsgBaseSetCurrentEcho(ECHO.B|pb)", total, total, current,
                            "base1.MsgBaseSetCurrentEcho(ECHO.A|pa)", total, total, current));

    // Left on another area of the base, the reader's area comes back before
    // the base is asked anything for the reader, and only then.
    EXPECT_EQ(host_.TotalMessages("ECHO.B"), 4);
    recorder::Log().clear();
    EXPECT_EQ(host_.TotalMessages(nullptr), 4);
    EXPECT_EQ(host_.Move(0, 1), 3);
    EXPECT_THAT(recorder::Log(), ElementsAre("base1.MsgBaseSetCurrentEcho(ECHO.A|pa)", total,
                                             "base1.MsgBaseMove(0,1)=3", "panel1.OnMove(3)"));
    EXPECT_STREQ(host_.CurrentEchoName(), "ECHO.A");
    EXPECT_EQ(host_.MessageBases()->CurrentBase(), 0);

    // The idle tick and the unload also find the base on the reader's area.
    EXPECT_EQ(host_.TotalMessages("ECHO.B"), 4);
    recorder::Log().clear();
    host_.Idle(1);
    EXPECT_EQ(recorder::LogOf("base1").front(), "MsgBaseSetCurrentEcho(ECHO.A|pa)");
    EXPECT_EQ(host_.TotalMessages("ECHO.B"), 4);
    recorder::Log().clear();
    host_.Unload();
    ASSERT_FALSE(recorder::LogOf("base1").empty());
    EXPECT_EQ(recorder::LogOf("base1").front(), "MsgBaseSetCurrentEcho(ECHO.A|pa)");
}

// The save and delete family, with the host in a given state.
struct CodeCase {
    const char* name;
    std::function<void()> arrange;  // behaviour before the load
    bool selectEcho;
    bool beginCreate;
    std::function<int(korvina::PluginHost&)> act;
    int result;
    std::vector<std::string> calls;  // log after arranging, excluding OnRefresh
    bool refreshed = false;          // hooks and panels got OnRefresh afterwards
};

void PrintTo(const CodeCase& c, std::ostream* os) {
    *os << c.name;
}

MessageRecord SampleRecord(char* text) {
    MessageRecord record;
    std::memset(&record, 0, sizeof record);
    std::strcpy(record.subject, "new");
    record.text = text;
    return record;
}

int Save(korvina::PluginHost& host) {
    static char text[] = "hello\r";
    MessageRecord record = SampleRecord(text);
    return host.SaveMessage(&record, 3);
}

class ResultCodeTest : public HostFixture, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(ResultCodeTest, Gives) {
    const CodeCase& c = GetParam();
    StandardBehaviour();
    if (c.arrange)
        c.arrange();
    LoadTags({"area1", "base1", "hook1", "hook2", "panel1", "panel2"});
    if (c.selectEcho) {
        ASSERT_EQ(host_.SelectEcho("ECHO.A"), 1);
    }
    if (c.beginCreate) {
        ASSERT_EQ(host_.BeginCreateMessage(), 0);
    }
    recorder::Log().clear();
    EXPECT_EQ(c.act(host_), c.result);
    if (c.refreshed)
        EXPECT_THAT(LogWith("OnRefresh"), ElementsAre("hook1.OnRefresh()", "hook2.OnRefresh()",
                                                      "panel1.OnRefresh()", "panel2.OnRefresh()"));
    else
        EXPECT_THAT(LogWith("OnRefresh"), IsEmpty());
    std::vector<std::string> calls;
    for (const std::string& line : recorder::Log())
        if (line.find("OnRefresh") == std::string::npos)
            calls.push_back(line);
    EXPECT_EQ(calls, c.calls);
}

const std::vector<std::string> kDeleteAll = {
    "hook1.OnDeleteMessage(3)", "hook2.OnDeleteMessage(3)", "panel1.OnDeleteMessage(3)",
    "panel2.OnDeleteMessage(3)", "base1.MsgBaseDeleteMessage(3)"};
const std::vector<std::string> kSaveAll = {"hook1.OnSaveMessage(new)", "hook2.OnSaveMessage(new)",
                                           "panel1.OnSaveMessage(new)", "panel2.OnSaveMessage(new)",
                                           "base1.MsgBaseSaveMessage(new,3)"};
std::vector<std::string> First(const std::vector<std::string>& calls, size_t n) {
    return {calls.begin(), calls.begin() + static_cast<long>(n)};
}
auto Delete3 = [](korvina::PluginHost& host) { return host.DeleteMessage(3); };

INSTANTIATE_TEST_SUITE_P(
    Codes, ResultCodeTest,
    ::testing::Values(
        CodeCase{"delete_ok", nullptr, true, false, Delete3, 0, kDeleteAll, true},
        CodeCase{"delete_no_echo", nullptr, false, false, Delete3, 4, {}},
        CodeCase{"delete_hook_veto", [] { recorder::Of("hook2").deleteAnswer = 0; }, true, false,
                 Delete3, 1, First(kDeleteAll, 2)},
        CodeCase{"delete_panel_veto", [] { recorder::Of("panel1").deleteAnswer = 0; }, true, false,
                 Delete3, 2, First(kDeleteAll, 3)},
        CodeCase{"delete_base_fails", [] { recorder::Of("base1").baseDeleteAnswer = 0; }, true,
                 false, Delete3, 3, kDeleteAll},
        CodeCase{"save_ok", nullptr, true, true, Save, 0, kSaveAll, true},
        CodeCase{"save_not_creating", nullptr, true, false, Save, 5, {}},
        CodeCase{"save_hook_veto", [] { recorder::Of("hook1").saveAnswer = 0; }, true, true, Save,
                 1, First(kSaveAll, 1)},
        CodeCase{"save_panel_veto", [] { recorder::Of("panel2").saveAnswer = 0; }, true, true, Save,
                 2, First(kSaveAll, 4)},
        CodeCase{"save_base_fails", [] { recorder::Of("base1").baseSaveAnswer = 0; }, true, true,
                 Save, 3, kSaveAll},
        CodeCase{"cancel",
                 nullptr,
                 true,
                 true,
                 [](korvina::PluginHost& host) { return host.SaveMessage(nullptr, 0); },
                 0,
                 {}},
        CodeCase{"begin_twice",
                 nullptr,
                 true,
                 true,
                 [](korvina::PluginHost& host) { return host.BeginCreateMessage(); },
                 -3,
                 {}},
        CodeCase{"begin_no_echo",
                 nullptr,
                 false,
                 false,
                 [](korvina::PluginHost& host) { return host.BeginCreateMessage(); },
                 -1,
                 {}},
        CodeCase{"begin_ok",
                 nullptr,
                 true,
                 false,
                 [](korvina::PluginHost& host) { return host.BeginCreateMessage(); },
                 0,
                 {"hook1.OnBeginCreateMessage()", "hook2.OnBeginCreateMessage()",
                  "panel1.OnBeginCreateMessage()", "panel2.OnBeginCreateMessage()"}},
        CodeCase{"move_while_creating",
                 nullptr,
                 true,
                 true,
                 [](korvina::PluginHost& host) { return host.Move(1, 0); },
                 -2,
                 {}},
        CodeCase{"select_unserved",
                 nullptr,
                 true,
                 false,
                 [](korvina::PluginHost& host) { return host.SelectEcho("NOBASE"); },
                 0,
                 {}},
        CodeCase{"total_unselectable",
                 nullptr,
                 false,
                 false,
                 [](korvina::PluginHost& host) { return host.TotalMessages("nobase"); },
                 -1,
                 {}},
        CodeCase{"current_without_base",
                 nullptr,
                 false,
                 false,
                 [](korvina::PluginHost& host) { return host.CurrentMessageNumber(nullptr); },
                 -1,
                 {}}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

TEST_F(DispatchTest, CreationNeedsAParticipantAndSurvivesAVeto) {
    StandardBehaviour();
    LoadTags({"area1", "base1", "descronly"});
    ASSERT_EQ(host_.SelectEcho("ECHO.A"), 1);
    EXPECT_EQ(host_.BeginCreateMessage(), -2);  // nobody exports OnBeginCreateMessage
    EXPECT_FALSE(host_.IsCreating());
    EXPECT_EQ(Save(host_), 5);
    host_.Unload();

    recorder::Reset();
    StandardBehaviour();
    recorder::Of("panel1").saveAnswer = 0;
    LoadTags({"area1", "base1", "panel1"});
    ASSERT_EQ(host_.SelectEcho("ECHO.A"), 1);
    ASSERT_EQ(host_.BeginCreateMessage(), 0);
    EXPECT_TRUE(host_.IsCreating());
    EXPECT_EQ(Save(host_), 2);
    EXPECT_TRUE(host_.IsCreating());  // the caller may try again or cancel
    EXPECT_EQ(host_.Move(0, 1), -2);
    EXPECT_EQ(host_.SaveMessage(nullptr, 0), 0);
    EXPECT_FALSE(host_.IsCreating());
    EXPECT_EQ(host_.Move(0, 1), 3);

    // Leaving the echo while creating: the save is refused with 4.
    ASSERT_EQ(host_.BeginCreateMessage(), 0);
    host_.SelectEcho(nullptr);
    EXPECT_EQ(Save(host_), 4);
    EXPECT_TRUE(host_.IsCreating());
}

TEST_F(DispatchTest, PlugInsSeeACopyOfTheRecordAndItsText) {
    StandardBehaviour();
    // The panel scribbles on the text it is shown: only the host's copy suffers.
    recorder::Of("panel1").react = [](const std::string& call, const HostServices&) {
        if (call == "OnSaveMessage")
            *const_cast<char*>(static_cast<const char*>(recorder::Of("panel1").savedTextPointer)) =
                'X';
    };
    LoadTags({"area1", "base1", "panel1"});
    ASSERT_EQ(host_.SelectEcho("ECHO.A"), 1);
    ASSERT_EQ(host_.BeginCreateMessage(), 0);
    char text[] = "line one\rline two\r";
    MessageRecord record = SampleRecord(text);
    ASSERT_EQ(host_.SaveMessage(&record, 9), 0);
    EXPECT_FALSE(host_.IsCreating());

    const recorder::Behaviour& base = recorder::Of("base1");
    EXPECT_EQ(base.savedText, "Xine one\rline two\r");
    EXPECT_NE(base.savedTextPointer, static_cast<const void*>(text));
    EXPECT_NE(base.savedRecordPointer, static_cast<const void*>(&record));
    EXPECT_EQ(recorder::Of("panel1").savedTextPointer, base.savedTextPointer);
    EXPECT_STREQ(text, "line one\rline two\r");
    // A success refreshes hooks and panels.
    EXPECT_THAT(LogWith("OnRefresh"), ElementsAre("panel1.OnRefresh()"));

    // A record without a text is saved with an empty one rather than crash.
    recorder::Of("panel1").react = nullptr;
    ASSERT_EQ(host_.BeginCreateMessage(), 0);
    MessageRecord bare = SampleRecord(nullptr);
    EXPECT_EQ(host_.SaveMessage(&bare, 0), 0);
    EXPECT_EQ(base.savedText, "");
}

TEST_F(DispatchTest, ABaseWithoutWritingExportsGivesTheRefusalCodes) {
    recorder::Of("area1").areas = {{"RO", "pr"}};
    recorder::Of("readonly").accepts = {"*"};
    recorder::Of("readonly").current = 1;
    LoadTags({"area1", "readonly", "panel1"});
    ASSERT_EQ(host_.SelectEcho("ro"), 1);
    EXPECT_EQ(host_.DeleteMessage(1), KORVINA_SAVE_BASE_FAILED);
    ASSERT_EQ(host_.BeginCreateMessage(), 0);
    EXPECT_EQ(Save(host_), KORVINA_SAVE_BASE_FAILED);
    EXPECT_EQ(host_.SaveMessage(nullptr, 0), 0);
    EXPECT_EQ(host_.Move(1, 0), -1);  // no total to check the number against
    EXPECT_EQ(host_.Move(0, 1), -1);  // no MsgBaseMove
    EXPECT_EQ(host_.GetAttr(1), 0);
    EXPECT_EQ(host_.SetAttr(1, 2), 0);
    EXPECT_EQ(host_.TotalMessages(nullptr), 0);
    EXPECT_EQ(host_.TotalMessages("RO"), -1);
    EXPECT_EQ(host_.CurrentMessageNumber("RO"), 1);
    EXPECT_THAT(LogWith("OnMove"), IsEmpty());
    EXPECT_THAT(LogWith("OnRefresh"), IsEmpty());
}

TEST_F(DispatchTest, RefreshFlagsReachTheirGroupsOnly) {
    StandardBehaviour();
    LoadTags({"area1", "base1", "hook1", "panel1"});
    struct Case {
        int flags;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {1,
         {"area1.CfgGetEchoesNumber()", "area1.CfgGetEchoInfo(0)", "area1.CfgGetEchoInfo(1)",
          "area1.CfgGetEchoInfo(2)"}},
        {2,
         {"base1.MsgBaseSetCurrentEcho(ECHO.A|pa)", "base1.MsgBaseSetCurrentEcho(null)",
          "base1.MsgBaseSetCurrentEcho(ECHO.B|pb)", "base1.MsgBaseSetCurrentEcho(null)",
          "base1.MsgBaseSetCurrentEcho(NOBASE|pn)"}},
        {4, {"hook1.OnRefresh()"}},
        {8, {"panel1.OnRefresh()"}},
        {12, {"hook1.OnRefresh()", "panel1.OnRefresh()"}},
        {16, {}},
    };
    for (const Case& c : cases) {
        recorder::Log().clear();
        host_.Refresh(c.flags);
        EXPECT_EQ(recorder::Log(), c.calls) << c.flags;
    }
    // With no echo current, a map refresh leaves no base.
    EXPECT_EQ(host_.MessageBases()->CurrentBase(), -1);

    // With one, the base is selected again after the map, and nobody is told.
    ASSERT_EQ(host_.SelectEcho("echo.b"), 1);
    recorder::Of("area1").areas.push_back({"ECHO.C", "pc"});
    recorder::Of("base1").accepts.push_back("pc");
    recorder::Log().clear();
    host_.Refresh(3);
    EXPECT_EQ(host_.EchoCount(), 4);
    EXPECT_EQ(host_.MessageBases()->BaseFor(3), 0);
    EXPECT_EQ(recorder::Log().back(), "base1.MsgBaseSetCurrentEcho(ECHO.B|pb)");
    EXPECT_THAT(LogWith("OnSetCurrentEcho"), IsEmpty());
    EXPECT_EQ(host_.MessageBases()->CurrentBase(), 0);
}

TEST_F(DispatchTest, IdleKeysSizeAndAttributesGoWhereTheyBelong) {
    StandardBehaviour();
    recorder::Of("base1").attrAnswer = 42;
    LoadTags({"panel1", "hook1", "base1", "area1", "odd"});
    host_.Idle(1000);
    EXPECT_THAT(LogWith("OnIdle"), ElementsAre("area1.OnIdle(1000)", "base1.OnIdle(1000)",
                                               "hook1.OnIdle(1000)", "panel1.OnIdle(1000)"));
    host_.KeyPressed(0x27);
    host_.Size(800, 600);
    EXPECT_THAT(LogWith("OnKeyPressed"), ElementsAre("panel1.OnKeyPressed(39)"));
    EXPECT_THAT(LogWith("OnSize"), ElementsAre("panel1.OnSize(800,600)"));

    EXPECT_EQ(host_.GetAttr(1), 0);  // no base yet
    ASSERT_EQ(host_.SelectEcho("ECHO.A"), 1);
    EXPECT_EQ(host_.GetAttr(5), 42);
    EXPECT_EQ(host_.SetAttr(6, 7), 42);
    EXPECT_THAT(LogWith("Attr"),
                ElementsAre("base1.MsgBaseGetAttr(5)", "base1.MsgBaseSetAttr(6,7)"));
    EXPECT_THAT(LogWith("OnError"), IsEmpty());
}

}  // namespace
