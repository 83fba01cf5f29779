// The writers that replace whole files (the settings through the profile
// code, any file through ReplaceFileAtomically) under a kill at every step,
// a full file system, a read-only one and an unreadable file: the file holds
// the whole old or the whole new content, and the failure is reported.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/profile.h"
#include "tests/support/scratch_dir.h"

namespace korvina::platform {
namespace {

using fixtures::ScratchDir;

// The names in `dir`, sorted.
std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Content(const std::string& path) {
    const auto bytes = ReadWholeFile(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : "(unreadable)";
}

int g_killAt = -1;

void KillAtStep(int step) {
    if (step == g_killAt)
        ::raise(SIGKILL);
}

struct Writer {
    const char* name;
    // Writes the new content of `path`; false when the write failed.
    std::function<bool(const std::string& path)> write;
    std::string oldContent;
    std::string newContent;
};

std::vector<Writer> Writers() {
    std::string bigOld, bigNew;
    for (int i = 0; i < 3000; ++i) {
        bigOld += "old line " + std::to_string(i) + "\n";
        bigNew += "new line " + std::to_string(i) + "\n";
    }
    return {
        {"a whole file",
         [bigNew](const std::string& p) { return ReplaceFileAtomically(p, bigNew); }, bigOld,
         bigNew},
        {"settings, many keys at once",
         [](const std::string& p) {
             return WriteProfileStrings(
                 p, "korvina", {{"name", "New Name"}, {"aka1", "2:5020/2"}, {"aka2", "none"}});
         },
         "[korvina]\nname=Old Name\naka1=2:5020/1\naka2=2:5020/9\n[other]\nkept=1\n",
         "[korvina]\nname=New Name\naka1=2:5020/2\naka2=none\n[other]\nkept=1\n"},
        {"a cache, not synced",
         [bigNew](const std::string& p) {
             ReplacementFile file;
             return file.Begin(p) && file.Write(bigNew.data(), bigNew.size()) &&
                    file.Commit(ReplacementFile::Durable::No);
         },
         bigOld, bigNew},
    };
}

// Kills the writer at each of its steps in turn, in a child process, until
// it gets through them all: after every kill the file is whole, old or new,
// and the next writer removes the temporary file the killed one left.
TEST(Replacement, AKillAtAnyStepLeavesTheWholeOldOrNewFile) {
    for (const Writer& w : Writers()) {
        SCOPED_TRACE(w.name);
        ScratchDir dir("korvina-kill-");
        dir.Write("target", w.oldContent);
        const std::string path = dir / "target";
        int step = 0;
        int leftBehind = 0;  // kills that left a temporary file
        bool finished = false;
        for (; step < 100 && !finished; ++step) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                g_killAt = step;
                SetReplacementStepHookForTesting(KillAtStep);
                ::_exit(w.write(path) ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            const std::string now = dir.Read("target");
            if (WIFEXITED(status)) {
                EXPECT_EQ(WEXITSTATUS(status), 0);
                EXPECT_EQ(now, w.newContent);
                finished = true;
            } else {
                ASSERT_TRUE(WIFSIGNALED(status));
                EXPECT_TRUE(now == w.oldContent || now == w.newContent) << "at step " << step;
                leftBehind += Names(dir.path()).size() > 1 ? 1 : 0;
                dir.Write("target", w.oldContent);  // the next round kills the same write
            }
        }
        EXPECT_TRUE(finished);
        EXPECT_GE(step, 4) << "the steps were not seen";
        // Each killed writer's temporary file went with the next write.
        EXPECT_GT(leftBehind, 0);
        ASSERT_TRUE(w.write(path));
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"target"});
    }
}

// Leftovers of a writer that is still running, and files that only look
// similar, are never removed.
TEST(Replacement, OnlyLeftoversOfDeadWritersAreRemoved) {
    ScratchDir dir("korvina-left-");
    dir.Write("target", "x");
    const std::string live = "target.korvina-tmp-" + std::to_string(::getppid()) + "-abcdef";
    dir.Write(live, "live");
    dir.Write("target.korvina-tmp-notapid-abcdef", "other");
    dir.Write("other.korvina-tmp-999999999-abcdef", "other file's");
    ASSERT_TRUE(ReplaceFileAtomically(dir / "target", "y"));
    EXPECT_EQ(Names(dir.path()),
              (std::vector<std::string>{"other.korvina-tmp-999999999-abcdef", "target", live,
                                        "target.korvina-tmp-notapid-abcdef"}));
}

// A small file system of its own, mounted for the test; the test is skipped
// where mounting is not allowed.
class SmallFileSystem {
  public:
    explicit SmallFileSystem(const std::string& options) : dir_("korvina-fs-") {
        mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallFileSystem() {
        if (mounted_)
            ::umount2(dir_.path().c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    const std::string& Path() const { return dir_.path(); }
    std::string operator/(const std::string& name) const { return dir_ / name; }
    bool Remount(const std::string& options, unsigned long flags) {
        return ::mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_REMOUNT | flags,
                       options.c_str()) == 0;
    }

  private:
    ScratchDir dir_;
    bool mounted_ = false;
};

TEST(Replacement, AFullOrReadOnlyFileSystemKeepsTheOldFileAndSaysWhy) {
    for (const Writer& w : Writers()) {
        SCOPED_TRACE(w.name);
        // Room for the old content and a little more, never for two copies
        // of the large one.
        SmallFileSystem fs("size=" + std::to_string(w.oldContent.size() + 4096 * 2));
        if (!fs.Mounted())
            GTEST_SKIP() << "no tmpfs can be mounted here";
        const std::string path = fs / "target";
        ASSERT_TRUE(ReplaceFileAtomically(path, w.oldContent));
        std::string filler(8192, 'f');  // takes the rest of the room
        for (int i = 0; ReplaceFileAtomically(fs / ("filler" + std::to_string(i)), filler); ++i) {
        }
        errno = 0;
        EXPECT_FALSE(w.write(path));
        EXPECT_EQ(errno, ENOSPC);
        EXPECT_EQ(Content(path), w.oldContent);
        for (const std::string& name : Names(fs.Path()))
            EXPECT_EQ(name.find(".korvina-tmp-"), std::string::npos) << name;

        ASSERT_TRUE(fs.Remount("", MS_RDONLY));
        errno = 0;
        EXPECT_FALSE(w.write(path));
        EXPECT_EQ(errno, EROFS);
        EXPECT_EQ(Content(path), w.oldContent);
    }
}

// A settings file that is there but cannot be read is never replaced by one
// that holds only the keys just written. The superuser reads anything, so
// the write runs in a child that gives up the superuser's rights.
TEST(Replacement, AnUnreadableSettingsFileIsNeverReplaced) {
    ScratchDir dir("korvina-unread-");
    dir.Write("korvina.cfg", "[korvina]\nname=Kept\n");
    const std::string path = dir / "korvina.cfg";
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        errno = 0;
        const bool written = WriteProfileString(path, "korvina", "aka1", "2:5020/1");
        ::_exit(written ? 1 : errno == EACCES ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write succeeded, 2: another error";
    ::chmod(path.c_str(), 0644);
    EXPECT_EQ(dir.Read("korvina.cfg"), "[korvina]\nname=Kept\n");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"korvina.cfg"});
}

}  // namespace
}  // namespace korvina::platform
