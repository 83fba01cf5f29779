// Files: opening only regular files, whole-file reads, atomic replacement.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/scoped.h"
#include "tests/support/scratch_dir.h"

namespace korvina::platform {
namespace {

namespace fs = std::filesystem;

int CountEntries(const std::string& dir) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir))
        ++n;
    return n;
}

TEST(Files, OnlyRegularFilesOpen) {
    fixtures::ScratchDir dir;
    dir.MakeDir("sub");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    EXPECT_FALSE(File::Open(dir / "sub", File::Mode::Read).has_value());
    // A FIFO without a writer must neither open nor block.
    EXPECT_FALSE(File::Open(dir / "pipe", File::Mode::Read).has_value());
    EXPECT_FALSE(ReadWholeFile(dir / "pipe").has_value());
    EXPECT_FALSE(File::Open(dir / "missing", File::Mode::Read).has_value());
    EXPECT_FALSE(File::Open(dir / "missing", File::Mode::ReadWrite).has_value());
    EXPECT_FALSE(IsRegularFile(dir / "sub"));
    EXPECT_FALSE(IsRegularFile(dir / "pipe"));
}

// StatFile agrees with an open file's own stamp, whichever way the path
// reaches it (as spelt, in another case, through a link), and tells why
// there is none.
TEST(Files, StatFileIsTheStampOfTheFileThePathNames) {
    fixtures::ScratchDir dir;
    dir.MakeDir("Sub");
    ASSERT_TRUE(ReplaceFileAtomically(dir / "Sub/File.txt", "twelve bytes"));
    ASSERT_EQ(::symlink((dir / "Sub/File.txt").c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);
    auto file = File::Open(dir / "Sub/File.txt", File::Mode::Read);
    ASSERT_TRUE(file);
    int64_t size = -1, time = 0;
    ASSERT_TRUE(file->Stamp(size, time));
    for (const std::string& path : {dir / "Sub/File.txt", dir / "SUB/file.TXT", dir / "link"}) {
        SCOPED_TRACE(path);
        int64_t s = -1, t = 0;
        ASSERT_TRUE(StatFile(path, s, t));
        EXPECT_EQ(s, 12);
        EXPECT_EQ(s, size);
        EXPECT_EQ(t, time);
    }
    const std::pair<std::string, int> none[] = {
        {dir / "Sub/missing", ENOENT}, {dir / "dangling", ENOENT}, {dir / "Sub", EINVAL}};
    for (const auto& [path, why] : none) {
        SCOPED_TRACE(path);
        int64_t s = -1, t = 0;
        int error = 0;
        EXPECT_FALSE(StatFile(path, s, t, &error));
        EXPECT_EQ(error, why);
    }
    // Opening's look is kept with the file, moved with it, and stays what
    // the file was when opened after it grows.
    std::optional<File> moved = std::move(file);
    int64_t openedSize = -1, openedTime = 0;
    moved->OpenedStamp(openedSize, openedTime);
    EXPECT_EQ(openedSize, size);
    EXPECT_EQ(openedTime, time);
    {
        auto writer = File::Open(dir / "Sub/File.txt", File::Mode::ReadWrite);
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer->WriteAt(12, " and more", 9));
    }
    moved->OpenedStamp(openedSize, openedTime);
    EXPECT_EQ(openedSize, 12);
    ASSERT_TRUE(moved->Stamp(size, time));
    EXPECT_EQ(size, 21);
}

TEST(Files, ReadWholeFileGivesTheBytesOrNothing) {
    fixtures::ScratchDir dir;
    dir.Write("empty", "");
    dir.Write("data", std::string("a\0b\r\n\xff", 6));
    EXPECT_EQ(ReadWholeFile(dir / "empty").value().size(), 0u);
    const auto data = ReadWholeFile(dir / "data");
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(std::string(data->begin(), data->end()), std::string("a\0b\r\n\xff", 6));
    EXPECT_FALSE(ReadWholeFile(dir / "nothing").has_value());
}

TEST(Files, ReadsAndWritesAtOffsetsWithinTheFile) {
    fixtures::ScratchDir dir;
    dir.Write("f", "0123456789");
    auto file = File::Open(dir / "f", File::Mode::ReadWrite);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->Size(), 10);
    char buf[8] = {};
    EXPECT_EQ(file->ReadAt(7, buf, 8), 3);  // short at the end, not an error
    EXPECT_EQ(std::string(buf, 3), "789");
    EXPECT_EQ(file->ReadAt(-1, buf, 1), -1);
    EXPECT_TRUE(file->WriteAt(2, "xy", 2));
    EXPECT_FALSE(file->Seek(-5));
    EXPECT_TRUE(file->Seek(1));
    EXPECT_EQ(file->Read(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "1xy4");
    EXPECT_EQ(dir.Read("f"), "01xy456789");
}

TEST(Files, OverwriteKeepsTheOldBytesUntilCutToLength) {
    fixtures::ScratchDir dir;
    dir.Write("f", "0123456789");
    auto file = File::Open(dir / "f", File::Mode::Overwrite);
    ASSERT_TRUE(file.has_value());
    EXPECT_TRUE(file->Write("ab", 2));
    EXPECT_EQ(dir.Read("f"), "ab23456789");
    EXPECT_TRUE(file->Truncate(2));
    EXPECT_TRUE(file->Close());
    EXPECT_FALSE(file->Close());
    EXPECT_EQ(dir.Read("f"), "ab");
    EXPECT_TRUE(File::Open(dir / "new", File::Mode::Overwrite).has_value());
    EXPECT_EQ(dir.Read("new"), "");
}

TEST(Files, ReplaceFileAtomicallyLeavesTheOldOrTheNewFile) {
    fixtures::ScratchDir dir;
    dir.Write("list.cfg", "old\n");
    ASSERT_EQ(chmod((dir / "list.cfg").c_str(), 0640), 0);
    EXPECT_TRUE(ReplaceFileAtomically(dir / "list.cfg", "new\r\n"));
    EXPECT_EQ(dir.Read("list.cfg"), "new\r\n");
    struct stat st {};
    ASSERT_EQ(stat((dir / "list.cfg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);     // the file keeps its permissions
    EXPECT_EQ(CountEntries(dir.path()), 1);  // no temporary file is left

    // A new file, in a directory matched without regard to case.
    dir.MakeDir("Conf");
    EXPECT_TRUE(ReplaceFileAtomically(dir / "CONF/New.cfg", ""));
    EXPECT_TRUE(fs::exists(dir / "Conf/New.cfg"));
    EXPECT_EQ(dir.Read("Conf/New.cfg"), "");

    // Through a link, the file it names is replaced and the link stays.
    fs::create_symlink(dir / "list.cfg", dir / "link.cfg");
    EXPECT_TRUE(ReplaceFileAtomically(dir / "link.cfg", "via link"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.cfg"));
    EXPECT_EQ(dir.Read("list.cfg"), "via link");
}

TEST(Files, ReplaceFileAtomicallyFailsCleanly) {
    fixtures::ScratchDir dir;
    dir.MakeDir("sub");
    EXPECT_FALSE(ReplaceFileAtomically(dir / "sub", "x"));
    EXPECT_TRUE(fs::is_directory(dir / "sub"));
    EXPECT_FALSE(ReplaceFileAtomically(dir / "missing/dir/file", "x"));
    EXPECT_EQ(CountEntries(dir.path()), 1);
}

}  // namespace
}  // namespace korvina::platform
