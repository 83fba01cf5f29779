// The remembered directory names behind case-insensitive paths: read once,
// and read again whenever the directory changed.
#include "platform/dir_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/dospath.h"
#include "platform/files.h"
#include "tests/support/scoped.h"
#include "tests/support/scratch_dir.h"

namespace korvina::platform {
namespace {

// Makes a directory look as if nobody had touched it for an hour, so that its
// listing is one the cache keeps (a directory changed a moment ago is read
// again at every look-up, which would hide a stale cache).
void MakeStill(const std::string& dir) {
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.c_str(), times, 0), 0) << dir;
}

class DirNames : public ::testing::Test {
  protected:
    void SetUp() override {
        ForgetDirectoryNames();
        dir_.Write("fido/echo/ru.fido.jhr", "a");
        dir_.Write("fido/echo/ru.fido.jdx", "b");
        MakeStill(dir_ / "fido/echo");
        MakeStill(dir_ / "fido");
        MakeStill(dir_.path());
    }
    std::string Echo(const std::string& name) const { return dir_.path() + "/fido/echo/" + name; }

    fixtures::ScratchDir dir_;
    fixtures::ScopedEnv drive_{"KORVINA_DRIVE_D", dir_.path().c_str()};
};

// The size StatFile gives for `p`, or minus the error it reported.
int64_t SizeOf(const std::string& p) {
    int64_t size = -1, time = 0;
    int error = 0;
    return StatFile(p, size, time, &error) ? size : -error;
}

TEST_F(DirNames, AStillDirectoryIsReadOnceForEveryLookUp) {
    EXPECT_EQ(HostPath("D:\\FIDO\\ECHO\\RU.FIDO.JHR"), Echo("ru.fido.jhr"));
    const long reads = DirectoryNameReads();
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(HostPath("D:\\FIDO\\ECHO\\RU.FIDO.JHR"), Echo("ru.fido.jhr"));
        EXPECT_EQ(HostPath("D:\\FIDO\\ECHO\\Ru.Fido.Jdx"), Echo("ru.fido.jdx"));
        // A name that is not there is answered from the same listing.
        EXPECT_EQ(HostPath("D:\\FIDO\\ECHO\\RU.FIDO.JLR"), Echo("RU.FIDO.JLR"));
    }
    EXPECT_EQ(DirectoryNameReads(), reads);
}

TEST_F(DirNames, AnExactSpellingWinsOverTheRememberedOne) {
    dir_.Write("fido/echo/Ru.Fido.jhr", "c");
    MakeStill(Echo(""));
    // Whichever of the two the directory lists first, an upper-case spelling
    // finds one of them, and each exact spelling its own file, also once the
    // directory's names are remembered.
    const std::string any = HostPath("D:\\FIDO\\ECHO\\RU.FIDO.JHR");
    EXPECT_TRUE(any == Echo("ru.fido.jhr") || any == Echo("Ru.Fido.jhr")) << any;
    for (const char* name : {"ru.fido.jhr", "Ru.Fido.jhr"})
        EXPECT_EQ(HostPath(std::string("D:\\FIDO\\ECHO\\") + name), Echo(name));
}

TEST_F(DirNames, ChangesAfterALookUpAreSeenAtTheNext) {
    ASSERT_EQ(HostPath("D:\\FIDO\\ECHO\\RU.FIDO.JHR"), Echo("ru.fido.jhr"));
    ASSERT_EQ(HostPath("D:\\FIDO\\ECHO\\NEW.JHR"), Echo("NEW.JHR"));

    dir_.Write("fido/echo/new.jhr", "c");  // created
    EXPECT_EQ(HostPath("D:\\FIDO\\ECHO\\NEW.JHR"), Echo("new.jhr"));

    MakeStill(Echo(""));
    ASSERT_EQ(HostPath("D:\\FIDO\\ECHO\\NEW.JHR"), Echo("new.jhr"));
    std::filesystem::rename(Echo("new.jhr"), Echo("renamed.jhr"));  // renamed
    EXPECT_EQ(HostPath("D:\\FIDO\\ECHO\\NEW.JHR"), Echo("NEW.JHR"));
    EXPECT_EQ(HostPath("D:\\FIDO\\ECHO\\RENAMED.JHR"), Echo("renamed.jhr"));

    MakeStill(Echo(""));
    ASSERT_EQ(HostPath("D:\\FIDO\\ECHO\\RU.FIDO.JDX"), Echo("ru.fido.jdx"));
    std::filesystem::remove(Echo("ru.fido.jdx"));  // removed
    EXPECT_EQ(HostPath("D:\\FIDO\\ECHO\\RU.FIDO.JDX"), Echo("RU.FIDO.JDX"));

    MakeStill(Echo(""));
    ASSERT_EQ(HostPath("D:\\FIDO\\ECHO\\RU.FIDO.JHR"), Echo("ru.fido.jhr"));
    // Replaced by a file of the same name in another case: the path follows.
    std::filesystem::rename(Echo("ru.fido.jhr"), Echo("RU.Fido.jhr"));
    EXPECT_EQ(HostPath("D:\\FIDO\\ECHO\\RU.FIDO.JHR"), Echo("RU.Fido.jhr"));
}

// The directory part of a path is remembered as a whole: a change in any
// directory above the file whose listing decided it is followed at once, the
// exact spelling still winning, also once the changed directories are still.
TEST_F(DirNames, AChangeAboveTheFileIsFollowedByTheRememberedDirectory) {
    const std::string path = "D:\\FIDO\\ECHO\\RU.FIDO.JHR";
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(HostPath(path), Echo("ru.fido.jhr"));

    dir_.Write("fido/ECHO/ru.fido.jhr", "e");  // the exact spelling of the directory
    EXPECT_EQ(HostPath(path), dir_.path() + "/fido/ECHO/ru.fido.jhr");
    MakeStill(dir_ / "fido/ECHO");
    MakeStill(dir_ / "fido");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(HostPath(path), dir_.path() + "/fido/ECHO/ru.fido.jhr");

    std::filesystem::remove_all(dir_ / "fido/ECHO");
    EXPECT_EQ(HostPath(path), Echo("ru.fido.jhr"));
    MakeStill(dir_ / "fido");
    ASSERT_EQ(HostPath(path), Echo("ru.fido.jhr"));

    // The top directory too: a whole tree spelt as the path is now there.
    dir_.Write("FIDO/ECHO/RU.FIDO.JHR", "f");
    MakeStill(dir_.path());
    EXPECT_EQ(HostPath(path), dir_.path() + "/FIDO/ECHO/RU.FIDO.JHR");
    std::filesystem::remove_all(dir_ / "FIDO");
    EXPECT_EQ(HostPath(path), Echo("ru.fido.jhr"));
    // Renamed away, the directory no longer answers for the path.
    MakeStill(dir_.path());
    ASSERT_EQ(HostPath(path), Echo("ru.fido.jhr"));
    std::filesystem::rename(dir_ / "fido", dir_ / "old");
    EXPECT_EQ(HostPath(path), dir_.path() + "/FIDO/ECHO/RU.FIDO.JHR");
}

// A batch of look-ups answers as single ones do, checking a remembered
// directory once; what changed meanwhile shows from the batch's end on, and
// a nested batch checks afresh.
TEST_F(DirNames, ABatchChecksARememberedDirectoryOnceAndSeesChangesAfterIt) {
    const std::string jhr = "D:\\FIDO\\ECHO\\RU.FIDO.JHR";
    const std::string jdx = "D:\\FIDO\\ECHO\\RU.FIDO.JDX";
    dir_.Write("fido/echo/ru.fido.jdx", "x");
    MakeStill(Echo(""));
    ASSERT_EQ(HostPath(jhr), Echo("ru.fido.jhr"));
    {
        const LookUpBatch batch;
        EXPECT_EQ(HostPath(jhr), Echo("ru.fido.jhr"));
        EXPECT_EQ(HostPath(jdx), Echo("ru.fido.jdx"));
        dir_.Write("fido/ECHO/ru.fido.jhr", "e");  // the exact spelling of the directory
        {
            const LookUpBatch inner;
            EXPECT_EQ(HostPath(jhr), dir_.path() + "/fido/ECHO/ru.fido.jhr");
        }
    }
    EXPECT_EQ(HostPath(jhr), dir_.path() + "/fido/ECHO/ru.fido.jhr");
    std::filesystem::remove_all(dir_ / "fido/ECHO");
    MakeStill(dir_ / "fido");
    ASSERT_EQ(HostPath(jhr), Echo("ru.fido.jhr"));
    {
        const LookUpBatch batch;
        ASSERT_EQ(HostPath(jhr), Echo("ru.fido.jhr"));
        std::filesystem::rename(Echo("ru.fido.jdx"), Echo("RU.FIDO.JDX"));
    }
    EXPECT_EQ(HostPath(jdx), Echo("RU.FIDO.JDX"));
}

// A file's own stat, taken by the path layer below the remembered directory,
// is the file as it is now: its content changing leaves the directory alone,
// and a directory put in the place of the old one is the one looked at.
TEST_F(DirNames, AFileBelowARememberedDirectoryIsLookedAtAsItIsNow) {
    const std::string path = "D:\\FIDO\\ECHO\\RU.FIDO.JHR";
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(SizeOf(path), 1);
    dir_.Write("fido/echo/ru.fido.jhr", "abc");
    EXPECT_EQ(SizeOf(path), 3);
    EXPECT_EQ(SizeOf("D:\\FIDO\\ECHO\\NONE.JHR"), -ENOENT);
    // A link in the remembered directory is followed.
    ASSERT_EQ(::symlink(Echo("ru.fido.jdx").c_str(), Echo("link.jhr").c_str()), 0);
    MakeStill(Echo(""));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(SizeOf("D:\\FIDO\\ECHO\\LINK.JHR"), 1);

    std::filesystem::rename(dir_ / "fido/echo", dir_ / "fido/old");
    dir_.Write("fido/echo/ru.fido.jhr", "12345");
    MakeStill(Echo(""));
    MakeStill(dir_ / "fido");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(SizeOf(path), 5);
    dir_.Write("fido/old/ru.fido.jhr", "changed old");
    EXPECT_EQ(SizeOf(path), 5);
}

// Within a moment, paths spelt as they are on disk are looked at below the
// directory they led to when the moment first looked there: every file as
// it is now (changed, made, removed, a link), the directory itself as it
// was found until the moment ends, and the next moment walks to it afresh.
TEST_F(DirNames, AMomentLooksAtEachFileAsItIsAndAtItsDirectoryAsFound) {
    const std::string jhr = "D:\\fido\\echo\\ru.fido.jhr";
    {
        const LookUpMoment moment;
        EXPECT_EQ(SizeOf(jhr), 1);
        dir_.Write("fido/echo/ru.fido.jhr", "abc");
        EXPECT_EQ(SizeOf(jhr), 3);
        EXPECT_EQ(SizeOf("D:\\fido\\echo\\new.jhr"), -ENOENT);
        dir_.Write("fido/echo/new.jhr", "12");
        EXPECT_EQ(SizeOf("D:\\fido\\echo\\new.jhr"), 2);
        std::filesystem::remove(Echo("new.jhr"));
        EXPECT_EQ(SizeOf("D:\\fido\\echo\\new.jhr"), -ENOENT);
        ASSERT_EQ(::symlink(Echo("ru.fido.jdx").c_str(), Echo("link.jhr").c_str()), 0);
        EXPECT_EQ(SizeOf("D:\\fido\\echo\\link.jhr"), 1);
        // A name in another case than the file's is still found, and the
        // directory itself, or a file of another one, are what they are.
        EXPECT_EQ(SizeOf("D:\\fido\\echo\\RU.FIDO.JDX"), 1);
        EXPECT_EQ(HostPath("D:\\fido\\echo\\RU.FIDO.JDX"), Echo("ru.fido.jdx"));
        EXPECT_EQ(HostPath("D:\\fido\\echo\\."), dir_.path() + "/fido/echo");
        EXPECT_EQ(SizeOf("D:\\fido\\other\\ru.fido.jhr"), -ENOENT);
        EXPECT_EQ(HostPath("D:\\fido\\other\\ru.fido.jhr"),
                  dir_.path() + "/fido/other/ru.fido.jhr");
        EXPECT_EQ(SizeOf(dir_.path() + "/fido/echo/ru.fido.jdx"), 1);
        EXPECT_EQ(SizeOf("D:\\fido\\echo\\ru.fido.jdx"), 1);

        std::filesystem::rename(dir_ / "fido/echo", dir_ / "fido/old");
        dir_.Write("fido/echo/ru.fido.jhr", "12345");
        EXPECT_EQ(SizeOf(jhr), 3);  // the directory as the moment found it
        {
            const LookUpMoment inner;  // the same moment
            EXPECT_EQ(SizeOf(jhr), 3);
        }
        EXPECT_EQ(SizeOf(jhr), 3);
    }
    EXPECT_EQ(SizeOf(jhr), 5);
    {
        const LookUpMoment next;
        EXPECT_EQ(SizeOf(jhr), 5);
        std::filesystem::remove_all(dir_ / "fido/echo");
    }
    EXPECT_EQ(SizeOf(jhr), -ENOENT);
    {
        // A directory that is not there is walked to again at each look.
        const LookUpMoment gone;
        EXPECT_EQ(SizeOf(jhr), -ENOENT);
        dir_.Write("fido/echo/ru.fido.jhr", "1234567");
        EXPECT_EQ(SizeOf(jhr), 7);
    }
}

// Within a moment, a path spelt in another case than its directories skips
// the look at the directories above the one it resolved to, and a name its
// listing has is confirmed by a look at the file alone; but a file made in
// that directory is seen at the next batch, and one removed or changed at
// once.
TEST_F(DirNames, AMomentStillSeesWhatChangedInTheDirectoryAPathResolvedTo) {
    const std::string jhr = "D:\\FIDO\\ECHO\\RU.FIDO.JHR";
    const std::string made = "D:\\FIDO\\ECHO\\NEW.JHR";
    ASSERT_EQ(HostPath(jhr), Echo("ru.fido.jhr"));
    const LookUpMoment moment;
    for (int i = 0; i < 3; ++i) {
        const LookUpBatch batch;
        EXPECT_EQ(HostPath(jhr), Echo("ru.fido.jhr"));
        EXPECT_EQ(SizeOf(jhr), 1);
    }
    dir_.Write("fido/echo/ru.fido.jhr", "abc");
    {
        const LookUpBatch batch;
        EXPECT_EQ(SizeOf(jhr), 3);
    }
    std::filesystem::remove(Echo("ru.fido.jdx"));
    {
        const LookUpBatch batch;
        EXPECT_EQ(SizeOf("D:\\FIDO\\ECHO\\RU.FIDO.JDX"), -ENOENT);
    }
    dir_.Write("fido/echo/new.jhr", "n");
    {
        const LookUpBatch batch;
        EXPECT_EQ(HostPath(made), Echo("new.jhr"));
    }
    for (int i = 0; i < 2; ++i) {
        const LookUpBatch batch;
        EXPECT_EQ(SizeOf(made), 1);
    }
    std::filesystem::remove(Echo("new.jhr"));
    {
        const LookUpBatch batch;
        EXPECT_EQ(SizeOf(made), -ENOENT);
        EXPECT_EQ(HostPath(made), Echo("NEW.JHR"));
    }
    dir_.Write("fido/echo/new.jhr", "nn");
    {
        const LookUpBatch batch;
        EXPECT_EQ(SizeOf(made), 2);
    }
}

// A directory of thousands of names (a point system's echo directory) is
// read once, and every name in it is found in any case, a name spelt in two
// cases as it was listed first, and a missing one is missing.
TEST_F(DirNames, EveryNameOfABigDirectoryIsFoundInAnyCase) {
    for (int i = 0; i < 1500; ++i)
        dir_.Write("fido/echo/area" + std::to_string(i) + ".jhr", "j");
    dir_.Write("fido/echo/Area7.jhr", "second spelling");
    MakeStill(Echo(""));
    const std::string first = HostPath("D:\\FIDO\\ECHO\\AREA7.JHR");
    EXPECT_TRUE(first == Echo("area7.jhr") || first == Echo("Area7.jhr")) << first;
    const long reads = DirectoryNameReads();
    for (int i = 0; i < 1500; ++i) {
        const std::string name = "area" + std::to_string(i) + ".jhr";
        std::string upper = name;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::string want = i == 7 ? first : Echo(name);
        ASSERT_EQ(HostPath("D:\\FIDO\\ECHO\\" + upper), want);
    }
    EXPECT_EQ(HostPath("D:\\FIDO\\ECHO\\AREA1500.JHR"), Echo("AREA1500.JHR"));
    EXPECT_EQ(HostPath("D:\\FIDO\\ECHO\\Area7.jhr"), Echo("Area7.jhr"));
    EXPECT_EQ(DirectoryNameReads(), reads);
}

TEST_F(DirNames, AReplacedDirectoryIsReadAgainEvenWithTheSameTimes) {
    ASSERT_EQ(HostPath("D:\\FIDO\\ECHO\\RU.FIDO.JHR"), Echo("ru.fido.jhr"));
    // Another directory, made to carry the very same modification time, is
    // moved in place of the first one (as an unpacked backup would be).
    dir_.Write("other/su.general.jhr", "d");
    struct stat old;
    ASSERT_EQ(::stat(Echo("").c_str(), &old), 0);
    const timespec times[2] = {old.st_atim, old.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir_ / "other").c_str(), times, 0), 0);
    std::filesystem::remove_all(Echo(""));
    std::filesystem::rename(dir_ / "other", Echo(""));

    EXPECT_EQ(HostPath("D:\\FIDO\\ECHO\\SU.GENERAL.JHR"), Echo("su.general.jhr"));
    EXPECT_EQ(HostPath("D:\\FIDO\\ECHO\\RU.FIDO.JHR"), Echo("RU.FIDO.JHR"));
}

TEST_F(DirNames, ADirectoryChangedAMomentAgoIsNeverTrustedFromMemory) {
    // Left with a fresh time: files that appear within the same tick of the
    // file system's clock must still be found.
    dir_.Write("fido/fresh/one.txt", "1");
    for (int i = 0; i < 20; ++i) {
        const std::string name = "file" + std::to_string(i) + ".txt";
        dir_.Write("fido/fresh/" + name, "x");
        EXPECT_EQ(HostPath("D:\\FIDO\\FRESH\\FILE" + std::to_string(i) + ".TXT"),
                  dir_.path() + "/fido/fresh/" + name);
    }
}

TEST_F(DirNames, ARelativeDirectoryFollowsTheCurrentDirectory) {
    dir_.Write("a/Names/First.txt", "1");
    dir_.Write("b/Names/Second.txt", "2");
    MakeStill(dir_ / "a/Names");
    MakeStill(dir_ / "b/Names");
    {
        fixtures::ScopedCurrentDirectory cwd(dir_ / "a");
        EXPECT_EQ(HostPath("NAMES\\FIRST.TXT"), "Names/First.txt");
    }
    fixtures::ScopedCurrentDirectory cwd(dir_ / "b");
    EXPECT_EQ(HostPath("NAMES\\FIRST.TXT"), "Names/FIRST.TXT");
    EXPECT_EQ(HostPath("NAMES\\SECOND.TXT"), "Names/Second.txt");
}

}  // namespace
}  // namespace korvina::platform
