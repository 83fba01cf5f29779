// Loading and unloading real plug-in libraries: call orders, groups by kind,
// refused initialisation, and list files of every shape.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/core/services.h"
#include "tests/host/core/host_fixture.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

using LoaderTest = HostFixture;

// Whether the built test plug-in of that name is mapped in the process.
bool Resident(const std::string& name) {
    const std::string path = std::string(CORE_TEST_PLUGIN_DIR) + "/" + name;
    // With RTLD_NOLOAD, dlopen maps nothing and returns a handle only if the library is already in
    // the process. That handle adds a reference, so it has to be closed again or the check itself
    // would keep the library resident.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
        dlclose(handle);
    return handle != nullptr;
}

// Pins the exact order of the calls. GetDescription runs through the table in file order, then
// Init goes area, base, panel, hook. The areas are read straight after area1's Init, because base1
// is offered them right after its own.
TEST_F(LoaderTest, LoadCallsKindsThenInitsGroupByGroupThenClearsTheEcho) {
    recorder::Of("area1").areas = {{"ECHO.A", "pa"}, {"ECHO.B", "pb"}};
    // base1 refuses pa and takes pb, so the log shows both areas being offered to it before the
    // echo is cleared with null.
    recorder::Of("base1").accepts = {"pb"};
    // Listed out of group order: the table keeps file order, Init goes by group.
    LoadTags({"hook1", "panel1", "base1", "area1"});

    EXPECT_THAT(
        recorder::Log(),
        ElementsAre("hook1.GetDescription()", "panel1.GetDescription()", "base1.GetDescription()",
                    "area1.GetDescription()", "area1.Init()", "area1.CfgGetEchoesNumber()",
                    "area1.CfgGetEchoInfo(0)", "area1.CfgGetEchoInfo(1)", "base1.Init()",
                    "base1.MsgBaseSetCurrentEcho(ECHO.A|pa)",
                    "base1.MsgBaseSetCurrentEcho(ECHO.B|pb)", "base1.MsgBaseSetCurrentEcho(null)",
                    "panel1.Init()", "hook1.Init()", "hook1.OnSetCurrentEcho(null)",
                    "panel1.OnSetCurrentEcho(null)"));
    EXPECT_EQ(host_.RecordCount(), 4);
    EXPECT_EQ(host_.LoadedCount(), 4);
    EXPECT_EQ(host_.PluginDirectory(), "plugins\\");
    EXPECT_EQ(host_.CurrentEchoName(), nullptr);

    // Emptied so that the next check sees the calls of Unload alone. Done follows table order,
    // hook1 first, and not the group order that Init used.
    recorder::Log().clear();
    host_.Unload();
    EXPECT_THAT(recorder::Log(),
                ElementsAre("hook1.Done()", "panel1.Done()", "base1.Done()", "area1.Done()"));
    EXPECT_EQ(host_.RecordCount(), 0);
    EXPECT_THAT(host_.ListNames(), IsEmpty());
    EXPECT_EQ(host_.AreaConfigs()->GetEchoesNumber(), 0);
    EXPECT_EQ(host_.MessageBases()->Size(), 0);
}

// The nine tags become records 0 to 8 in the order listed, and the numbers in the checks below are
// those positions. Kinds 0, 3 and 16 must match no group.
TEST_F(LoaderTest, GroupMembershipFollowsTheReportedKind) {
    recorder::Of("panel2").kind = 0;
    recorder::Of("hook2").kind = 3;
    recorder::Of("odd").kind = 16;
    recorder::Of("area2").storeKind = false;  // leaves the integer as the host set it
    LoadTags(
        {"panel1", "panel2", "hook2", "odd", "area2", "descronly", "nodesc", "nothing", "absent"});

    ASSERT_EQ(host_.RecordCount(), 9);
    // Record 0 is panel1 and record 5 is descronly; panel2 at 1 reported kind 0 and is left out.
    EXPECT_THAT(host_.Panels()->Members(), ElementsAre(0, 5));
    EXPECT_THAT(host_.Hooks()->Members(), IsEmpty());
    EXPECT_THAT(host_.AreaConfigs()->Members(), IsEmpty());
    EXPECT_THAT(host_.MessageBases()->Members(), IsEmpty());

    // Out of every group: described, never initialised, never told anything.
    for (const char* tag : {"panel2", "hook2", "odd", "area2"})
        EXPECT_THAT(recorder::LogOf(tag), ElementsAre("GetDescription()")) << tag;
    // No GetDescription: in no group, no call at all.
    EXPECT_THAT(recorder::LogOf("nodesc"), IsEmpty());
    // Only GetDescription, kind 8: a panel that is described and nothing else.
    EXPECT_THAT(recorder::LogOf("descronly"), ElementsAre("GetDescription()"));
    // A group member may lack exports: record 5 is a panel with a null Init, so code that walks a
    // group has to check each pointer before calling it.
    EXPECT_NE(host_.Record(5).GetDescription, nullptr);
    EXPECT_EQ(host_.Record(5).Init, nullptr);

    // The library that exports nothing and the one that is not there.
    EXPECT_TRUE(host_.Record(7).IsLoaded());
    EXPECT_EQ(host_.Record(7).GetDescription, nullptr);
    EXPECT_EQ(host_.Record(8).name, "core_absent.dll");
    EXPECT_FALSE(host_.Record(8).IsLoaded());
    EXPECT_EQ(host_.Record(8).state(), korvina::PluginState::LoadFailed);
    EXPECT_THAT(host_.Record(8).LoadError(), HasSubstr("core_absent.dll"));
    EXPECT_EQ(host_.Record(7).LoadError(), "");

    // Both members of the panel group are due this event, but descronly has no OnKeyPressed, so
    // one line is logged.
    host_.KeyPressed(65);
    EXPECT_THAT(LogWith("OnKeyPressed"), ElementsAre("panel1.OnKeyPressed(65)"));

    // Done goes to every loaded library that has it, grouped or not.
    recorder::Log().clear();
    // nodesc gets Done although it was never described or initialised; descronly, nothing and
    // absent have no Done to call and leave no line.
    host_.Unload();
    EXPECT_THAT(recorder::Log(), ElementsAre("panel1.Done()", "panel2.Done()", "hook2.Done()",
                                             "odd.Done()", "area2.Done()", "nodesc.Done()"));
}

// The loader hands out the same module for the same file, so both records hold equal entry points.
// The host does not merge them: Init, OnSize and Done each arrive twice, once per record.
TEST_F(LoaderTest, ANameListedTwiceIsTwoRecordsOnOneModule) {
    LoadTags({"panel1", "panel1"});
    ASSERT_EQ(host_.RecordCount(), 2);
    EXPECT_EQ(host_.RecordName(0), host_.RecordName(1));
    EXPECT_EQ(host_.Record(0).Init, host_.Record(1).Init);
    EXPECT_THAT(host_.Panels()->Members(), ElementsAre(0, 1));
    EXPECT_THAT(LogWith("Init"), ElementsAre("panel1.Init()", "panel1.Init()"));

    host_.Size(640, 480);
    EXPECT_THAT(LogWith("OnSize"), ElementsAre("panel1.OnSize(640,480)", "panel1.OnSize(640,480)"));
    host_.Unload();
    EXPECT_THAT(LogWith("Done"), ElementsAre("panel1.Done()", "panel1.Done()"));
}

TEST_F(LoaderTest, APluginWhoseInitFailsIsNeverCalledAgain) {
    StandardBehaviour();
    // An Init that returns 0 is a refusal. The record then keeps its library and its place, but
    // loses its entry points.
    recorder::Of("panel1").initResult = 0;
    LoadTags({"area1", "base1", "hook1", "panel1", "panel2"});

    // panel1 is fourth in the list, hence record 3. The reference is used only before Unload,
    // which empties the table.
    const korvina::PluginRecord& refused = host_.Record(3);
    EXPECT_EQ(refused.state(), korvina::PluginState::Disabled);
    EXPECT_TRUE(refused.IsLoaded());
// Expands to one check per export in the host's own list, so an export added there is covered too;
// the streamed name tells which pointer was left set.
#define EXPECT_CLEARED(export_name) EXPECT_EQ(refused.export_name, nullptr) << #export_name;
    KORVINA_FOR_EACH_EXPORT(EXPECT_CLEARED)
#undef EXPECT_CLEARED
    // Still a member of its group, and still in the table.
    EXPECT_THAT(host_.Panels()->Members(), ElementsAre(3, 4));
    // The refusal at record 3 does not stop the group: panel2 after it is still initialised.
    EXPECT_EQ(host_.Record(4).state(), korvina::PluginState::Initialised);

    // The name matches ECHO.A without regard to case. With an echo open, the calls below are
    // events that a working panel could receive, so silence from panel1 means something.
    ASSERT_EQ(host_.SelectEcho("echo.a"), 1);
    host_.Move(1, 0);
    host_.GetMessage(0, 1);
    host_.Size(1, 2);
    host_.KeyPressed(13);
    host_.Refresh(15);
    host_.Idle(5);
    EXPECT_EQ(host_.DeleteMessage(1), 0);
    host_.Unload();

    // Not even Done reaches the refused plug-in, since that pointer was cleared as well. panel2
    // shows that Unload did send Done.
    EXPECT_THAT(recorder::LogOf("panel1"), ElementsAre("GetDescription()", "Init()"));
    EXPECT_THAT(recorder::LogOf("panel2"), ::testing::Contains("Done()"));
}

// LoadPlugin on its own only appends a record. Describing, grouping and Init belong to Load, and
// Unload treats the two sorts of record differently.
TEST_F(LoaderTest, RecordsAddedAfterTheLoadAreDroppedWithoutDone) {
    LoadTags({"panel1"});
    host_.LoadPlugin("core_panel2.dll");  // as the Plugin Manager does
    host_.LoadPlugin("Core_Hook1.DLL");
    ASSERT_EQ(host_.RecordCount(), 3);
    // LoadedCount stays at the one record that Load made while the table grows to three. That
    // difference marks which records Unload must finish.
    EXPECT_EQ(host_.LoadedCount(), 1);
    EXPECT_EQ(host_.RecordName(2), "core_hook1.dll");
    EXPECT_TRUE(host_.Record(1).IsLoaded());
    // Loaded and looked up, but never described, initialised or told anything.
    EXPECT_THAT(recorder::LogOf("panel2"), IsEmpty());
    // Lookups ignore case and give the table position, or -1 for a name that is not there. InTable
    // sees added records, while InListNames knows only the names read from the list file.
    EXPECT_EQ(host_.FindRecord("CORE_PANEL2.DLL"), 1);
    EXPECT_TRUE(host_.InTable("core_HOOK1.dll"));
    EXPECT_FALSE(host_.InListNames("core_hook1.dll"));
    EXPECT_TRUE(host_.InListNames("CORE_PANEL1.DLL"));
    EXPECT_EQ(host_.FindRecord("core_panel3.dll"), -1);

    host_.Unload();
    EXPECT_THAT(LogWith("Done"), ElementsAre("panel1.Done()"));
    EXPECT_EQ(host_.RecordCount(), 0);
    // The libraries of the load are freed; the added ones are not, so what
    // their Config set survives into the next load.
    EXPECT_FALSE(Resident("core_panel1.dll"));
    EXPECT_TRUE(Resident("core_panel2.dll"));
    EXPECT_TRUE(Resident("core_hook1.dll"));
}

TEST_F(LoaderTest, ReloadStartsAfreshWithNewGroupsAndUserData) {
    StandardBehaviour();
    WriteFile("korvina.cfg", "[korvina]\nname=First\naka1=2:5020/1\n");
    LoadTags({"area1", "base1", "panel1"});
    // Leaves an echo and a base selected, so that the null name and the -1 after the reload prove
    // a reset and not just an untouched start.
    ASSERT_EQ(host_.SelectEcho("ECHO.B"), 1);
    EXPECT_EQ(host_.UserName(), "First");

    host_.Unload();
    WriteFile("korvina.cfg", "[korvina]\nname=Second\naka3=2:5020/3\naka5=2:5020/5\n");
    // Without this the Init lines of the first load would be counted with those of the second.
    recorder::Log().clear();
    ASSERT_EQ(host_.Load("plugins"), 1);
    EXPECT_EQ(host_.UserName(), "Second");
    // Gaps in the numbering are closed up: aka3 and aka5 alone give two entries, and the address
    // from the first file is gone.
    EXPECT_THAT(host_.Akas(), ElementsAre("2:5020/3", "2:5020/5"));
    EXPECT_EQ(host_.CurrentEchoName(), nullptr);
    EXPECT_EQ(host_.MessageBases()->CurrentBase(), -1);
    EXPECT_THAT(host_.Panels()->Members(), ElementsAre(2));
    // Three areas from area1, not six: the second load replaces the area list and does not append
    // to it. NOBASE is counted although no base serves it.
    EXPECT_EQ(host_.AreaConfigs()->GetEchoesNumber(), 3);
    EXPECT_THAT(LogWith("Init"), ElementsAre("area1.Init()", "base1.Init()", "panel1.Init()"));
}

// The first null echo in the log comes from the end of the load, the second from the SelectEcho
// call here.
TEST_F(LoaderTest, APanelWrittenInCIsLoadedAndCallsServices) {
    LoadTags({"c"});
    host_.SelectEcho(nullptr);
    host_.Move(1, 1);  // no base: -3 reaches every panel
    host_.Unload();
    EXPECT_THAT(recorder::Log(),
                ElementsAre("c.GetDescription()", "c.Init(0x1020000)", "c.OnSetCurrentEcho(null)",
                            "c.OnSetCurrentEcho(null)", "c.OnMove(-3)", "c.Done()"));
}

// --- the list file --------------------------------------------------------

TEST_F(LoaderTest, ListFileLinesAreLowercasedAndCommentsSkipped) {
    // Seven lines give three names: two comments and two empty lines drop out. CR LF and bare LF
    // are mixed, and the last name counts although no line end follows it.
    WriteList(
        "; the panels\r\n\r\nCORE_Panel1.DLL\r\n;core_panel2.dll\n\ncore_hook1.dll \n"
        "core_hook1.dll");
    host_.Load("plugins");
    EXPECT_THAT(host_.ListNames(),
                ElementsAre("core_panel1.dll", "core_hook1.dll ", "core_hook1.dll"));
    ASSERT_EQ(host_.RecordCount(), 3);
    EXPECT_EQ(host_.RecordName(0), "core_panel1.dll");
    EXPECT_TRUE(host_.Record(0).IsLoaded());
    // The blank stays part of the name, so that library is not found.
    EXPECT_FALSE(host_.Record(1).IsLoaded());
    EXPECT_TRUE(host_.Record(2).IsLoaded());
}

// The default plugins.cfg is written too, naming another panel, so reading the wrong file would
// show. The setting differs from the real path in its backslash and its case and must still find
// lists/mine.lst; the section and key names ignore case as well.
TEST_F(LoaderTest, TheListFileIsNamedBySettingAndRelativeToTheCurrentDirectory) {
    std::filesystem::create_directory(dir_ + "/lists");
    WriteFile("lists/mine.lst", "core_panel2.dll\n");
    WriteList("core_panel1.dll\n");
    WriteFile("korvina.cfg", "[Korvina]\nPlugins=lists\\MINE.LST\n");
    host_.Load("plugins");
    EXPECT_THAT(host_.ListNames(), ElementsAre("core_panel2.dll"));
}

// One case of the suite below. The name also becomes part of the test's name, so it must be unique
// and hold only letters, digits and underscores.
struct BadList {
    const char* name;
    std::string content;
    std::vector<std::string> names;  // expected list names
};

// Takes WithParamInterface and not TestWithParam, because HostFixture already derives from Test
// and a second Test base would make the class ambiguous.
class BadListTest : public HostFixture, public ::testing::WithParamInterface<BadList> {};

// Whatever the list holds, Load returns 1, keeps one record per name and leaves the directory as
// it was.
TEST_P(BadListTest, LoadsWhatCanBeLoadedAndWritesNothing) {
    const BadList& c = GetParam();
    // "missing" and "empty" have the same content; only the name decides that the first has no
    // list file at all.
    if (std::string(c.name) != "missing")
        WriteList(c.content);
    WriteFile("korvina.cfg", "[korvina]\nname=Reader\n");
    WriteFile("plugins/x.dll", "this is a text file, not a library\n");
    // Taken after the test's last own write, so that any later difference comes from the host.
    const std::vector<std::string> before = Snapshot();

    ASSERT_EQ(host_.Load("plugins"), 1);
    EXPECT_EQ(host_.ListNames(), c.names);
    EXPECT_EQ(host_.RecordCount(), static_cast<int>(c.names.size()));
    for (int i = 0; i < host_.RecordCount(); ++i) {
        if (host_.RecordName(i) == "core_panel1.dll")
            continue;
        // Kept in the table with no entry points, in no group.
        EXPECT_EQ(host_.Record(i).GetDescription, nullptr) << host_.RecordName(i);
        EXPECT_EQ(host_.Record(i).Done, nullptr) << host_.RecordName(i);
        // Of the names that are not the real panel, only the library without exports loads. The
        // text file x.dll and the directories must fail.
        EXPECT_EQ(host_.Record(i).IsLoaded(), host_.RecordName(i) == "core_nothing.dll");
        // A record that did not load says why, for the Plugin Manager.
        EXPECT_EQ(host_.Record(i).LoadError().empty(), host_.Record(i).IsLoaded())
            << host_.RecordName(i);
    }
    // The one real panel in some of the lists still works.
    host_.Size(3, 4);
    // Unloading before the comparison also catches anything written on the way out.
    host_.Unload();
    EXPECT_EQ(Snapshot(), before);
}

// Opening a FIFO for reading normally waits for a writer, and there is none here. A plain open
// would hang the test, so Load returning at all is the main check; a directory under the same name
// must likewise give an empty list.
TEST_F(LoaderTest, AListFileThatIsNoFileLoadsNothingWithoutBlocking) {
    ASSERT_EQ(mkfifo((dir_ + "/plugins.cfg").c_str(), 0600), 0);
    ASSERT_EQ(host_.Load("plugins"), 1);
    EXPECT_THAT(host_.ListNames(), IsEmpty());
    host_.Unload();

    std::filesystem::remove(dir_ + "/plugins.cfg");
    std::filesystem::create_directory(dir_ + "/plugins.cfg");
    ASSERT_EQ(host_.Load("plugins"), 1);
    EXPECT_THAT(host_.ListNames(), IsEmpty());
    EXPECT_EQ(host_.RecordCount(), 0);
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BadList.
// Without it a parameter would be printed as raw bytes.
void PrintTo(const BadList& c, std::ostream* os) {
    *os << c.name;
}

std::string Repeat(char c, size_t n) {
    return std::string(n, c);
}

// The settings reader has to get past junk bytes, an unclosed section header and a line of bare
// equals signs, and still find the values that follow.
TEST_F(LoaderTest, ADamagedSettingsFileStillLoads) {
    std::string longName;
    // A repeating alphabet and not one repeated letter, so a cut that starts at the wrong place
    // differs in content as well as in length.
    for (int i = 0; i < 2000; ++i)
        longName += static_cast<char>('A' + i % 26);
    // For a key given twice the first value wins: name=Other and the second aka1 are ignored. The
    // second [korvina] section still counts, as aka3 is found only there, and aka2=none yields no
    // address.
    WriteFile("korvina.cfg", std::string("\xff\x01junk\r\n[korvina\r\n[KORVINA]\r\n==\r\n") +
                                 "name=" + longName + "\r\nname=Other\r\naka1=1:1/1\r\n" +
                                 "[korvina]\r\naka1=2:2/2\r\naka2=none\r\naka3=3:3/3\r\n" +
                                 "plugins=" + Repeat('p', 3000) + "\r\n");
    WriteList("core_panel1.dll\n");
    const std::vector<std::string> before = Snapshot();
    ASSERT_EQ(host_.Load("plugins"), 1);
    // Of the 2000 characters, the first 1023 are kept.
    EXPECT_EQ(host_.UserName(), longName.substr(0, 1023));
    EXPECT_THAT(host_.Akas(), ElementsAre("1:1/1", "3:3/3"));
    // The list file named by the (cut) setting does not exist: nothing loads.
    EXPECT_THAT(host_.ListNames(), IsEmpty());
    host_.Unload();
    EXPECT_EQ(Snapshot(), before);
}

// The binary case passes explicit lengths because a plain literal would end at its NUL: 7 bytes
// with CR LF leave a name of 5, and 8 bytes with LF leave one of 7. In not_a_library the two
// spellings become the same name and are both kept. The directory case starts with an empty line,
// which gives no name, so three remain.
INSTANTIATE_TEST_SUITE_P(
    Lists, BadListTest,
    ::testing::Values(BadList{"missing", "", {}}, BadList{"empty", "", {}},
                      BadList{"only_comments", "; nothing\r\n\r\n\n;\n", {}},
                      BadList{"long_line",
                              Repeat('A', 100000) + "\ncore_panel1.dll\n",
                              {Repeat('a', 100000), "core_panel1.dll"}},
                      BadList{"binary",
                              std::string("\x01\x02\xff\xfe\x80\r\n", 7) +
                                  std::string("a\0b.dll\n", 8) + "core_panel1.dll\n",
                              {std::string("\x01\x02\xff\xfe\x80", 5), std::string("a\0b.dll", 7),
                               "core_panel1.dll"}},
                      BadList{"not_a_library", "x.dll\nX.DLL\n", {"x.dll", "x.dll"}},
                      BadList{"exports_nothing", "core_nothing.dll\n", {"core_nothing.dll"}},
                      BadList{"directory", "\n.\n..\n/\n", {".", "..", "/"}}),
    [](const ::testing::TestParamInfo<BadList>& info) { return std::string(info.param.name); });

}  // namespace
