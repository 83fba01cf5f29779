// Counting a base without entering it: the count cache's answers against
// what entering the base lists, across layouts, damage and the changes a
// tosser makes; the open-base cache's bound in bytes.

#include "plugins/areabase/jam_count_cache.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "platform/files.h"
#include "platform/strings.h"
#include "plugins/areabase/jam_base.h"
#include "plugins/areabase/jam_base_cache.h"
#include "tests/support/jam_writer.h"
#include "tests/support/scratch_dir.h"

namespace korvina::jam {
namespace {

using fixtures::JamBaseLayout;
using fixtures::JamEcho;
using fixtures::JamEchoMessage;
using fixtures::JamFiles;
namespace edit = fixtures::edit;
using Answer = CountCache::Answer;

JamBaseLayout Messages(int n) {
    JamBaseLayout layout;
    for (int i = 0; i < n; ++i) {
        const std::string who = "Sender " + std::to_string(i + 1);
        layout.messages.push_back(JamEchoMessage(who, "All", who, who + "\r"));
    }
    return layout;
}

struct Counts {
    uint32_t total = 0, unread = 0, position = 0;
    bool operator==(const Counts&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Counts& c) {
    return os << c.total << " messages, " << c.unread << " unread, at " << c.position;
}

Counts CountsOf(CJamBase& base) {
    return {base.MessageCount(), base.UnreadCount(), base.CurrentPosition()};
}

// What entering the base lists, with no cache anywhere: the truth the
// counts are held to.
Counts Entered(const std::string& path) {
    CJamBase base;
    const EchoInfo e = JamEcho("ECHO", path);
    if (!base.Open(&e, "Sysop") || (!base.ReadMessage(0, false) && base.MessageCount() > 0))
        return {};
    EXPECT_TRUE(base.Entered());
    return CountsOf(base);
}

struct LayoutCase {
    const char* name;
    std::function<JamFiles()> files;
};

JamFiles Built(const JamBaseLayout& layout) {
    return fixtures::BuildJamBase(layout);
}

JamFiles EmptiedIndexRecord(JamFiles f, size_t message) {
    f.jdx = edit::SetU32(f.jdx, message * 8 + 4, 0xFFFFFFFFu);
    return f;
}

class OpeningCountsTest : public ::testing::TestWithParam<LayoutCase> {
  protected:
    fixtures::ScratchDir dir_;
};

// Opening counts from the base header, the index and a walk that holds no
// header; the counts must be exactly what entering the base lists, from the
// files and from the same bytes in memory.
TEST_P(OpeningCountsTest, CountsAreWhatEnteringLists) {
    const JamFiles files = GetParam().files();
    const std::string path = dir_ / "echo";
    ASSERT_TRUE(fixtures::WriteJamFiles(path, files));
    const Counts truth = Entered(path);

    CJamBase opened;
    const EchoInfo e = JamEcho("ECHO", path);
    ASSERT_TRUE(opened.Open(&e, "Sysop"));
    EXPECT_FALSE(opened.Entered());
    EXPECT_EQ(CountsOf(opened), truth);

    CJamBase fromBytes;
    ASSERT_TRUE(fromBytes.OpenBytes(&e, {files.jhr, files.jdx, files.jdt, files.jlr}, "Sysop"));
    EXPECT_EQ(CountsOf(fromBytes), truth);
    if (truth.total > 0) {
        ASSERT_TRUE(fromBytes.ReadMessage(0, true));
        ASSERT_TRUE(opened.ReadMessage(0, true));
        EXPECT_STREQ(fromBytes.ReadMessage(0, true)->record.text,
                     opened.ReadMessage(0, true)->record.text);
    }
    EXPECT_EQ(CountsOf(fromBytes), truth);

    // Deleting a message removes that one and no other, and the base still
    // counts before entering what entering lists.
    if (truth.total == 0)
        return;
    CJamBase deleting;
    ASSERT_TRUE(deleting.Open(&e, "Sysop"));
    ASSERT_EQ(deleting.Delete(1), DeleteResult::Deleted);
    EXPECT_EQ(deleting.MessageCount(), truth.total - 1);
    const Counts after = Entered(path);
    EXPECT_EQ(after.total, truth.total - 1);
    CJamBase reopened;
    ASSERT_TRUE(reopened.Open(&e, "Sysop"));
    EXPECT_EQ(CountsOf(reopened), after);
}

const LayoutCase kLayouts[] = {
    LayoutCase{"Plain", [] { return Built(Messages(4)); }},
    LayoutCase{"Empty", [] { return Built(Messages(0)); }},
    LayoutCase{"ShorterThanItsBaseHeader",
               [] {
                   return JamFiles{std::vector<uint8_t>(100, 0), {}, {}, {}, {}};
               }},
    LayoutCase{"DeletedByAttribute",
               [] {
                   JamBaseLayout l = Messages(5);
                   l.messages[1].attribute = 0x80000000u;
                   l.messages[4].attribute = 0x80000000u;
                   return Built(l);
               }},
    LayoutCase{"DeletedByIndex", [] { return EmptiedIndexRecord(Built(Messages(5)), 2); }},
    LayoutCase{"ReadUpToTheThird",
               [] {
                   JamBaseLayout l = Messages(6);
                   l.lastRead = 3;
                   return Built(l);
               }},
    LayoutCase{"NumbersWithGapsAndOutOfOrder",
               [] {
                   JamBaseLayout l = Messages(5);
                   const uint32_t numbers[] = {1, 2, 9, 4, 20};
                   for (size_t i = 0; i < 5; ++i)
                       l.messages[i].messageNumber = numbers[i];
                   l.lastRead = 4;
                   return Built(l);
               }},
    // A damaged base: two live headers share a number and the
    // index record of the first.
    LayoutCase{"ANumberTwice",
               [] {
                   JamBaseLayout l = Messages(3);
                   l.messages[2].messageNumber = 1;
                   return Built(l);
               }},
    LayoutCase{"BaseNumberAboveTheFirstMessages",
               [] {
                   JamBaseLayout l = Messages(4);
                   l.baseMessageNumber = 3;
                   return EmptiedIndexRecord(Built(l), 0);
               }},
    LayoutCase{"TornTail",
               [] {
                   JamFiles f = Built(Messages(3));
                   f.jhr = edit::Cut(f.jhr, f.headerOffsets[2] + 80);
                   return f;
               }},
    LayoutCase{"ZerosBehindTheHeaders",
               [] {
                   JamFiles f = Built(Messages(3));
                   f.jhr = edit::Stretch(f.jhr, 100000, 0);
                   return f;
               }},
    // Stated lengths the subfields do not fill exactly: the walk
    // that goes on from its last header hands over to the entering walk.
    LayoutCase{"SubfieldsLongerThanStated",
               [] {
                   JamBaseLayout l = Messages(4);
                   l.messages[1].subfieldLength = 10;
                   return Built(l);
               }},
    LayoutCase{"SubfieldsShorterThanStated",
               [] {
                   JamBaseLayout l = Messages(4);
                   l.messages[0].subfieldLength = 200;
                   return Built(l);
               }},
    LayoutCase{"SubfieldLengthPastTheEnd", [] {
                   JamBaseLayout l = Messages(2);
                   l.messages[1].subfieldLength = 0xFFFFFFF0u;
                   return Built(l);
               }}};

INSTANTIATE_TEST_SUITE_P(Layouts, OpeningCountsTest, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// Every cut of a header file counts as entering it lists.
TEST(OpeningCounts, HeaderFileCutAtEveryLength) {
    fixtures::ScratchDir dir;
    JamBaseLayout layout = Messages(3);
    layout.messages[1].attribute = 0x80000000u;
    const JamFiles whole = Built(layout);
    for (size_t length = 0; length <= whole.jhr.size(); ++length) {
        SCOPED_TRACE(length);
        JamFiles files = whole;
        files.jhr = edit::Cut(whole.jhr, length);
        ASSERT_TRUE(fixtures::WriteJamFiles(dir / "cut", files));
        CJamBase base;
        const EchoInfo e = JamEcho("CUT", dir / "cut");
        ASSERT_TRUE(base.Open(&e, "Sysop"));
        ASSERT_EQ(CountsOf(base), Entered(dir / "cut"));
    }
}

// Leaving out the messages whose index record is emptied, over an index
// read through a window, equals asking record by record: runs below the
// base number, runs across the window's edges, records past the index's
// end, emptied records alone and in rows.
TEST(OpeningCounts, EmptiedIndexRecordsLeftOutAsRecordByRecord) {
    fixtures::ScratchDir dir;
    std::mt19937 random(12);
    for (const uint32_t baseNumber : {1u, 500u}) {
        constexpr uint32_t kRecords = 20000;  // 160 KB: three windows
        std::vector<uint8_t> index(kRecords * 8);
        for (uint32_t i = 0; i < kRecords; ++i) {
            const bool emptied = random() % 17 == 0 || (i >= 8190 && i < 8200);
            const uint32_t offset = emptied ? 0xFFFFFFFFu : 1024 + i * 100;
            std::memcpy(&index[i * 8 + 4], &offset, 4);
        }
        const std::string path = dir / "index.jdx";
        ASSERT_TRUE(platform::ReplaceFileAtomically(
            path, std::string_view(reinterpret_cast<const char*>(index.data()), index.size())));
        NumberRuns walked;
        for (uint32_t n = 1; n < baseNumber + kRecords + 300; ++n)
            if (random() % 23 != 0)
                walked.Add(n);
        auto file = platform::File::Open(path, platform::File::Mode::Read);
        ASSERT_TRUE(file);
        FileWindow window(*file, file->Size(), 64 * 1024);
        NumberRuns expected;
        for (const NumberRun& r : walked.Runs())
            for (uint32_t n = r.first; n < r.first + r.count; ++n)
                if (n < baseNumber || n - baseNumber >= kRecords ||
                    index[(n - baseNumber) * 8 + 4] != 0xFF ||
                    index[(n - baseNumber) * 8 + 7] != 0xFF)
                    expected.Add(n);
        const NumberRuns live = walked.WithoutEmptied(window, baseNumber);
        EXPECT_LT(live.Count(), walked.Count());
        EXPECT_EQ(live, expected) << "base number " << baseNumber;
    }
}

// Sets both times of a file `ago` seconds into the past: older than the
// cache's wait for a file to settle.
void Age(const std::string& path, int ago) {
    const time_t when = std::time(nullptr) - ago;
    timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0) << path;
}

class CountCacheTest : public ::testing::Test {
  protected:
    void Write(const JamFiles& files, int ago) {
        ASSERT_TRUE(fixtures::WriteJamFiles(base_, files));
        for (const char* ext : {".jhr", ".jdx", ".jdt", ".jlr"})
            Age(base_ + ext, ago);
    }
    // Counts through `cache`, checked against entering the base.
    void ExpectCounts(CountCache& cache, Answer answer, uint32_t total) {
        const auto summary = cache.Summarize(base_);
        ASSERT_TRUE(summary);
        EXPECT_EQ(cache.LastAnswer(), answer);
        EXPECT_EQ(summary->live.Count(), total);
        EXPECT_EQ(summary->live.Count(), Entered(base_).total);
    }

    fixtures::ScratchDir dir_;
    const std::string base_ = dir_ / "echo";
    const std::string file_ = dir_ / "cache/korvina/jam-counts";
};

TEST_F(CountCacheTest, AnswersFromWhatItRemembersUntilTheBaseChanges) {
    JamBaseLayout layout = Messages(5);
    Write(Built(layout), 3600);
    {
        CountCache cache(file_);
        ExpectCounts(cache, Answer::Walked, 5);
        ExpectCounts(cache, Answer::Remembered, 5);
        ASSERT_TRUE(cache.Save());
        EXPECT_FALSE(cache.Changed());
    }
    CountCache cache(file_);
    ExpectCounts(cache, Answer::Remembered, 5);

    // A reader deleted a message by its index record alone.
    ASSERT_TRUE(edit::Save(base_ + ".jdx", EmptiedIndexRecord(Built(layout), 1).jdx));
    Age(base_ + ".jdx", 3000);
    ExpectCounts(cache, Answer::IndexOnly, 4);

    // A tosser appended three messages: only they are walked.
    for (int i = 0; i < 3; ++i)
        layout.messages.push_back(JamEchoMessage("New", "All", "New", "New\r"));
    Write(EmptiedIndexRecord(Built(layout), 1), 2400);
    ExpectCounts(cache, Answer::Appended, 7);
    ExpectCounts(cache, Answer::Remembered, 7);

    // Deleted in place: the same size, the header's counter moved.
    layout.messages[3].attribute = 0x80000000u;
    JamFiles files = EmptiedIndexRecord(Built(layout), 1);
    files.jhr = edit::SetU32(files.jhr, 8, 1);
    Write(files, 1800);
    ExpectCounts(cache, Answer::Walked, 6);

    // Packed: smaller, and walked again.
    layout.messages.erase(layout.messages.begin() + 3);
    layout.messages.erase(layout.messages.begin() + 1);
    Write(Built(layout), 1200);
    ExpectCounts(cache, Answer::Walked, 6);

    // Packed and grown past the old size: the old last header is not where
    // it was, so nothing of the old walk is trusted.
    for (int i = 0; i < 4; ++i)
        layout.messages.insert(layout.messages.begin(),
                               JamEchoMessage("Older", "All", "Older", "Older\r"));
    Write(Built(layout), 600);
    ExpectCounts(cache, Answer::Walked, 10);
}

// A base grown by a toss after maintenance deleted messages in place: the
// size alone would take it for appended to; its counter of changes moved
// more than the messages appended, so it is walked whole.
TEST_F(CountCacheTest, DeletedInPlaceThenAppendedToIsWalkedWhole) {
    JamBaseLayout layout = Messages(5);
    Write(Built(layout), 3600);
    CountCache cache(file_);
    ExpectCounts(cache, Answer::Walked, 5);
    struct Step {
        int deleteAt;  // -1: none
        int appended;
        uint32_t counter;
        Answer answer;
        uint32_t total;
    };
    // The counter as a tosser moves it: once for each message it appends,
    // once for each it deletes.
    const Step steps[] = {{-1, 2, 2, Answer::Appended, 7},
                          {0, 1, 4, Answer::Walked, 7},
                          {-1, 3, 5, Answer::Appended, 10},
                          {2, 2, 8, Answer::Walked, 11}};
    int ago = 3000;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.counter);
        if (step.deleteAt >= 0)
            layout.messages[static_cast<size_t>(step.deleteAt)].attribute = 0x80000000u;
        for (int i = 0; i < step.appended; ++i)
            layout.messages.push_back(JamEchoMessage("New", "All", "New", "New\r"));
        JamFiles files = Built(layout);
        files.jhr = edit::SetU32(files.jhr, 8, step.counter);
        Write(files, ago -= 100);
        ExpectCounts(cache, step.answer, step.total);
    }
}

TEST_F(CountCacheTest, ATornTailCompletedLaterIsWalkedOnFromItsHeader) {
    JamBaseLayout layout = Messages(4);
    JamFiles whole = Built(layout);
    JamFiles torn = whole;
    torn.jhr = edit::Cut(whole.jhr, whole.headerOffsets[3] + 90);
    Write(torn, 3600);
    CountCache cache(file_);
    ExpectCounts(cache, Answer::Walked, 4);
    layout.messages.push_back(JamEchoMessage("Fifth", "All", "Fifth", "Fifth\r"));
    Write(Built(layout), 3000);
    ExpectCounts(cache, Answer::Appended, 5);
}

// A cache that does not read back whole is no cache: counted afresh.
TEST_F(CountCacheTest, ADamagedCacheFileOnlyCostsAWalk) {
    Write(Built(Messages(3)), 3600);
    {
        CountCache cache(file_);
        ExpectCounts(cache, Answer::Walked, 3);
        ASSERT_TRUE(cache.Save());
    }
    auto bytes = platform::ReadWholeFile(file_);
    ASSERT_TRUE(bytes);
    for (size_t at : {size_t{0}, bytes->size() / 2, bytes->size() - 1}) {
        SCOPED_TRACE(at);
        ASSERT_TRUE(edit::Save(file_, edit::Flip(*bytes, at, 0x10)));
        CountCache cache(file_);
        ExpectCounts(cache, Answer::Walked, 3);
    }
    ASSERT_TRUE(edit::Save(file_, edit::Cut(*bytes, bytes->size() - 3)));
    CountCache cut(file_);
    ExpectCounts(cut, Answer::Walked, 3);
}

// A record is taken apart only when its base is asked for: the records of
// bases not asked for in a session go through its writing as they were, and
// a damaged one costs that base alone a walk.
TEST_F(CountCacheTest, RecordsNotAskedForAreKeptAsTheyWereAndEachStandsAlone) {
    const std::string names[] = {"one", "two", "three"};
    for (const std::string& name : names) {
        ASSERT_TRUE(fixtures::WriteJamBase(dir_ / name, Messages(3)));
        for (const char* ext : {".jhr", ".jdx", ".jdt", ".jlr"})
            Age(dir_ / (name + ext), 3600);
    }
    auto answer = [&](CountCache& cache, const std::string& name) {
        const auto summary = cache.Summarize(dir_ / name);
        EXPECT_TRUE(summary && summary->live.Count() == 3) << name;
        return cache.LastAnswer();
    };
    {
        CountCache cache(file_);
        for (const std::string& name : names)
            EXPECT_EQ(answer(cache, name), Answer::Walked);
        ASSERT_TRUE(cache.Save());
    }
    {
        // "one" asked for and changed, "three" asked for and not changed:
        // the file is written again, "three" as it was read.
        CountCache cache(file_);
        EXPECT_EQ(answer(cache, "three"), Answer::Remembered);
        EXPECT_EQ(answer(cache, "one"), Answer::Remembered);
        Age(dir_ / "one.jdx", 1800);
        EXPECT_EQ(answer(cache, "one"), Answer::IndexOnly);
        ASSERT_TRUE(cache.Changed());
        ASSERT_TRUE(cache.Save());
    }
    auto bytes = platform::ReadWholeFile(file_);
    ASSERT_TRUE(bytes);
    const std::string two = dir_ / "two";
    const auto at = std::search(bytes->begin(), bytes->end(), two.begin(), two.end());
    ASSERT_NE(at, bytes->end());
    {
        CountCache cache(file_);
        for (const std::string& name : names)
            EXPECT_EQ(answer(cache, name), Answer::Remembered) << name;
    }
    const size_t inside = static_cast<size_t>(at - bytes->begin()) + two.size() + 20;
    ASSERT_TRUE(edit::Save(file_, edit::Flip(*bytes, inside, 0x10)));
    CountCache cache(file_);
    EXPECT_EQ(answer(cache, "one"), Answer::Remembered);
    EXPECT_EQ(answer(cache, "two"), Answer::Walked);
    EXPECT_EQ(answer(cache, "three"), Answer::Remembered);
}

// The cache file is replaced whole at each writing; one that is a link to
// a file elsewhere stays a link, and that file gets the new cache.
TEST_F(CountCacheTest, ACacheFileThatIsALinkStaysOne) {
    Write(Built(Messages(3)), 3600);
    const std::string elsewhere = dir_ / "elsewhere";
    std::filesystem::create_directories(std::filesystem::path(file_).parent_path());
    {
        CountCache cache(elsewhere);
        ExpectCounts(cache, Answer::Walked, 3);
        ASSERT_TRUE(cache.Save());
    }
    std::filesystem::create_symlink(elsewhere, file_);
    for (int round = 0; round < 2; ++round) {
        CountCache cache(file_);
        ExpectCounts(cache, Answer::Remembered, 3);
        Age(base_ + ".jdx", 1800 - round);
        ExpectCounts(cache, Answer::IndexOnly, 3);
        ASSERT_TRUE(cache.Save());
        EXPECT_TRUE(std::filesystem::is_symlink(file_));
    }
}

// A file changed a moment ago may change again within the same tick of the
// file system's clock: its walk is not trusted until it has settled.
TEST_F(CountCacheTest, AFileJustChangedIsWalkedUntilItSettles) {
    Write(Built(Messages(3)), 0);
    CountCache cache(file_);
    ExpectCounts(cache, Answer::Walked, 3);
    JamBaseLayout layout = Messages(3);
    layout.messages[0].attribute = 0x80000000u;
    ASSERT_TRUE(fixtures::WriteJamFiles(base_, Built(layout)));
    ExpectCounts(cache, Answer::Walked, 2);
    // Appended to meanwhile: walked on from its last header all the same,
    // by the counter of changes; a deletion in place moves that further.
    layout.messages.push_back(JamEchoMessage("New", "All", "New", "New\r"));
    JamFiles files = Built(layout);
    files.jhr = edit::SetU32(files.jhr, 8, 1);
    ASSERT_TRUE(fixtures::WriteJamFiles(base_, files));
    ExpectCounts(cache, Answer::Appended, 3);
    layout.messages[1].attribute = 0x80000000u;
    layout.messages.push_back(JamEchoMessage("New", "All", "New", "New\r"));
    files = Built(layout);
    files.jhr = edit::SetU32(files.jhr, 8, 3);
    ASSERT_TRUE(fixtures::WriteJamFiles(base_, files));
    ExpectCounts(cache, Answer::Walked, 3);
}

// A start right after a toss learns nothing the next start could trust:
// that start reads the just-changed files' headers again, and the record
// before leads it to the same new headers. The cache is not written for
// such records alone; a whole walk of files just changed is written.
TEST_F(CountCacheTest, ARecordOfFilesJustAppendedToIsNotWorthAWriteOfItsOwn) {
    JamBaseLayout layout = Messages(3);
    Write(Built(layout), 3600);
    {
        CountCache cache(file_);
        ExpectCounts(cache, Answer::Walked, 3);
        ASSERT_TRUE(cache.Save());
    }
    const auto before = platform::ReadWholeFile(file_);
    ASSERT_TRUE(before);
    layout.messages.push_back(JamEchoMessage("New", "All", "New", "New\r"));
    JamFiles files = Built(layout);
    files.jhr = edit::SetU32(files.jhr, 8, 1);
    Write(files, 0);
    {
        CountCache cache(file_);
        ExpectCounts(cache, Answer::Appended, 4);
        EXPECT_FALSE(cache.Changed());
        ASSERT_TRUE(cache.Save());
        EXPECT_EQ(platform::ReadWholeFile(file_), before);
    }
    // Settled: walked on from the record before, and that is written.
    for (const char* ext : {".jhr", ".jdx", ".jdt", ".jlr"})
        Age(base_ + ext, 1800);
    {
        CountCache cache(file_);
        ExpectCounts(cache, Answer::Appended, 4);
        EXPECT_TRUE(cache.Changed());
        ASSERT_TRUE(cache.Save());
    }
    {
        CountCache cache(file_);
        ExpectCounts(cache, Answer::Remembered, 4);
    }
    // Rewritten a moment ago: the whole walk is kept.
    layout.messages[0].attribute = 0x80000000u;
    Write(Built(layout), 0);
    CountCache cache(file_);
    ExpectCounts(cache, Answer::Walked, 3);
    EXPECT_TRUE(cache.Changed());
}

// A base found unchanged is looked at next time by its size and time alone,
// once its time lies far enough back: a change in place moves the time.
TEST_F(CountCacheTest, RefreshSeesAChangeInPlaceByTheFilesTime) {
    JamBaseLayout layout = Messages(4);
    Write(Built(layout), 3600);
    CJamBase base;
    const EchoInfo e = JamEcho("ECHO", base_);
    ASSERT_TRUE(base.Open(&e, "Sysop"));
    ASSERT_TRUE(base.ReadMessage(0, false));
    EXPECT_FALSE(base.Refresh());
    EXPECT_FALSE(base.Refresh());
    // The same size: a message deleted in place, the header's counter moved.
    layout.messages[2].attribute = 0x80000000u;
    JamFiles files = Built(layout);
    files.jhr = edit::SetU32(files.jhr, 8, 1);
    Write(files, 1800);
    EXPECT_TRUE(base.Refresh());
    EXPECT_EQ(base.MessageCount(), 3u);
    EXPECT_FALSE(base.Refresh());
    std::filesystem::remove(base_ + ".jhr");
    EXPECT_FALSE(base.Refresh());
    EXPECT_TRUE(base.HeaderFileGone());
}

// A parked header is kept without the zeros that end it, and is the whole
// 1 KB again once its base is selected: a look at a header file changed a
// moment ago (whose time is not trusted) finds it as it was, and reads
// nothing more.
TEST_F(CountCacheTest, AParkedHeaderIsWholeAgainWhenItsBaseIsSelected) {
    Write(Built(Messages(3)), 0);
    const EchoInfo e = JamEcho("ECHO", base_);
    for (const bool leaving : {false, true}) {
        CJamBase opened;
        ASSERT_TRUE(opened.Open(&e, "Sysop"));
        auto parked = leaving ? std::move(opened).Park() : opened.Park();
        ASSERT_TRUE(parked);
        EXPECT_LT(parked->head.size(), parked->headSize) << "its zeros are left out";
        CJamBase back;
        back.Unpark(&e, *parked, "Sysop", nullptr);
        EXPECT_FALSE(back.Refresh()) << "the header as it was";
        EXPECT_EQ(back.MessageCount(), 3u);
    }
}

// Opened and not entered, settled files are looked at, not read again: the
// header file by its size and time as the count found them, a parked base's
// last-read record while its file keeps its size and time. A change to
// either is read.
TEST_F(CountCacheTest, SettledFilesAreLookedAtAndWhatChangedIsRead) {
    JamBaseLayout layout = Messages(4);
    layout.lastRead = 1;
    Write(Built(layout), 3600);
    const EchoInfo e = JamEcho("ECHO", base_);
    CJamBase opened;
    ASSERT_TRUE(opened.Open(&e, "Sysop"));
    EXPECT_EQ(CountsOf(opened), (Counts{4, 3, 2}));
    auto parked = opened.Park();
    ASSERT_TRUE(parked);
    CJamBase back;
    back.Unpark(&e, *parked, "Sysop", nullptr);
    EXPECT_EQ(CountsOf(back), (Counts{4, 3, 2}));
    EXPECT_FALSE(back.Refresh());

    // Read further by another reader: the same size, a later time.
    layout.lastRead = 3;
    JamFiles files = Built(layout);
    ASSERT_TRUE(edit::Save(base_ + ".jlr", files.jlr));
    Age(base_ + ".jlr", 1800);
    CJamBase again;
    again.Unpark(&e, *parked, "Sysop", nullptr);
    EXPECT_EQ(CountsOf(again), (Counts{4, 1, 4}));
    // Another user's record is never taken for this one's.
    CJamBase other;
    other.Unpark(&e, *parked, "Someone Else", nullptr);
    EXPECT_EQ(other.UnreadCount(), 4u);

    // A message deleted in place by a tosser: the same size, a later time.
    layout.messages[1].attribute = 0x80000000u;
    files = Built(layout);
    files.jhr = edit::SetU32(files.jhr, 8, 1);
    Write(files, 900);
    EXPECT_TRUE(opened.Refresh());
    EXPECT_EQ(CountsOf(opened), (Counts{3, 2, 2}));
    EXPECT_TRUE(back.Refresh());
    EXPECT_EQ(back.MessageCount(), 3u);
}

// New contents for a file under its old size and time: what the count cache
// trusts a base by. Only a count that read the file sees them.
void SwapKeepingStamp(const std::string& path, const std::vector<uint8_t>& bytes) {
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0) << path;
    ASSERT_EQ(bytes.size(), static_cast<size_t>(before.st_size)) << path;
    ASSERT_TRUE(edit::Save(path, bytes));
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A base counted before, its files settled, is opened from the count cache
// alone: its header file, index and last-read file are looked at, not read.
// Each change to one of them (or a user the record is not for) reads what
// changed, as opening did before there was a record.
TEST_F(CountCacheTest, ABaseUnchangedIsOpenedFromTheRecordAlone) {
    JamBaseLayout layout = Messages(5);
    layout.lastRead = 2;
    const JamFiles files = Built(layout);
    // Every message deleted in place, read to the end: the same sizes.
    JamBaseLayout gone = layout;
    for (auto& m : gone.messages)
        m.attribute = 0x80000000u;
    gone.lastRead = 5;
    JamFiles swapped = Built(gone);
    swapped.jhr = edit::SetU32(swapped.jhr, 8, 7);
    swapped.jdx = EmptiedIndexRecord(swapped, 0).jdx;
    ASSERT_EQ(swapped.jhr.size(), files.jhr.size());
    ASSERT_EQ(swapped.jlr.size(), files.jlr.size());

    const EchoInfo e = JamEcho("ECHO", base_);
    auto open = [&](CountCache& cache, const char* user = "Sysop") {
        CJamBase base;
        EXPECT_TRUE(base.Open(&e, user, &cache));
        EXPECT_FALSE(base.Entered());
        return CountsOf(base);
    };
    const Counts before{5, 3, 3};
    struct Case {
        const char* name;
        std::function<void()> change;
        Answer answer;
        Counts counts;
        const char* user = "Sysop";
    };
    const Case cases[] = {
        // Nothing opened: the swapped contents stay unseen.
        {"Unchanged",
         [&] {
             SwapKeepingStamp(base_ + ".jhr", swapped.jhr);
             SwapKeepingStamp(base_ + ".jdx", swapped.jdx);
             SwapKeepingStamp(base_ + ".jlr", swapped.jlr);
         },
         Answer::Remembered, before},
        {"HeaderFileChanged", [&] { Write(swapped, 1800); }, Answer::Walked, {0, 0, 0}},
        {"IndexChanged",
         [&] {
             ASSERT_TRUE(edit::Save(base_ + ".jdx", EmptiedIndexRecord(files, 4).jdx));
             Age(base_ + ".jdx", 1800);
         },
         Answer::IndexOnly,
         {4, 2, 3}},
        {"LastReadChanged",
         [&] {
             ASSERT_TRUE(edit::Save(base_ + ".jlr", swapped.jlr));
             Age(base_ + ".jlr", 1800);
         },
         Answer::Remembered,
         {5, 0, 5}},
        {"LastReadGone",
         [&] { std::filesystem::remove(base_ + ".jlr"); },
         Answer::Remembered,
         {5, 5, 1}},
        {"AnotherUser", [] {}, Answer::Remembered, {5, 5, 1}, "Someone Else"},
        // Changed a moment ago: read, and not trusted by the next start.
        {"JustChanged", [&] { ASSERT_TRUE(fixtures::WriteJamFiles(base_, files)); }, Answer::Walked,
         before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(files, 3600);
        {
            CountCache cache(file_);
            EXPECT_EQ(open(cache), before);
            ASSERT_TRUE(cache.Save());
        }
        ASSERT_NO_FATAL_FAILURE(c.change());
        CountCache cache(file_);
        EXPECT_EQ(open(cache, c.user), c.counts);
        EXPECT_EQ(cache.LastAnswer(), c.answer);
        if (std::string_view(c.name) != "Unchanged") {
            CJamBase truth;
            ASSERT_TRUE(truth.Open(&e, c.user));
            ASSERT_TRUE(truth.ReadMessage(0, false) || truth.MessageCount() == 0);
            EXPECT_EQ(CountsOf(truth), c.counts);
        }
        // What was read is what the next start is answered from, once its
        // time is settled; a time just set is read again.
        ASSERT_TRUE(cache.Save());
        if (std::string_view(c.name) == "JustChanged") {
            SwapKeepingStamp(base_ + ".jlr", swapped.jlr);
            CountCache next(file_);
            EXPECT_EQ(open(next, c.user), (Counts{5, 0, 5}));
            EXPECT_EQ(next.LastAnswer(), Answer::Walked);
        } else {
            // Nor is anything read by the next start: the last-read file's
            // first contents put back under its stamp stay unseen.
            if (std::filesystem::exists(base_ + ".jlr"))
                SwapKeepingStamp(base_ + ".jlr", files.jlr);
            CountCache next(file_);
            EXPECT_EQ(open(next, c.user), c.counts);
            EXPECT_EQ(next.LastAnswer(), Answer::Remembered);
        }
        std::filesystem::remove(file_);
    }
}

// The host probes every area, then asks each for its counts: the walks the
// probes leave running on the count cache's threads give exactly what one
// walk after another gives, whichever order the counts are asked in, with
// bases parked while their walk runs, and one a tosser appended to.
TEST(CountPool, WalksLeftRunningCountWhatOneWalkAtATimeCounts) {
    fixtures::ScratchDir dir;
    const std::string file = dir / "cache/korvina/jam-counts";
    std::vector<EchoInfo> echoes;
    std::vector<Counts> truth;
    std::vector<JamBaseLayout> layouts(90);
    std::mt19937 random(12);
    for (int i = 0; i < 90; ++i) {
        const std::string name = "AREA" + std::to_string(i);
        JamFiles files;
        if (i % 3 == 0) {
            files = kLayouts[static_cast<size_t>(i / 3) % std::size(kLayouts)].files();
        } else {
            JamBaseLayout l = Messages(static_cast<int>(random() % 300));
            for (auto& m : l.messages)
                if (random() % 7 == 0)
                    m.attribute = 0x80000000u;
            if (!l.messages.empty())
                l.lastRead = 1 + static_cast<uint32_t>(random() % l.messages.size());
            files = Built(l);
            layouts[static_cast<size_t>(i)] = l;
        }
        ASSERT_TRUE(fixtures::WriteJamFiles(dir / name, files));
        for (const char* ext : {".jhr", ".jdx", ".jdt", ".jlr"})
            Age(dir / (name + ext), 3600);
        echoes.push_back(JamEcho(name, dir / name));
        truth.push_back(Entered(dir / name));
    }
    auto countAll = [&](CJamBaseCache& cache, bool backwards) {
        for (const EchoInfo& e : echoes)
            ASSERT_TRUE(cache.SetCurrentEcho(&e)) << e.name;
        for (size_t n = 0; n < echoes.size(); ++n) {
            const size_t i = backwards ? echoes.size() - 1 - n : n;
            SCOPED_TRACE(echoes[i].name);
            ASSERT_TRUE(cache.SetCurrentEcho(&echoes[i]));
            EXPECT_EQ(CountsOf(*cache.Current()), truth[i]);
        }
    };
    {
        // Threads from the first walk on, however little there is to read.
        CJamBaseCache first([] { return std::string("Sysop"); }, file,
                            CJamBaseCache::kDefaultByteBound, 0);
        countAll(first, false);
        ASSERT_TRUE(first.Counts().Save());
    }
    {
        // A tosser appended to one base; the rest is answered from the
        // records, counted backwards.
        JamBaseLayout grown = layouts[1];
        for (int i = 0; i < 10; ++i)
            grown.messages.push_back(JamEchoMessage("New", "All", "New", "New\r"));
        ASSERT_TRUE(fixtures::WriteJamBase(dir / "AREA1", grown));
        truth[1] = Entered(dir / "AREA1");
        CJamBaseCache later([] { return std::string("Sysop"); }, file,
                            CJamBaseCache::kDefaultByteBound, 0);
        countAll(later, true);
    }
    // The count cache alone: every walk left running, taken in reverse.
    std::filesystem::remove(file);
    CountCache counts(file, 0);
    std::vector<std::optional<BaseSummary>> summaries;
    for (const EchoInfo& e : echoes)
        summaries.push_back(counts.Summarize(e.path, false));
    for (size_t i = echoes.size(); i-- > 0;) {
        SCOPED_TRACE(echoes[i].name);
        ASSERT_TRUE(summaries[i]);
        const NumberRuns live = summaries[i]->pending
                                    ? counts.Finish(summaries[i]->pending).value_or(NumberRuns{})
                                    : summaries[i]->live;
        EXPECT_EQ(live.Count(), truth[i].total);
    }
    ASSERT_TRUE(counts.Save());
    EXPECT_FALSE(counts.Changed());
}

// Opening does not read the user's last-read record: the first question
// that needs it does (a probe asks none), and from then on the base keeps it.
TEST_F(CountCacheTest, TheLastReadRecordIsReadWhenFirstNeeded) {
    JamBaseLayout layout = Messages(4);
    layout.lastRead = 1;
    Write(Built(layout), 3600);
    const EchoInfo e = JamEcho("ECHO", base_);
    CountCache cache(file_);
    CJamBase base;
    ASSERT_TRUE(base.Open(&e, "Sysop", &cache));
    EXPECT_EQ(base.MessageCount(), 4u);
    layout.lastRead = 3;  // read further meanwhile, by another reader
    ASSERT_TRUE(edit::Save(base_ + ".jlr", Built(layout).jlr));
    EXPECT_EQ(CountsOf(base), (Counts{4, 1, 4}));
    layout.lastRead = 2;
    ASSERT_TRUE(edit::Save(base_ + ".jlr", Built(layout).jlr));
    EXPECT_EQ(CountsOf(base), (Counts{4, 1, 4}));
}

TEST(OpenBaseCache, OpensWithoutEnteringAndHoldsNoMoreThanItsBound) {
    fixtures::ScratchDir dir;
    std::vector<EchoInfo> echoes;
    for (const char* name : {"ONE", "TWO", "THREE"}) {
        ASSERT_TRUE(fixtures::WriteJamBase(dir / name, Messages(20)));
        echoes.push_back(JamEcho(name, dir / name));
    }
    auto held = [](const CJamBaseCache& cache, std::string_view name) {
        for (int i = 0; i < CJamBaseCache::kSlotCount; ++i)
            if (cache.Slot(i) && cache.Slot(i)->Name() == name)
                return true;
        return false;
    };

    // A bound far above three small bases: all stay, none entered until
    // a message is asked for.
    CJamBaseCache roomy({}, {});
    for (const EchoInfo& e : echoes) {
        ASSERT_TRUE(roomy.SetCurrentEcho(&e));
        EXPECT_EQ(roomy.Current()->MessageCount(), 20u);
        EXPECT_FALSE(roomy.Current()->Entered());
    }
    ASSERT_TRUE(roomy.Current()->ReadMessage(1, true));
    EXPECT_TRUE(roomy.Current()->Entered());
    for (const char* name : {"ONE", "TWO", "THREE"})
        EXPECT_TRUE(held(roomy, name)) << name;

    // A bound below one entered base: an entered base goes as soon as
    // another is current, the current one always stays.
    CJamBaseCache tight({}, {}, 1);
    ASSERT_TRUE(tight.SetCurrentEcho(&echoes[0]));
    ASSERT_TRUE(tight.Current()->ReadMessage(1, true));
    EXPECT_TRUE(held(tight, "ONE"));
    ASSERT_TRUE(tight.SetCurrentEcho(&echoes[1]));
    EXPECT_FALSE(held(tight, "ONE"));
    EXPECT_TRUE(held(tight, "TWO"));
    EXPECT_EQ(tight.Current()->Name(), "TWO");
    ASSERT_TRUE(tight.SetCurrentEcho(&echoes[0]));
    EXPECT_EQ(tight.Current()->MessageCount(), 20u);
}

// The host probes every area, then asks each for its counts: a base that
// left the slots without being entered keeps what opening read, and
// selecting it again looks only at its 1 KB header and its last-read record.
TEST(OpenBaseCache, ABaseLeftUnenteredIsOpenedAgainFromWhatItRead) {
    fixtures::ScratchDir dir;
    std::vector<EchoInfo> echoes;
    for (int i = 0; i < 8; ++i) {
        const std::string name = "AREA" + std::to_string(i);
        ASSERT_TRUE(fixtures::WriteJamBase(dir / name, Messages(3 + i)));
        echoes.push_back(JamEcho(name, dir / name));
    }
    CJamBaseCache cache([] { return std::string("Sysop"); }, {});
    ASSERT_TRUE(cache.SetCurrentEcho(&echoes[0]));
    ASSERT_TRUE(cache.Current()->ReadMessage(1, false));  // entered
    for (size_t i = 1; i < echoes.size(); ++i)
        ASSERT_TRUE(cache.SetCurrentEcho(&echoes[i]));
    EXPECT_FALSE(cache.Parked("AREA0")) << "an entered base is opened afresh";
    EXPECT_TRUE(cache.Parked("area1"));
    EXPECT_TRUE(cache.Parked("AREA2"));

    // Unchanged: the same counts. Changed by a tosser, or read further by
    // the user elsewhere: what changed is read.
    ASSERT_TRUE(cache.SetCurrentEcho(&echoes[1]));
    EXPECT_FALSE(cache.Parked("AREA1"));
    EXPECT_EQ(cache.Current()->MessageCount(), 4u);
    EXPECT_EQ(cache.Current()->UnreadCount(), 4u);
    JamBaseLayout grown = Messages(9);
    grown.lastRead = 2;
    ASSERT_TRUE(fixtures::WriteJamBase(dir / "AREA2", grown));
    ASSERT_TRUE(cache.SetCurrentEcho(&echoes[2]));
    EXPECT_EQ(cache.Current()->MessageCount(), 9u);
    EXPECT_EQ(cache.Current()->UnreadCount(), 7u);
    EXPECT_EQ(cache.Current()->CurrentPosition(), 3u);
    ASSERT_TRUE(cache.Current()->ReadMessage(0, false));
    EXPECT_EQ(cache.Current()->MessageCount(), 9u);

    // Another area of the same name elsewhere is not this one.
    ASSERT_TRUE(fixtures::WriteJamBase(dir / "other", Messages(1)));
    for (size_t i = 4; i < echoes.size(); ++i)
        ASSERT_TRUE(cache.SetCurrentEcho(&echoes[i]));
    ASSERT_TRUE(cache.Parked("AREA3"));
    const EchoInfo moved = JamEcho("AREA3", dir / "other");
    ASSERT_TRUE(cache.SetCurrentEcho(&moved));
    EXPECT_EQ(cache.Current()->MessageCount(), 1u);

    // Gone meanwhile: refused, as a base never opened would be.
    ASSERT_TRUE(cache.Parked("AREA1"));
    const EchoInfo& gone = echoes[1];
    std::filesystem::remove(std::string(gone.path) + ".jhr");
    EXPECT_FALSE(cache.SetCurrentEcho(&gone));
    EXPECT_EQ(cache.Current()->Name(), "AREA3");
}

}  // namespace
}  // namespace korvina::jam
