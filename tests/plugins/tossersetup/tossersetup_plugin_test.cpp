// The tossersetup plug-in through its exports: the areas of the FastEcho
// configuration file on drive D, and what damaged files yield.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <set>
#include <string>

#include "korvina/plugin.h"
#include "platform/library.h"
#include "platform/strings.h"
#include "tests/support/fastecho_writer.h"
#include "tests/support/scoped.h"
#include "tests/support/scratch_dir.h"

namespace {

using korvina::fixtures::FastEchoArea;
using korvina::fixtures::FastEchoLayout;
namespace edit = korvina::fixtures::edit;
namespace platform = korvina::platform;

struct Area {
    std::string name, path, description;
    bool operator==(const Area&) const = default;
};

// gtest finds this operator by argument lookup and prints the texts of both lists when a
// comparison fails.
std::ostream& operator<<(std::ostream& os, const Area& a) {
    return os << "{" << a.name << "|" << a.path << "|" << a.description << "}";
}

class TossersetupPlugin : public ::testing::Test {
  protected:
    void SetUp() override {
        lib_ = platform::SharedLibrary::Load(TOSSERSETUP_DLL);
        ASSERT_TRUE(lib_.IsLoaded()) << lib_.Error();
        GetDescription = reinterpret_cast<GetDescriptionProc>(lib_.Symbol("GetDescription"));
        Init = reinterpret_cast<InitProc>(lib_.Symbol("Init"));
        Done = reinterpret_cast<DoneProc>(lib_.Symbol("Done"));
        Count = reinterpret_cast<CfgGetEchoesNumberProc>(lib_.Symbol("CfgGetEchoesNumber"));
        Info = reinterpret_cast<CfgGetEchoInfoProc>(lib_.Symbol("CfgGetEchoInfo"));
        ASSERT_TRUE(GetDescription && Init && Done && Count && Info);
        std::filesystem::create_directories(dir_ / "fido/fe");
        drive_.emplace("KORVINA_DRIVE_D", dir_.path().c_str());
    }
    void TearDown() override { Done(); }

    // Writes the file and runs Init on it.
    void Load(const std::vector<uint8_t>& bytes) {
        // A failed ASSERT returns from Load only; the calling test goes on.
        ASSERT_TRUE(edit::Save(dir_ / "fido/fe/fastecho.cfg", bytes));
        HostServices services{};
        ASSERT_EQ(Init(&services), 1);
    }
    void Load(const FastEchoLayout& layout) {
        Load(korvina::fixtures::BuildFastEchoConfig(layout));
    }

    // Asks for every index below Count, which is called again before each step: four areas mean
    // five calls. The result of Info is not looked at, so a refused index would show up as an area
    // of three empty texts.
    std::vector<Area> Areas() {
        std::vector<Area> out;
        for (int i = 0; i < Count(); ++i) {
            EchoInfo e;
            std::memset(&e, 0, sizeof e);
            Info(i, &e);
            out.push_back({std::string(platform::FieldText(e.name, sizeof e.name)),
                           std::string(platform::FieldText(e.path, sizeof e.path)),
                           std::string(platform::FieldText(e.description, sizeof e.description))});
        }
        return out;
    }

    // Members are destroyed in reverse order: the library goes first, then the drive setting, and
    // the directory they refer to last.
    korvina::fixtures::ScratchDir dir_;
    std::optional<korvina::fixtures::ScopedEnv> drive_;
    platform::SharedLibrary lib_;
    GetDescriptionProc GetDescription;
    InitProc Init;
    DoneProc Done;
    CfgGetEchoesNumberProc Count;
    CfgGetEchoInfoProc Info;
};

// Covers a DOS path, a Unix path, an empty description and an empty path. Tests below have the
// count 4 and the texts of the first two entries written into them, so a change here must be
// carried over there.
const std::vector<FastEchoArea> kAreas = {
    {"RU.TEST", "d:\\fido\\mail\\rutest", "Testing area"},
    {"SU.GENERAL", "/srv/ftn/msg/sugeneral", "General talk"},
    {"NETMAIL", "d:\\fido\\netmail", ""},
    {"NOPATH", "", "An area without a path"},
};

FastEchoLayout WithAreas(std::vector<FastEchoArea> areas) {
    FastEchoLayout layout;
    layout.areas = std::move(areas);
    return layout;
}

// What the plug-in should report for these areas. It holds only for texts that fit their fields,
// since the writer cuts names at 82 bytes, paths at 56 and descriptions at 52.
std::vector<Area> Expected(const std::vector<FastEchoArea>& areas) {
    std::vector<Area> out;
    for (const auto& a : areas)
        out.push_back({a.name, a.path, a.description});
    return out;
}

TEST_F(TossersetupPlugin, ExportsExactlyTheAreaConfigEntryPoints) {
    // Only names in the KORVINA_FOR_EACH_EXPORT list are probed; the set then shows both a missing
    // entry point and one of another plug-in kind.
    std::set<std::string> found;
#define KORVINA_PROBE(name) \
    if (lib_.Symbol(#name)) \
        found.insert(#name);
    KORVINA_FOR_EACH_EXPORT(KORVINA_PROBE)
#undef KORVINA_PROBE
    EXPECT_EQ(found, (std::set<std::string>{"GetDescription", "Init", "Done", "CfgGetEchoesNumber",
                                            "CfgGetEchoInfo"}));
    int kind = 0;
    EXPECT_STREQ(GetDescription(&kind), "Read settings from the FastEcho's configuration file.");
    EXPECT_EQ(kind, AreaConfig);
    HostServices services{};
    Init(&services);
}

// Node records and the extension block of any size move the area table
// without changing what is read from it.
TEST_F(TossersetupPlugin, ReadsEveryAreaBehindNodesAndExtension) {
    // The area table starts after the header, the extension and nodes times nodeSize bytes. The
    // last layout moves it by 3333 + 5 * 258 = 4623 bytes; in the third and fourth one factor is
    // zero, so only the extension counts.
    struct Layout {
        uint16_t nodes, nodeSize;
        uint32_t extension;
    } layouts[] = {{0, 0, 0}, {3, 17, 0}, {0, 500, 1}, {12, 0, 7777}, {5, 258, 3333}};
    for (const Layout& l : layouts) {
        SCOPED_TRACE(testing::Message() << l.nodes << "x" << l.nodeSize << "+" << l.extension);
        FastEchoLayout layout;
        layout.areas = kAreas;
        layout.nodeCount = l.nodes;
        layout.nodeRecordSize = l.nodeSize;
        layout.extensionSize = l.extension;
        Load(layout);
        EXPECT_EQ(Areas(), Expected(kAreas));
        Done();
    }
}

TEST_F(TossersetupPlugin, FillsOnlyTheThreeTextsAndRefusesOtherIndexes) {
    Load(WithAreas(kAreas));
    ASSERT_EQ(Count(), 4);
    EchoInfo e;
    // The fill value marks bytes that Info has not written; a zeroed struct could not show a stray
    // NUL.
    std::memset(&e, 0xAB, sizeof e);
    // 4 is the first index past the end, -1 the nearest one below the range.
    for (int bad : {-1, 4, 1000, INT32_MIN}) {
        EXPECT_EQ(Info(bad, &e), 0) << bad;
    }
    for (size_t i = 0; i < sizeof e; ++i)
        ASSERT_EQ(reinterpret_cast<uint8_t*>(&e)[i], 0xAB) << i;

    EXPECT_EQ(Info(0, &e), 1);
    EXPECT_STREQ(e.name, "RU.TEST");
    EXPECT_STREQ(e.path, "d:\\fido\\mail\\rutest");
    EXPECT_STREQ(e.description, "Testing area");
    // Bytes behind each text and the reserved tail stay as the caller had them.
    EXPECT_EQ(static_cast<uint8_t>(e.name[8]), 0xAB);
    EXPECT_EQ(static_cast<uint8_t>(e.path[sizeof e.path - 1]), 0xAB);
    // "Testing area" has 12 characters and its NUL at index 12, so 13 is the first untouched byte.
    // In the same way the 7 characters of RU.TEST leave name[8] alone.
    EXPECT_EQ(static_cast<uint8_t>(e.description[13]), 0xAB);
    for (char c : e.reserved)
        EXPECT_EQ(static_cast<uint8_t>(c), 0xAB);
}

TEST_F(TossersetupPlugin, FieldsWithoutNulEndAtTheNextField) {
    // The three lengths fill a 190-byte record completely (82 + 56 + 52), leaving no NUL in it. A
    // reader that looked only for a NUL would run from the name into the path, and from the
    // description into the next record.
    const FastEchoArea full{std::string(82, 'N'), std::string(56, 'P'), std::string(52, 'D')};
    Load(WithAreas({full, kAreas[0]}));
    EXPECT_EQ(Areas(), (std::vector<Area>{{full.name, full.path, full.description},
                                          {"RU.TEST", "d:\\fido\\mail\\rutest", "Testing area"}}));
}

TEST_F(TossersetupPlugin, NoAreasWithoutAFullHeader) {
    HostServices services{};
    // Nothing has been written yet. A missing file is no failure of Init; it just leaves the list
    // empty.
    EXPECT_EQ(Init(&services), 1) << "missing file";
    EXPECT_EQ(Count(), 0);

    const auto bytes = korvina::fixtures::BuildFastEchoConfig(WithAreas(kAreas));
    for (size_t size : {size_t{0}, size_t{9}, size_t{4643}}) {
        // Init runs again in each round without a Done in between.
        Load(edit::Cut(bytes, size));
        EXPECT_EQ(Count(), 0) << size;
        EchoInfo e{};
        EXPECT_EQ(Info(0, &e), 0);
    }
    // A complete header that lists no areas gives the same empty result.
    Load(FastEchoLayout{});
    EXPECT_EQ(Count(), 0);
}

TEST_F(TossersetupPlugin, AConfigurationDirectoryIsNotAFile) {
    std::filesystem::remove_all(dir_ / "fido/fe");
    // On Linux a directory can be opened for reading and fails only when it is read, so a
    // successful open does not prove that there is a file.
    std::filesystem::create_directories(dir_ / "fido/fe/fastecho.cfg");
    HostServices services{};
    EXPECT_EQ(Init(&services), 1);
    EXPECT_EQ(Count(), 0);
}

// Headers that promise more than the file holds: only the records that begin
// within the file are areas (a record cut short gives what it has), and
// nothing beyond the file is read or allocated (65535 records of 65535 bytes
// would be 4 GiB).
TEST_F(TossersetupPlugin, HeaderPromisingMoreThanTheFileHolds) {
    // The bytes come from a function, so each file is built inside its own trace. The list `first`
    // may be shorter than count; only its entries are compared.
    struct Case {
        const char* name;
        std::function<std::vector<uint8_t>()> bytes;
        int count;
        std::vector<Area> first;  // the leading areas expected
    } cases[] = {
        {"HugeAreaCount",
         [] {
             FastEchoLayout s = WithAreas(kAreas);
             s.areaCountOverride = 65535;
             return korvina::fixtures::BuildFastEchoConfig(s);
         },
         4, Expected(kAreas)},
        {"HugeAreaRecordSize",
         [] {
             auto b = korvina::fixtures::BuildFastEchoConfig(WithAreas(kAreas));
             b = edit::SetU16(b, korvina::fixtures::kFastEchoAreaCountOffset, 65535);
             // The header's record size does not set the step between records: they are still read
             // 190 bytes apart, which gives the same four areas.
             return edit::SetU16(b, korvina::fixtures::kFastEchoAreaRecordSizeOffset, 65535);
         },
         4, Expected(kAreas)},
        {"NodesReachingPastTheEnd",
         [] {
             // The promised nodes put the table 65535 bytes behind the header, far past the end of
             // a file with one node byte and four records.
             FastEchoLayout s = WithAreas(kAreas);
             s.nodeCountOverride = 65535;
             s.nodeRecordSize = 1;  // one byte of nodes written, 65535 promised
             s.nodeCount = 1;
             return korvina::fixtures::BuildFastEchoConfig(s);
         },
         0,
         {}},
        {"ExtensionAndNodesOverflow32Bits",
         [] {
             // The table offset would be at least 4294967295 + 65535 * 65535 = 8589803520, which
             // does not fit 32 bits. It lies past the end, so there are no areas.
             auto b = korvina::fixtures::BuildFastEchoConfig(WithAreas(kAreas));
             b = edit::SetU32(b, korvina::fixtures::kFastEchoExtensionSizeOffset, 0xFFFFFFFFu);
             b = edit::SetU16(b, korvina::fixtures::kFastEchoNodeCountOffset, 65535);
             return edit::SetU16(b, korvina::fixtures::kFastEchoNodeRecordSizeOffset, 65535);
         },
         0,
         {}},
        {"TableCutInsideTheSecondPath",
         [] {
             auto b = korvina::fixtures::BuildFastEchoConfig(WithAreas(kAreas));
             // Keeps the first record, the second one's 82-byte name field and four bytes of its
             // path, which are "/srv".
             return edit::Cut(b, korvina::fixtures::kFastEchoHeaderSize + 190 + 82 + 4);
         },
         2,
         {Expected(kAreas)[0], {"SU.GENERAL", "/srv", ""}}},
        {"SmallerRecordSizeStillTakenAt190",
         [] {
             FastEchoLayout s =
                 WithAreas({{"A", "pa", "da"}, {"B", "pb", "db"}, {"C", "pc", "dc"}});
             // Read at 190, record 0 finds its description at 138, among the zeros behind the
             // written name "B". Record 1 starts on zeros behind "pb", its path at 272 is zero
             // too, and its description would start at 328, past the end. Record 2 would start at
             // 380, so the count is 2, not 3.
             s.areaRecordSize = 100;  // table of 300 bytes; record 1 at 190 is partly there
             return korvina::fixtures::BuildFastEchoConfig(s);
         },
         2,
         {{"A", "pa", ""}, {"", "", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.bytes());
        ASSERT_EQ(Count(), c.count);
        for (size_t i = 0; i < c.first.size(); ++i) {
            EchoInfo e;
            std::memset(&e, 0, sizeof e);
            Info(static_cast<int>(i), &e);
            EXPECT_EQ((Area{e.name, e.path, e.description}), c.first[i]) << i;
        }
        // With a count of 0 this asks for index -1, which must be refused as well.
        EchoInfo last{};
        EXPECT_EQ(Info(c.count - 1, &last), c.count > 0 ? 1 : 0);
        EXPECT_EQ(Info(c.count, &last), 0);
        Done();
    }
}

// Two damaged bytes that make the count 65,535: the areas that are there
// are listed, and the damage is said once, not once for each question.
TEST_F(TossersetupPlugin, ACountBeyondTheRecordsIsDamageSaidOnce) {
    FastEchoLayout layout = WithAreas(kAreas);
    layout.areaCountOverride = 65535;
    ::testing::internal::CaptureStderr();
    // The capture has to start before Load, because Init may already report the damage. It works
    // on the file descriptor, so output from the loaded library is caught too.
    Load(layout);
    const std::vector<Area> areas = Areas();
    for (int i = 0; i < 100; ++i)
        Count();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(areas, Expected(kAreas));
    // The whole output is compared, so a second report during the 105 calls of Count would fail
    // here. The message names the DOS path, not the scratch directory.
    EXPECT_EQ(said,
              "tossersetup: d:\\fido\\fe\\fastecho.cfg: the header lists 65535 areas, the file "
              "holds 4; the rest is not listed\n");
    Done();
}

TEST_F(TossersetupPlugin, NeverWritesTheConfiguration) {
    FastEchoLayout layout = WithAreas(kAreas);
    layout.nodeCount = 2;
    layout.nodeRecordSize = 40;
    Load(layout);
    // Taken after Load, because Load itself writes the file. The comparison then spans the
    // queries, Done and a second Init.
    const auto before = dir_.Snapshot();
    EXPECT_EQ(Areas().size(), 4u);
    Done();
    HostServices services{};
    Init(&services);
    EXPECT_EQ(dir_.Snapshot(), before);
}

}  // namespace
