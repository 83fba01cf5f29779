// korvina-nodelist run as a batch job would run it: exit status, what it says
// on standard error, and the bytes of the listing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "nodelist_test_env.h"
#include "tests/support/scoped.h"

// Runs the real program in a child process and judges it by its exit status, its two output
// streams and the listing it leaves. Run forks, sends the child's output to two files in the
// scratch directory, waits for it to end, then reads both into an Outcome. Inputs and their
// expected listings are paired constants, so a run over several files expects the listings joined
// in argument order. The environment is handed on to execve, which is how the child learns where
// drive F is.
extern char** environ;

namespace korvina {
namespace {

using testing::NodelistTest;

struct Outcome {
    // An exited process reports 0 to 255, so -1 can only mean that the fork failed or the child
    // did not exit normally.
    int status = -1;
    std::string out;
    std::string err;
};

class Program : public NodelistTest {
  protected:
    // Runs the program with `args`; with `addressSpace` > 0 it may map no
    // more than that many bytes.
    Outcome Run(const std::vector<std::string>& args, rlim_t addressSpace = 0) {
        std::vector<std::string> argv = {KORVINA_NODELIST_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        // execve takes a null-terminated array of char*. These pointers lead into the strings of
        // argv, which must not change from here on. Both vectors are filled before the fork
        // because the child should not allocate.
        std::vector<char*> raw;
        for (std::string& a : argv)
            raw.push_back(a.data());
        raw.push_back(nullptr);
        const std::string out = Path("stdout.txt");
        const std::string err = Path("stderr.txt");

        const pid_t pid = ::fork();
        if (pid == 0) {
            // Only calls that are safe between fork and exec.
            const int in = ::open("/dev/null", O_RDONLY);
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // Every failure before the program starts ends in status 127, which no test expects,
            // so it cannot pass for a result of the program. _exit leaves the test process's
            // buffered output and exit handlers alone.
            if (in < 0 || o < 0 || e < 0 || ::dup2(in, 0) < 0 || ::dup2(o, 1) < 0 ||
                ::dup2(e, 2) < 0) {
                ::_exit(127);
            }
            if (addressSpace > 0) {
                // Set in the child only, so the test process keeps its own limit; the limit
                // survives execve and binds the program.
                const rlimit limit{addressSpace, addressSpace};
                if (::setrlimit(RLIMIT_AS, &limit) != 0)
                    ::_exit(127);
            }
            ::execve(raw[0], raw.data(), environ);
            ::_exit(127);
        }
        Outcome outcome;
        EXPECT_GT(pid, 0);
        if (pid <= 0)
            return outcome;
        int status = 0;
        // The output files are complete only once the child has ended, so the wait comes before
        // the reads.
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status)) << "status " << status;
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.out = Read(out);
        outcome.err = Read(err);
        std::filesystem::remove(out);
        std::filesystem::remove(err);
        return outcome;
    }
};

// The Zone line gives zone 2 and the Host line net 5020, so the node line with 12 is listed as
// 2:5020/12.0.
const char kNodelist[] =
    "Zone,2,Europe,P,N,-,300\r\nHost,5020,Moscow,P,N,-,300\r\n,12,Night_Owl,Some_City,"
    "Sysop_Name,7-095-555-0000,300,XA\r\n";
const char kNodelistListing[] =
    "2:2/0.0   bbs(Europe) place(P) name(N) phone(-) other(300)\r\n"
    "2:5020/0.0   bbs(Moscow) place(P) name(N) phone(-) other(300)\r\n"
    "2:5020/12.0   bbs(Night Owl) place(Some City) name(Sysop Name) phone(7-095-555-0000) "
    "other(300,XA)\r\n";
// The Boss line supplies the address that the points below it hang from: point 7 becomes
// 2:5020/1234.7.
const char kPoints[] = "Boss,2:5020/1234\r\nPoint,7,Pt,Pl,Nm,-,300\r\n";
const char kPointsListing[] = "2:5020/1234.7   bbs(Pt) place(Pl) name(Nm) phone(-) other(300)\r\n";

TEST_F(Program, CompilesInTheOrderGivenToDriveF) {
    const std::string nodelist = Write("nodelist.352", kNodelist);
    const std::string points = Write("points.352", kPoints);
    Outcome r = Run({points, nodelist});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Listing(), std::string(kPointsListing) + kNodelistListing);

    // The order is reversed and the first name is in upper case, though the file on disk is
    // nodelist.352. The listing of the first run must be replaced, not added to.
    r = Run({"f:\\NODELIST.352", "f:\\points.352"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Listing(), std::string(kNodelistListing) + kPointsListing);
}

TEST_F(Program, OptionOWritesElsewhere) {
    const std::string nodelist = Write("nodelist.352", kNodelist);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-o", Path("out.ndl"), nodelist},
          std::vector<std::string>{nodelist, "-o", Path("out.ndl")},
          std::vector<std::string>{"-o" + Path("out.ndl"), nodelist}}) {
        // Without this, a listing left by the previous spelling of the option would satisfy the
        // check.
        std::filesystem::remove(Path("out.ndl"));
        const Outcome r = Run(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(Read(Path("out.ndl")), kNodelistListing);
    }
    // With -o the default listing must not be written as well.
    EXPECT_FALSE(ListingExists());
}

TEST_F(Program, UnopenableFilesAreNamedOnStandardErrorAndTheRestCompiled) {
    const std::string nodelist = Write("nodelist.352", kNodelist);
    const std::string points = Write("points.352", kPoints);
    // A directory exists but holds no lines to compile; it must be reported just as the missing
    // file is.
    std::filesystem::create_directory(Path("subdir"));
    const Outcome r = Run({nodelist, Path("missing"), Path("subdir"), points});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "Unable to open " + Path("missing") + "\nUnable to open " + Path("subdir") + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Listing(), std::string(kNodelistListing) + kPointsListing);
}

TEST_F(Program, ListingThatCannotBeCreatedFails) {
    const std::string nodelist = Write("nodelist.352", kNodelist);
    // The parent directories do not exist, and the program is expected to fail rather than make
    // them.
    const std::string listing = Path("no/such/dir/out.ndl");
    const Outcome r = Run({"-o", listing, nodelist});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Unable to open " + listing + "\n");
    EXPECT_FALSE(std::filesystem::exists(listing));
}

TEST_F(Program, HelpAndUsageErrors) {
    Outcome r = Run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Usage: korvina-nodelist [-o LISTING] FILE..."), std::string::npos);
    EXPECT_NE(r.out.find("f:\\nodelist.ndl"), std::string::npos);
    EXPECT_NE(r.out.find("Exit status"), std::string::npos);

    // An old listing stands where the default output goes. If the program opened its output before
    // it had checked the arguments, these bytes would be lost.
    Write("nodelist.ndl", "the last good listing\r\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"-x", Path("nodelist.ndl")},
          std::vector<std::string>{Path("nodelist.ndl"), "-o"}}) {
        r = Run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("Usage:"), std::string::npos);
        EXPECT_EQ(Listing(), "the last good listing\r\n") << "nothing is written on a usage error";
    }
}

TEST_F(Program, FileNamedLikeAnOptionAfterDoubleDash) {
    Write("-o", kNodelist);
    // The name "-o" is relative, so the child must start in the scratch directory, which it
    // inherits at the fork. The lambda ends the scope of the change before the checks below.
    const Outcome r = [this] {
        const korvina::fixtures::ScopedCurrentDirectory cwd(dir_);
        return Run({"--", "-o"});
    }();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Listing(), kNodelistListing);
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines a macro for the sanitizer, while Clang answers through __has_feature. That test sits
// in an #if of its own because a compiler without __has_feature could not parse it.
#define KORVINA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVINA_ADDRESS_SANITIZER 1
#endif
#endif

TEST_F(Program, LineLongerThanTheMemoryIsReportedAndTheRestCompiled) {
#ifdef KORVINA_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
    // A sparse file: one line of 512 MB without a line feed, for a program
    // that may map no more than 256 MB.
    const std::string huge = Path("huge.lst");
    Write("huge.lst", ",1,");
    // Growing the file fills it with zero bytes, none of which is a line feed, so the line begun
    // with ",1," runs on to the end.
    std::filesystem::resize_file(huge, 512u << 20);
    const std::string points = Write("points.352", kPoints);
    const Outcome r = Run({huge, points}, 256u << 20);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Not enough memory to read " + huge + "\n");
    // The file that failed adds nothing to the listing, and the points after it are still
    // compiled.
    EXPECT_EQ(Listing(), kPointsListing);
}

}  // namespace
}  // namespace korvina
