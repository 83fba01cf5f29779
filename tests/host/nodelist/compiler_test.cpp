// The compiler over real files: addresses from the line context, line ends,
// the listing's bytes, runs, and files that cannot be opened or written.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/nodelist/nodelist_compiler.h"
#include "nodelist_test_env.h"
#include "platform/files.h"
#include "tests/support/nodelist_writer.h"

namespace korvina {
namespace {

using namespace std::string_literals;
using testing::NodelistTest;

// One listing line as it must stand in the file.
std::string L(const std::string& address, const std::string& bbs, const std::string& place = "P",
              const std::string& name = "N", const std::string& phone = "-",
              const std::string& other = "300") {
    // The defaults match the fields "P,N,-,300" used in the short inputs below, so a case spells
    // out only what differs: the line ",1,B,P,N,-,300" in a file without a Zone line is
    // L("0:0/1.0", "B").
    return address + "   bbs(" + bbs + ") place(" + place + ") name(" + name + ") phone(" + phone +
           ") other(" + other + ")\r\n";
}

class Compiler : public NodelistTest {
  protected:
    // Compiles the files, each given by its bytes, in one run and returns the
    // listing; every file must read to its end.
    std::string CompileAll(const std::vector<std::string>& files) {
        NodelistCompiler compiler;
        compiler.BeginCompile();
        for (size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ(compiler.CompileFile(Write("in" + std::to_string(i), files[i])), 1);
        }
        // Taken while the run is open, because EndCompile drops the entries. WriteListing returns
        // how many entries it wrote, so the two must agree.
        const size_t entries = compiler.EntryCount();
        EXPECT_EQ(compiler.WriteListing(), static_cast<int>(entries));
        compiler.EndCompile();
        EXPECT_TRUE(messages_.empty());
        return Listing();
    }
};

// The Zone line sets zone 2 and net 2, the Host line moves to net 5020, and the line with an empty
// keyword takes both, so its 12 becomes 2:5020/12.0. Underscores turn into spaces, and everything
// after the sixth comma stays together as "300,XA".
TEST_F(Compiler, ListsANodeWithItsFullAddressByteForByte) {
    const std::string listing =
        CompileAll({"Zone,2,Europe,Lisboa,Zone_Coordinator,-Unpublished-,300,XA\r\n"
                    "Host,5020,Moscow_Net,Moscow,Net_Coordinator,7-095-555-0001,9600,CM\r\n"
                    ",12,Night_Owl,Some_City,Sysop_Name,7-095-555-0000,300,XA\r\n"});
    EXPECT_EQ(listing,
              "2:2/0.0   bbs(Europe) place(Lisboa) name(Zone Coordinator) phone(-Unpublished-) "
              "other(300,XA)\r\n"
              "2:5020/0.0   bbs(Moscow Net) place(Moscow) name(Net Coordinator) "
              "phone(7-095-555-0001) other(9600,CM)\r\n"
              "2:5020/12.0   bbs(Night Owl) place(Some City) name(Sysop Name) "
              "phone(7-095-555-0000) other(300,XA)\r\n");
}

struct ListingCase {
    const char* name;
    // Each string is the whole content of one file; they are compiled in this order in a single
    // run.
    std::vector<std::string> files;
    std::string listing;
};

// Going through CompileAll, each case also checks that its files are read to the end, that the
// count returned matches the entries and that no message appears.
class Listings : public Compiler, public ::testing::WithParamInterface<ListingCase> {};

TEST_P(Listings, MatchByteForByte) {
    EXPECT_EQ(CompileAll(GetParam().files), GetParam().listing);
}

// Input that puts a case in zone 2 and net 5020, followed by the listing it gives. Both must stay
// above the table, which is built from them at start-up in order of definition.
const std::string kZone2Net5020 = "Zone,2,Z,P,N,-,300\nHost,5020,H,P,N,-,300\n";
const std::string kZoneHostListed = L("2:2/0.0", "Z") + L("2:5020/0.0", "H");

// Numbers keep their low sixteen bits: 65538 is 65536 + 2 and gives 2, 70000 gives 4464, -1 gives
// 65535, and 4294967301 is 2^32 + 5 and gives 5. One carriage return before a line feed, Ctrl-Z or
// the end of the file belongs to the line end, so "300\r\r\n" leaves "300\r". A literal is split
// after "\x1a", and a 0 is written "\x30", where the digit would otherwise join the escape before
// it. Text with NUL bytes needs the s suffix, or it would end at the first one.
const ListingCase kListingCases[] = {
    {"CommentsAndEmptyLinesGiveNothing",
     {";A FidoNet Nodelist\n;\n\n\r\n;S ,1,B,P,N,-,300\n,1,B,P,N,-,300\n;\n"},
     L("0:0/1.0", "B")},
    // Every kind as the nodelist standard addresses it: a zone's coordinator
    // is Z:Z/0 and a region's Z:R/0, and the nodes that follow either belong
    // to that net until a Host line starts another.
    {"ZoneRegionAndHostAddresses",
     {"Zone,2,Z,P,N,-,300\n,20,A,P,N,-,300\nRegion,50,R,P,N,-,300\n,10,B,P,N,-,300\n"
      "Host,5020,H,P,N,-,300\n,12,C,P,N,-,300\nHub,100,U,P,N,-,300\nRegion,46,S,P,N,-,300\n"
      "Pvt,3,V,P,N,-,300\n"},
     L("2:2/0.0", "Z") + L("2:2/20.0", "A") + L("2:50/0.0", "R") + L("2:50/10.0", "B") +
         L("2:5020/0.0", "H") + L("2:5020/12.0", "C") + L("2:5020/100.0", "U") +
         L("2:46/0.0", "S") + L("2:46/3.0", "V")},
    {"RegionAfterHostStartsItsOwnNet",
     {"Zone,2,Z,P,N,-,300\nHost,5020,H,P,N,-,300\nRegion,50,R,P,N,-,300\n"},
     kZoneHostListed + L("2:50/0.0", "R")},
    {"HubHoldAndPvtAreNodesOfTheNet",
     {kZone2Net5020 + "Hub,100,U,P,N,-,300\nHold,101,O,P,N,-,300\nPvt,102,V,P,N,-,300\n"},
     kZoneHostListed + L("2:5020/100.0", "U") + L("2:5020/101.0", "O") + L("2:5020/102.0", "V")},
    {"KeywordsInAnyCase",
     {"ZONE,2,Z,P,N,-,300\nhOsT,5020,H,P,N,-,300\nPOINT,3,T,P,N,-,300\nBoSs,2:5020/9\n"
      "point,4,T,P,N,-,300\n"},
     kZoneHostListed + L("2:5020/0.3", "T") + L("2:5020/9.4", "T")},
    {"PointBehindBoss", {"Boss,2:5020/1234\nPoint,7,T,P,N,-,300\n"}, L("2:5020/1234.7", "T")},
    {"OnlyPointLinesArePoints", {"Boss,2:5020/1234\n,7,B,P,N,-,300\n"}, L("2:5020/7.0", "B")},
    {"PointBeforeAnyBoss", {"Point,3,T,P,N,-,300\n"}, L("0:0/0.3", "T")},
    {"PointBeforeBossTakesZoneAndNet",
     {kZone2Net5020 + ",1,B,P,N,-,300\nPoint,3,T,P,N,-,300\n"},
     kZoneHostListed + L("2:5020/1.0", "B") + L("2:5020/0.3", "T")},
    {"LaterBossReplacesTheFirst",
     {"Boss,2:5020/1\nPoint,1,T,P,N,-,300\nBoss,1:10/20\nPoint,2,T,P,N,-,300\n"},
     L("2:5020/1.1", "T") + L("1:10/20.2", "T")},
    // The Boss address is read as far as it matches; the rest keeps its value.
    {"BossCutShortKeepsTheRest",
     {"Boss,2:5020/1234\nBoss,3:\nPoint,1,T,P,N,-,300\nBoss,4:77\nPoint,2,T,P,N,-,300\n"
      "Boss,junk\nPoint,3,T,P,N,-,300\nBoss,5:6/7.8\nPoint,4,T,P,N,-,300\n"},
     L("3:5020/1234.1", "T") + L("4:77/1234.2", "T") + L("4:77/1234.3", "T") + L("5:6/7.4", "T")},
    {"BossNumbersSkipLeadingSpaces",
     {"Boss, 2: 5020/ 9\nPoint,1,T,P,N,-,300\n"},
     L("2:5020/9.1", "T")},
    // The address is read from the Boss text after its underscores became
    // spaces, so an underscore in front of a number is skipped like a space.
    {"BossUnderscoresCountAsSpaces",
     {"Boss,_2:__5020/_9\nPoint,1,T,P,N,-,300\nBoss,3_:4/5\nPoint,2,T,P,N,-,300\n"},
     L("2:5020/9.1", "T") + L("3:5020/9.2", "T")},
    {"ZoneLineStartsTheZonesOwnNet",
     {kZone2Net5020 + "Zone,3,Y,P,N,-,300\n,1,B,P,N,-,300\n"},
     kZoneHostListed + L("3:3/0.0", "Y") + L("3:3/1.0", "B")},
    {"UnknownKeywordIsListedInTheCurrentNet",
     {kZone2Net5020 + "Down,5,D,P,N,-,300\n"},
     kZoneHostListed + L("2:5020/5.0", "D")},
    {"NumbersPastSixteenBitsKeepTheLowBits",
     {"Zone,65538,Z,P,N,-,300\nHost,70000,H,P,N,-,300\n,65537,B,P,N,-,300\n,-1,M,P,N,-,300\n"
      ",4294967301,W,P,N,-,300\n"},
     L("2:2/0.0", "Z") + L("2:4464/0.0", "H") + L("2:4464/1.0", "B") + L("2:4464/65535.0", "M") +
         L("2:4464/5.0", "W")},
    {"ShortLinesHaveEmptyFields",
     {kZone2Net5020 + ",7\n,8,Only_Name\n"},
     kZoneHostListed + L("2:5020/7.0", "", "", "", "", "") +
         L("2:5020/8.0", "Only Name", "", "", "", "")},
    {"GarbageLineIsStillAnEntry", {"no commas here\n"}, L("0:0/0.0", "", "", "", "", "")},
    {"CrLfAndLfMixed",
     {",1,B,P,N,-,300\r\n,2,B,P,N,-,300\n,3,B,P,N,-,300\r\n"},
     L("0:0/1.0", "B") + L("0:0/2.0", "B") + L("0:0/3.0", "B")},
    {"LoneCarriageReturnStaysInTheLine",
     {",1,B\rC,P,N,-,300\r\r\n"},
     L("0:0/1.0", "B\rC", "P", "N", "-", "300\r")},
    {"LastLineWithoutLineEnd",
     {",1,B,P,N,-,300\n,2,B,P,N,-,300"},
     L("0:0/1.0", "B") + L("0:0/2.0", "B")},
    {"CarriageReturnBeforeCtrlZ", {",1,B,P,N,-,300\r\x1a"}, L("0:0/1.0", "B")},
    {"CarriageReturnAtEndOfFile", {",1,B,P,N,-,300\r"}, L("0:0/1.0", "B")},
    {"CtrlZEndsTheInput", {",1,B,P,N,-,300\r\n\x1a,2,B,P,N,-,300\r\n"}, L("0:0/1.0", "B")},
    {"CtrlZInsideALine",
     {",1,B,P,N,-,30\x1a"
      "0\r\n,2,B,P,N,-,300\r\n"},
     L("0:0/1.0", "B", "P", "N", "-", "30")},
    {"NulBytesAreKept",
     {",1,B\0B,P,N,-,3\0\x30\n"s},
     L("0:0/1.0", "B\0B"s, "P", "N", "-", "3\0\x30"s)},
    {"CountersStartAgainInEveryFile",
     {kZone2Net5020 + "Boss,2:5020/1234\n", ",1,B,P,N,-,300\nPoint,2,T,P,N,-,300\n"},
     kZoneHostListed + L("0:0/1.0", "B") + L("0:0/0.2", "T")},
    {"SameSystemInTwoFilesIsListedTwice",
     {",1,B,P,N,-,300\n", ",1,B,P,N,-,300\n"},
     L("0:0/1.0", "B") + L("0:0/1.0", "B")},
    {"EmptyFileAddsNothing", {"", ",1,B,P,N,-,300\n", "\x1a"}, L("0:0/1.0", "B")},
};

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Listings, ::testing::ValuesIn(kListingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Compiler, EntriesKeepKindAndNumberAndBossesAreNotEntries) {
    NodelistCompiler compiler;
    compiler.BeginCompile();
    ASSERT_EQ(
        compiler.CompileFile(Write("a", kZone2Net5020 + "Region,50,R,P,N,-,300\nBoss,2:5020/77\n"
                                                        "Point,7,Pt_Name,P,N,-,300\n")),
        1);
    // Five lines give four entries, since the Boss line only sets the address for the points after
    // it. Index 2 is therefore the region and index 3 the point.
    ASSERT_EQ(compiler.EntryCount(), 4u);
    const NodelistEntry region = compiler.EntryAt(2);
    EXPECT_EQ(region.kind, NodelistEntryKind::Region);
    EXPECT_EQ(region.number, 50);
    // A region's own number is its net, not its node: it is listed as 2:50/0.
    EXPECT_EQ(region.address.node, 0);
    const NodelistEntry point = compiler.EntryAt(3);
    EXPECT_EQ(point.kind, NodelistEntryKind::Point);
    EXPECT_EQ(point.number, 7);
    EXPECT_EQ(point.bbs, "Pt Name");
    EXPECT_EQ(point.address.zone, 2);
    EXPECT_EQ(point.address.net, 5020);
    EXPECT_EQ(point.address.node, 77);
    EXPECT_EQ(point.address.point, 7);
    EXPECT_EQ(compiler.Counters().currentZone, 2);
    // The Region line had moved the net to 50; the Boss line brought it back to 5020 and set the
    // node to 77. The values outlast the file and start again only with the next one.
    EXPECT_EQ(compiler.Counters().currentNet, 5020);
    EXPECT_EQ(compiler.Counters().currentNode, 77);
}

TEST_F(Compiler, ListingReplacesAnOlderLongerOne) {
    const std::string input = Write("a", ",1,B,P,N,-,300\n");
    // Far longer than either new listing, so old bytes left behind the new end would show in the
    // comparison.
    const std::string old(100000, 'x');
    for (const bool empty : {true, false}) {
        Write("nodelist.ndl", old);
        NodelistCompiler compiler;
        compiler.BeginCompile();
        if (!empty) {
            EXPECT_EQ(compiler.CompileFile(input), 1);
        }
        // For the empty run, 0 is the number of entries. A failed write returns 0 too, so it is
        // the existing file and the empty message list that tell the two apart.
        EXPECT_EQ(compiler.WriteListing(), empty ? 0 : 1);
        compiler.EndCompile();
        EXPECT_TRUE(ListingExists());
        EXPECT_EQ(Listing(), empty ? "" : L("0:0/1.0", "B"));
    }
    EXPECT_TRUE(messages_.empty());
}

TEST_F(Compiler, NothingHappensOutsideARun) {
    const std::string input = Write("a", ",1,B,P,N,-,300\n");
    NodelistCompiler compiler;
    EXPECT_FALSE(compiler.IsOpen());
    // Without an open run the answer is -1, as against 0 for a file that fails within one. The
    // missing file gives -1 as well, and no message, so the run is checked before the file
    // matters.
    EXPECT_EQ(compiler.CompileFile(input), -1);
    EXPECT_EQ(compiler.CompileFile(Path("missing")), -1);
    EXPECT_EQ(compiler.WriteListing(), -1);
    EXPECT_EQ(compiler.EntryCount(), 0u);
    EXPECT_FALSE(ListingExists());

    compiler.BeginCompile();
    EXPECT_TRUE(compiler.IsOpen());
    EXPECT_EQ(compiler.CompileFile(input), 1);
    EXPECT_EQ(compiler.EntryCount(), 1u);
    // Ending a run writes nothing by itself: entries not written by then are lost, as the missing
    // listing shows.
    compiler.EndCompile();
    EXPECT_FALSE(compiler.IsOpen());
    EXPECT_EQ(compiler.EntryCount(), 0u);
    EXPECT_EQ(compiler.CompileFile(input), -1);
    EXPECT_EQ(compiler.WriteListing(), -1);
    EXPECT_FALSE(ListingExists());
    EXPECT_TRUE(messages_.empty());
}

TEST_F(Compiler, BeginningARunForgetsTheLastOne) {
    const std::string input = Write("a", ",1,B,P,N,-,300\n");
    NodelistCompiler compiler;
    compiler.BeginCompile();
    EXPECT_EQ(compiler.CompileFile(input), 1);
    // There is no EndCompile in between. Beginning again while a run is open is allowed and drops
    // its entries, so the file compiled twice is listed once.
    compiler.BeginCompile();
    EXPECT_EQ(compiler.EntryCount(), 0u);
    EXPECT_EQ(compiler.CompileFile(input), 1);
    EXPECT_EQ(compiler.WriteListing(), 1);
    EXPECT_EQ(Listing(), L("0:0/1.0", "B"));
}

TEST_F(Compiler, FilesThatCannotBeOpenedAreReportedAndTheRestCompiled) {
    // The names on disk are in lower case, so "NODELIST.352" and "Points.LST" are found only if
    // letter case is ignored.
    Write("nodelist.352", ",1,B,P,N,-,300\n");
    Write("points.lst", "Boss,2:5020/9\nPoint,1,T,P,N,-,300\n");
    std::filesystem::create_directory(Path("subdir"));
    std::filesystem::create_symlink(Path("gone"), Path("dangling"));
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);  // would block a plain open
    // In order: a name that does not exist, a directory, a link to nothing, a path below a plain
    // file, and a fifo.
    std::vector<std::string> unopenable = {"f:\\MISSING.LST", Path("subdir"), Path("dangling"),
                                           Path("nodelist.352") + "/below", Path("fifo")};
    if (::geteuid() != 0) {  // root reads whatever the mode bits say
        Write("secret", ",9,X,P,N,-,300\n");
        std::filesystem::permissions(Path("secret"), std::filesystem::perms::none);
        unopenable.push_back(Path("secret"));
    }

    NodelistCompiler compiler;
    compiler.BeginCompile();
    // Drive letters and any letter case reach the files, as on the page.
    EXPECT_EQ(compiler.CompileFile("f:\\NODELIST.352"), 1);
    for (const std::string& path : unopenable)
        EXPECT_EQ(compiler.CompileFile(path), 0) << path;
    // A good file after all the failures shows that they neither end the run nor disturb the
    // entries it already holds.
    EXPECT_EQ(compiler.CompileFile("F:\\Points.LST"), 1);
    EXPECT_EQ(compiler.WriteListing(), 2);
    compiler.EndCompile();

    EXPECT_EQ(Listing(), L("0:0/1.0", "B") + L("2:5020/9.1", "T"));
    // Each failure gives exactly one message, in the order of the calls, so the index pairs
    // message and path.
    ASSERT_EQ(messages_.size(), unopenable.size());
    for (size_t i = 0; i < unopenable.size(); ++i) {
        // The message quotes the path as the caller gave it, with its drive letter and letter
        // case.
        EXPECT_EQ(messages_[i].text, "Unable to open " + unopenable[i]);
        EXPECT_EQ(messages_[i].caption, "Error");
        EXPECT_EQ(messages_[i].type, platform::MB_OK);
    }
}

TEST_F(Compiler, ReadErrorKeepsWhatWasReadBefore) {
    // Reading a process's own memory from offset 0 fails with an I/O error,
    // though the file opens as a regular one.
    NodelistCompiler compiler;
    compiler.BeginCompile();
    // This entry is in the run before the failure and must still be listed after it.
    EXPECT_EQ(compiler.CompileFile(Write("a", ",1,B,P,N,-,300\n")), 1);
    EXPECT_EQ(compiler.CompileFile("/proc/self/mem"), 0);
    EXPECT_EQ(compiler.WriteListing(), 1);
    // A read error returns 0 just like a failed open, so only the message text tells them apart.
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, "Unable to read /proc/self/mem");
    EXPECT_EQ(messages_[0].caption, "Error");
    EXPECT_EQ(Listing(), L("0:0/1.0", "B"));
}

TEST_F(Compiler, ListingThatCannotBeCreatedIsReported) {
    std::filesystem::create_directory(Path("taken"));
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    const std::string input = Write("a", ",1,B,P,N,-,300\n");
    // The paths stand for a missing directory, a directory in the way, a path below a plain file,
    // and a fifo.
    for (const std::string& listing :
         {"f:\\no\\such\\dir\\nodelist.ndl"s, Path("taken"), input + "/x.ndl", Path("fifo")}) {
        // The messages add up over the whole test, so without this the count of one below would
        // hold for the first path only.
        messages_.clear();
        NodelistCompiler compiler(listing);
        compiler.BeginCompile();
        // Compiling does not depend on the listing's path; a bad one shows only when the listing
        // is written.
        EXPECT_EQ(compiler.CompileFile(input), 1);
        EXPECT_EQ(compiler.WriteListing(), 0) << listing;
        compiler.EndCompile();
        ASSERT_EQ(messages_.size(), 1u) << listing;
        EXPECT_EQ(messages_[0].text, "Unable to open " + listing);
        EXPECT_EQ(messages_[0].caption, "Error");
    }
    EXPECT_TRUE(std::filesystem::is_directory(Path("taken")));
}

TEST_F(Compiler, ListingThatCannotBeWrittenWholeIsReported) {
    std::string input;
    for (int i = 0; i < 2000; ++i)
        input += ",1,Some_Long_Station_Name,Some_Place,Name,-,300\n";
    const std::string path = Write("a", input);

    // A file size limit makes the write fail part way, as a full disk would.
    struct sigaction ignore {
    }, old{};
    // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write fails with an error that WriteListing can report.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old), 0);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Each of the 2000 entries takes 88 bytes in the listing, 176000 in all, so the limit falls
    // well inside it. Only the soft limit is lowered, since an ordinary process could not raise
    // the hard one again.
    small.rlim_cur = 10000;

    const std::string oldListing = L("2:5020/1.0", "Last week");
    Write("nodelist.ndl", oldListing);
    NodelistCompiler compiler;
    compiler.BeginCompile();
    EXPECT_EQ(compiler.CompileFile(path), 1);
    // The limit holds for every file this process writes, so it comes after the input and the old
    // listing are on disk and is lifted straight after the write.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int written = compiler.WriteListing();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &old, nullptr);
    compiler.EndCompile();

    EXPECT_EQ(written, 0);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, "Unable to write f:\\nodelist.ndl");
    EXPECT_EQ(messages_[0].caption, "Error");
    // The old listing survives, and nothing of the new one is left.
    EXPECT_EQ(Listing(), oldListing);
    // The input and the old listing make two files; a partly written third would be counted here.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                            std::filesystem::directory_iterator()),
              2);
}

// Starts at a number no round of the test uses; each child sets its own copy.
int g_killAt = -1;

// SIGKILL cannot be caught, so no destructor or other clean-up runs in the child and the files
// stay as that step left them.
void KillAtStep(int step) {
    if (step == g_killAt)
        ::raise(SIGKILL);
}

// A writer killed at any step of writing the listing leaves the whole old
// listing or the whole new one, never a mix.
TEST_F(Compiler, AKilledWriterLeavesTheWholeOldOrNewListing) {
    std::string input;
    for (int i = 1; i <= 20000; ++i)
        input += "," + std::to_string(i) + ",Some_Long_Station_Name,Some_Place,Name,-,300\n";
    const std::string path = Write("a", input);
    const std::string oldListing = L("2:5020/1.0", "Last week");
    std::string newListing;
    std::vector<std::string> killedAfterRename;  // what a kill left that is not the old listing
    bool finished = false;
    int step = 0;
    // Each round kills one step later than the last. The first child to get through all the steps
    // exits by itself and ends the loop; the 200 only bounds it if none ever does.
    for (; step < 200 && !finished; ++step) {
        // Put back each time, since an earlier child may have been killed after the new listing
        // had taken its place.
        Write("nodelist.ndl", oldListing);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            NodelistCompiler compiler;
            compiler.BeginCompile();
            compiler.CompileFile(path);
            // Set together with the hook only once compiling is done, so the kill can strike only
            // while the listing is written. The parent's copy is untouched by the fork.
            g_killAt = step;
            platform::SetReplacementStepHookForTesting(KillAtStep);
            // The result leaves through _exit, so the child never returns into the test framework
            // to run the parent's remaining tests and clean-up a second time.
            const int written = compiler.WriteListing();
            ::_exit(written == 20000 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const std::string now = Listing();
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
            newListing = now;
            finished = true;
        } else {
            // Kept for later, because the complete new listing to compare with is known only when
            // a child has finished.
            if (now != oldListing)
                killedAfterRename.push_back(now);
        }
    }
    ASSERT_TRUE(finished);
    for (const std::string& listing : killedAfterRename)
        EXPECT_TRUE(listing == newListing) << "neither the old nor the new listing";
    // The counter stands one past the finishing round, so more than 4 means that at least four
    // children were killed at different steps before it.
    EXPECT_GT(step, 4) << "the listing was written in too few steps to test";
    EXPECT_EQ(std::count(newListing.begin(), newListing.end(), '\n'), 20000);
}

TEST_F(Compiler, FiftyMegabyteLine) {
    // That is 52428800 bytes. The loop adds the two characters "A_" half as many times, so the
    // field's length comes out exactly at this size.
    const size_t size = 50u << 20;
    std::string big = "Zone,2,Z,P,N,-,300\r\n,5,";
    big.reserve(size + 100);
    for (size_t i = 0; i < size / 2; ++i)
        big += "A_";
    big += ",Place,Name,7-1,300,XA\r\n,6,Small,P,N,-,300\r\n";
    const std::string path = Write("big", big);
    // Clearing alone keeps the memory; the second call asks for it to be given back before the
    // compiler holds the same text itself.
    big.clear();
    big.shrink_to_fit();

    NodelistCompiler compiler;
    compiler.BeginCompile();
    EXPECT_EQ(compiler.CompileFile(path), 1);
    ASSERT_EQ(compiler.EntryCount(), 3u);
    const NodelistEntry e = compiler.EntryAt(1);
    EXPECT_EQ(e.number, 5);
    ASSERT_EQ(e.bbs.size(), size);
    EXPECT_EQ(e.bbs.find('_'), std::string::npos);
    // Together with the unchanged length, this shows that underscores were replaced by spaces and
    // not dropped.
    EXPECT_EQ(e.bbs.substr(0, 4), "A A ");
    EXPECT_EQ(e.place, "Place");
    EXPECT_EQ(e.other, "300,XA");
    EXPECT_EQ(compiler.EntryAt(2).bbs, "Small");
    EXPECT_EQ(compiler.WriteListing(), 3);
    compiler.EndCompile();

    const std::string listing = Listing();
    const std::string head = "2:2/5.0   bbs(A A A ";
    ASSERT_GT(listing.size(), size);
    // The long line begins right behind the zone's line, whose length L supplies.
    EXPECT_EQ(listing.substr(L("2:2/0.0", "Z").size(), head.size()), head);
    // Compared from the end, so a listing cut off anywhere behind the long field would fail.
    EXPECT_EQ(listing.substr(listing.size() - L("2:2/6.0", "Small").size()), L("2:2/6.0", "Small"));
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 3);
}

TEST_F(Compiler, BinaryFileGivesOneListingLinePerEntry) {
    std::string bytes(1 << 20, '\0');
    // A fixed start value gives the same bytes on every run. The top byte is used because the low
    // bits of such a generator repeat after short periods.
    uint32_t state = 12345;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    // Ctrl-Z ends the input, so a single one left in would hide all the bytes behind it.
    bytes.erase(std::remove(bytes.begin(), bytes.end(), '\x1a'), bytes.end());
    NodelistCompiler compiler;
    compiler.BeginCompile();
    EXPECT_EQ(compiler.CompileFile(Write("binary", bytes)), 1);
    const size_t entries = compiler.EntryCount();
    // 1048576 bytes hold about 4096 line feeds, so the bound leaves ample room for empty and
    // comment lines, which give no entry.
    EXPECT_GT(entries, 1000u);  // about one byte in 256 is a line feed
    EXPECT_EQ(compiler.WriteListing(), static_cast<int>(entries));
    const std::string listing = Listing();
    // A field may keep carriage returns and NUL bytes but never a line feed, as that ends the
    // input line. Counting line feeds therefore counts entries.
    EXPECT_EQ(static_cast<size_t>(std::count(listing.begin(), listing.end(), '\n')), entries);
}

TEST_F(Compiler, GeneratedWeeklyNodelist) {
    const auto made = fixtures::WriteGeneratedNodelist(Path("nodelist.352"), 20000, 7);
    ASSERT_TRUE(made);
    NodelistCompiler compiler;
    compiler.BeginCompile();
    EXPECT_EQ(compiler.CompileFile("f:\\nodelist.352"), 1);
    // The expected number comes from the generator, so lines lost or added while compiling cannot
    // go unnoticed.
    ASSERT_EQ(compiler.EntryCount(), made->Entries());
    EXPECT_EQ(compiler.WriteListing(), static_cast<int>(made->Entries()));

    // Every listing line has the form of the format, and every point sits
    // behind a Boss node.
    const std::string listing = Listing();
    size_t lines = 0;
    size_t points = 0;
    for (size_t at = 0; at < listing.size();) {
        const size_t end = listing.find("\r\n", at);
        // Must stop the test here: with npos, end + 2 would wrap round to 1 and the loop would
        // start over near the beginning.
        ASSERT_NE(end, std::string::npos);
        const std::string line = listing.substr(at, end - at);
        unsigned zone, net, node, point;
        char tail[8];
        // The last conversion matches only an opening bracket, so a result of 5 also proves that
        // "bbs(" follows the address. With plain text there, sscanf would return 4 whether or not
        // it matched.
        ASSERT_EQ(
            std::sscanf(line.c_str(), "%u:%u/%u.%u   bbs%1[(]", &zone, &net, &node, &point, tail),
            5)
            << line;
        EXPECT_NE(line.find(") place("), std::string::npos) << line;
        EXPECT_EQ(line.back(), ')') << line;
        EXPECT_NE(zone, 0u) << line;
        // Nodes are listed with point 0, so anything else came from a Point line and needs the
        // node number of a Boss line before it.
        if (point != 0) {
            ++points;
            EXPECT_NE(node, 0u) << line;
        }
        ++lines;
        at = end + 2;
    }
    EXPECT_EQ(lines, made->Entries());
    // Without a single point in the input, the check on their nodes would pass without having
    // tested anything.
    EXPECT_GT(points, 0u);
    EXPECT_TRUE(messages_.empty());
}

}  // namespace
}  // namespace korvina
