// Start-up of the reader on a point system of a real one's size, against the
// reads that the same mail cannot do without.
//
// On the tree of korvina-bigtree (made below --tree DIR when it is not there
// yet, with the sizes given as NAME=N, see korvina-bigtree --help) it runs
// the real program, offscreen, closing as soon as its window is up and the
// echo list shows every count (KORVINA_QUIT_WHEN_COUNTED), and
// prints in one run:
//  - start-up over the big system: the first start (no count cache), later
//    starts, a start with the tree's files dropped from the page cache, and a
//    start after a toss appended messages to ten areas; each less the start
//    on an empty configuration, and over the time to read every base's 1 KB
//    header and .jdx once (the least a count can cost) and every .jhr once;
//    the start after the toss also less a later start on the tossed tree;
//  - 3,000 small areas listed with upper-case paths against the same list
//    with exact-case paths, and the path layer alone on those paths;
//  - peak memory of a start against a start on an empty configuration;
//  - entering the biggest area against reading its .jhr through a buffer,
//    and a step to the next message in it and in a small area.
// Benchmarks are not tests: nothing here fails on a figure. Each time is
// taken --runs times (default 25) and given as the best and the median. The
// starts that are subtracted from each other run in turn, round after round
// (the empty configuration, then the tree; the empty one, exact-case, then
// upper-case paths), after one start of each that is not timed, and the
// reads of every base's header and .jdx are tried in the same rounds, so that
// the machine's load and the caches of the dynamic loader fall on all of them
// alike; the median of a difference is the median of the differences of
// those rounds. The later starts' difference is given in CPU time too. Each
// start after the toss begins from the count cache as it was before it. Cold
// figures are single tries.
// --cpu N keeps the benchmark and every start it makes on CPU N.
//
//     cmake --build build --target startup_bench && build/bench/startup/startup_bench

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "korvina/plugin.h"
#include "platform/dir_names.h"
#include "platform/dospath.h"
#include "tests/support/plugin_exports.h"
#include "tools/bigtree/big_tree.h"

namespace fs = std::filesystem;
using korvina::bigtree::Sizes;

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double MedianOf(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The tries of one figure, in seconds.
struct Times {
    std::vector<double> seconds;

    double Best() const {
        return seconds.empty() ? 0 : *std::min_element(seconds.begin(), seconds.end());
    }
    double Median() const { return MedianOf(seconds); }
};

template <typename F>
Times Timed(int tries, F&& f) {
    Times t;
    for (int i = 0; i < tries; ++i) {
        const auto start = Clock::now();
        f();
        t.seconds.push_back(Since(start));
    }
    return t;
}

// `later` less `earlier`, tried in the same rounds: the best less the best,
// and the median of the rounds' differences.
struct Difference {
    double best = 0;
    double median = 0;
};

Difference Less(const Times& later, const Times& earlier) {
    std::vector<double> each;
    for (size_t i = 0; i < later.seconds.size() && i < earlier.seconds.size(); ++i)
        each.push_back(later.seconds[i] - earlier.seconds[i]);
    return {later.Best() - earlier.Best(), MedianOf(each)};
}

// --- the tree's files ------------------------------------------------------

struct Base {
    std::string path;  // host path without extension
    std::string tag;
    uint64_t jhrBytes = 0;
};

std::vector<Base> BasesOf(const std::string& root, const Sizes& sizes) {
    std::vector<Base> bases;
    const std::string echo =
        root + "/" + korvina::bigtree::kTree + "/" + korvina::bigtree::kEchoDirectory + "/";
    for (const auto& area : korvina::bigtree::BigSystemAreas(sizes)) {
        Base b{echo + area.base, area.tag, 0};
        std::error_code ec;
        b.jhrBytes = fs::file_size(b.path + ".jhr", ec);
        bases.push_back(b);
    }
    return bases;
}

// Every regular file below `dir`, written out and dropped from the page
// cache: the next read comes from the disk, as after a reboot. Only the
// tree's own files are dropped, so other work on the machine keeps its cache.
void DropFromPageCache(const std::string& dir) {
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(dir, ec)) {
        if (!entry.is_regular_file())
            continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY);
        if (fd < 0)
            continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

std::vector<char> g_buffer(1 << 20);

// Reads [offset, offset + size) of a file through the buffer; size 0 reads
// to the end. Returns the bytes read.
uint64_t ReadThrough(const std::string& path, uint64_t offset = 0, uint64_t size = 0) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return 0;
    uint64_t total = 0;
    for (;;) {
        size_t want = g_buffer.size();
        if (size != 0)
            want = static_cast<size_t>(std::min<uint64_t>(want, size - total));
        if (want == 0)
            break;
        const ssize_t n = ::pread(fd, g_buffer.data(), want, static_cast<off_t>(offset + total));
        if (n <= 0)
            break;
        total += static_cast<uint64_t>(n);
    }
    ::close(fd);
    return total;
}

// What a count cannot do without: each base's fixed header and its index.
void ReadHeadersAndIndexes(const std::vector<Base>& bases) {
    for (const Base& b : bases) {
        ReadThrough(b.path + ".jhr", 0, 1024);
        ReadThrough(b.path + ".jdx");
    }
}

uint64_t ReadHeaderFiles(const std::vector<Base>& bases) {
    uint64_t bytes = 0;
    for (const Base& b : bases)
        bytes += ReadThrough(b.path + ".jhr");
    return bytes;
}

// --- the real program ------------------------------------------------------

struct Run {
    double seconds = 0;
    double cpuSeconds = 0;  // user and system time of the start
    long peakKb = 0;
    bool ok = false;
};

struct Setup {
    std::string settings;  // the settings file
    std::string driveD;
};

std::string g_root;
std::string g_cache;  // XDG_CACHE_HOME of every run: where a count cache would live

Run StartOnce(const Setup& setup) {
    const std::string log = g_root + "/bench/last-run.log";
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("KORVINA_QUIT_WHEN_COUNTED", "1", 1);
        ::setenv("KORVINA_DRIVE_D", setup.driveD.c_str(), 1);
        ::setenv("KORVINA_DRIVE_E", (g_root + "/" + korvina::bigtree::kMany).c_str(), 1);
        ::setenv("XDG_CACHE_HOME", g_cache.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (g_root + "/bench/config").c_str(), 1);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        const std::string cfg = "/cfg:" + setup.settings;
        ::execl(KORVINA_EXE, KORVINA_EXE, cfg.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    Run run;
    int status = 0;
    rusage usage{};
    if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
        run.seconds = Since(start);
        run.peakKb = usage.ru_maxrss;
        auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
        run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
        run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    if (!run.ok)
        std::fprintf(stderr, "the reader did not start and end cleanly; see %s\n", log.c_str());
    return run;
}

// The starts of one configuration: their times, and the peak memory of the
// quickest.
struct Starts {
    Times times;
    long peakKb = 0;
    bool ok = true;

    void Add(const Run& r) {
        ok = ok && r.ok;
        if (!r.ok)
            return;
        if (times.seconds.empty() || r.seconds < times.Best())
            peakKb = r.peakKb;
        times.seconds.push_back(r.seconds);
        cpu.seconds.push_back(r.cpuSeconds);
    }
    Times cpu;  // the same starts' CPU time, which waiting for a CPU does not add to
};

// Starts each configuration once untimed, then `rounds` times in turn, so
// that whatever the machine does meanwhile falls on each of them alike;
// `before(i)` runs before each start of setups[i]. Stops at the first start
// that fails.
template <typename Before>
std::vector<Starts> InTurn(const std::vector<const Setup*>& setups, int rounds, Before&& before) {
    std::vector<Starts> starts(setups.size());
    for (size_t i = 0; i < setups.size(); ++i) {
        before(i);
        if (!StartOnce(*setups[i]).ok) {
            starts[i].ok = false;
            return starts;
        }
    }
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < setups.size(); ++i) {
            before(i);
            starts[i].Add(StartOnce(*setups[i]));
            if (!starts[i].ok)
                return starts;
        }
    }
    return starts;
}

std::vector<Starts> InTurn(const std::vector<const Setup*>& setups, int rounds) {
    return InTurn(setups, rounds, [](size_t) {});
}

// Settings for one configuration: the reader's plug-ins that read no other
// tosser's configuration, as ./run.sh picks them for the sample.
Setup MakeSetup(const std::string& name, const std::string& driveD) {
    const std::string dir = g_root + "/bench";
    fs::create_directories(dir);
    const std::string list = dir + "/plugins.cfg";
    if (!fs::exists(list)) {
        std::ifstream in(READER_PLUGINS);
        std::ofstream out(list);
        std::string plugin, source;
        while (in >> plugin >> source)
            if (source == "-" || source == "fastecho")
                out << plugin << ".dll\n";
    }
    Setup s{dir + "/" + name + ".cfg", driveD};
    std::ofstream cfg(s.settings);
    cfg << "[korvina]\nname=Sysop\nplugins=" << list << "\npluginspath=" << PLUGIN_DIR << "/\n";
    return s;
}

// --- the message base plug-in alone -------------------------------------------

struct BasePlugin {
    const korvina::fixtures::PluginExports& exports =
        korvina::fixtures::PluginExports::Of(std::string(PLUGIN_DIR) + "/areabase.dll");
    HostServices services{};

    bool Loaded() const {
        return exports.Init && exports.Done && exports.MsgBaseSetCurrentEcho &&
               exports.MsgBaseGetMessage && exports.MsgBaseMove &&
               exports.MsgBaseGetTotalMessageNumber;
    }
    void Init() { exports.Init(&services); }
};

EchoInfo EchoOf(const Base& base) {
    EchoInfo echo{};
    std::snprintf(echo.name, sizeof echo.name, "%s", base.tag.c_str());
    std::snprintf(echo.path, sizeof echo.path, "%s", base.path.c_str());
    return echo;
}

// Entering the area as the reader does: the base opened, the current
// message fetched with its text.
bool Enter(BasePlugin& plugin, const Base& base) {
    const EchoInfo echo = EchoOf(base);
    return plugin.exports.MsgBaseSetCurrentEcho(&echo) != 0 &&
           plugin.exports.MsgBaseGetMessage(0, 1) != nullptr;
}

// Seconds per step to the next message, fetched with its text, over `steps`
// steps from the first message.
double StepSeconds(BasePlugin& plugin, const Base& base, int steps) {
    plugin.Init();
    double best = 1e30;
    if (Enter(plugin, base)) {
        const int total = plugin.exports.MsgBaseGetTotalMessageNumber();
        steps = std::min(steps, total - 1);
        for (int round = 0; round < 3 && steps > 0; ++round) {
            plugin.exports.MsgBaseMove(1, KORVINA_MOVE_TO);
            const auto start = Clock::now();
            for (int i = 0; i < steps; ++i) {
                plugin.exports.MsgBaseMove(0, KORVINA_MOVE_NEXT);
                plugin.exports.MsgBaseGetMessage(0, 1);
            }
            best = std::min(best, Since(start) / steps);
        }
    }
    plugin.exports.Done();
    return best;
}

// --- output -------------------------------------------------------------------

void Line(const char* what, double seconds) {
    std::printf("  %-58s %9.1f ms\n", what, seconds * 1e3);
}

// A figure tried many times: the best, and the median after it.
void Line(const char* what, const Times& t) {
    std::printf("  %-58s %9.1f ms  (median %.1f)\n", what, t.Best() * 1e3, t.Median() * 1e3);
}

void Line(const char* what, const Difference& d) {
    std::printf("  %-58s %9.1f ms  (median %.1f)\n", what, d.best * 1e3, d.median * 1e3);
}

void Ratio(const char* what, double value, const char* aim) {
    std::printf("  %-58s %9.2f    (aim: %s)\n", what, value, aim);
}

// A ratio of the best figures, with that of the medians after it.
void Ratio(const char* what, double best, double median, const char* aim) {
    std::printf("  %-58s %9.2f    (median %.2f; aim: %s)\n", what, best, median, aim);
}

// Runs a program with these arguments and waits for it; true when it
// exited with 0.
bool RunToEnd(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// The files a toss changes, kept to be put back afterwards.
struct Saved {
    std::string path;
    std::vector<char> head;  // the first 1024 bytes
    uint64_t size = 0;
    fs::file_time_type time;
};

Saved Save(const std::string& path) {
    Saved s{path, std::vector<char>(1024), fs::file_size(path), fs::last_write_time(path)};
    std::ifstream in(path, std::ios::binary);
    in.read(s.head.data(), static_cast<std::streamsize>(s.head.size()));
    s.head.resize(static_cast<size_t>(in.gcount()));
    return s;
}

void Restore(const Saved& s) {
    fs::resize_file(s.path, s.size);
    {
        std::fstream out(s.path, std::ios::binary | std::ios::in | std::ios::out);
        out.write(s.head.data(), static_cast<std::streamsize>(s.head.size()));
    }
    // Its time too: the tree is as it was for the runs that follow.
    fs::last_write_time(s.path, s.time);
}

}  // namespace

int main(int argc, char** argv) {
    Sizes sizes;
    std::string root = DEFAULT_TREE;
    int runs = 25;
    int cpu = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--tree" && i + 1 < argc) {
            root = argv[++i];
        } else if (arg == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--cpu" && i + 1 < argc) {
            cpu = std::atoi(argv[++i]);
        } else if (!sizes.Set(arg)) {
            std::fprintf(stderr,
                         "usage: %s [--tree DIR] [--runs N] [--cpu N] [NAME=N ...]\n"
                         "NAME=N sets a size of the generated tree (korvina-bigtree --help)\n",
                         argv[0]);
            return 2;
        }
    }
    if (cpu >= 0) {
        // Inherited by every start: all of them, and the reads they are
        // measured against, run on that one CPU.
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
        if (::sched_setaffinity(0, sizeof set, &set) != 0) {
            std::fprintf(stderr, "cannot keep the benchmark on CPU %d: %s\n", cpu,
                         std::strerror(errno));
            return 2;
        }
    }
    g_root = fs::absolute(root).lexically_normal().string();
    g_cache = g_root + "/bench/cache";
    // The plug-in driven from this process below keeps its count cache there
    // too, never in the user's own.
    ::setenv("XDG_CACHE_HOME", g_cache.c_str(), 1);

    if (!korvina::bigtree::IsWritten(g_root, sizes)) {
        // In a process of its own: the reader's runs are forked from this
        // one, and a peak memory taken before their exec would count the
        // generator's.
        std::vector<std::string> args = {BIGTREE_EXE, g_root};
        for (int i = 1; i < argc; ++i)
            if (std::strchr(argv[i], '=') != nullptr)
                args.push_back(argv[i]);
        std::printf("making the tree below %s ...\n", g_root.c_str());
        std::fflush(stdout);
        const auto start = Clock::now();
        if (!RunToEnd(args) || !korvina::bigtree::IsWritten(g_root, sizes)) {
            std::fprintf(stderr, "%s could not make the tree\n", BIGTREE_EXE);
            return 1;
        }
        std::printf("made in %.1f s\n", Since(start));
    }
    fs::remove_all(g_root + "/bench");

    const std::vector<Base> bases = BasesOf(g_root, sizes);
    uint64_t jhrBytes = 0;
    for (const Base& b : bases)
        jhrBytes += b.jhrBytes;
    const Base& biggest =
        *std::max_element(bases.begin(), bases.end(),
                          [](const Base& a, const Base& b) { return a.jhrBytes < b.jhrBytes; });
    const std::string tree = g_root + "/" + korvina::bigtree::kTree;
    std::printf("tree: %s\n  %zu JAM areas, %.0f MB of .jhr; the biggest %s, %.1f MB\n",
                g_root.c_str(), bases.size(), jhrBytes / 1e6, biggest.tag.c_str(),
                biggest.jhrBytes / 1e6);
    std::printf("  %d runs each; on a shared machine the figures are noisy\n\n", runs);

    // The reads a start-up is measured against.
    // Warms the page cache, and checks that the reads below read it all.
    if (ReadHeaderFiles(bases) != jhrBytes) {
        std::fprintf(stderr, "the .jhr files could not be read whole\n");
        return 1;
    }
    const Times jhrWarm = Timed(runs, [&] { ReadHeaderFiles(bases); });
    DropFromPageCache(tree);
    double headersCold = 0;
    {
        const auto start = Clock::now();
        ReadHeadersAndIndexes(bases);
        headersCold = Since(start);
    }
    DropFromPageCache(tree);
    double jhrCold = 0;
    {
        const auto start = Clock::now();
        ReadHeaderFiles(bases);
        jhrCold = Since(start);
    }
    ReadHeaderFiles(bases);

    const Setup empty = MakeSetup("empty", g_root + "/" + korvina::bigtree::kEmpty);
    const Setup big = MakeSetup("tree", tree);
    // Each first start begins without a count cache; the later starts keep
    // the one the untimed start before them left.
    const std::vector<Starts> firstPair = InTurn({&empty, &big}, runs, [](size_t i) {
        if (i == 1)
            fs::remove_all(g_cache);
    });
    // The reads the later starts are measured against are tried in the same
    // rounds, before each start on the empty configuration: twice, the
    // second timed, so that each try reads from caches as warm as a run of
    // reads back to back has them.
    Times headersWarm;
    bool warmedUp = false;
    const std::vector<Starts> laterPair = InTurn({&empty, &big}, runs, [&](size_t i) {
        if (i != 0)
            return;
        ReadHeadersAndIndexes(bases);
        const auto start = Clock::now();
        ReadHeadersAndIndexes(bases);
        if (warmedUp)
            headersWarm.seconds.push_back(Since(start));
        warmedUp = true;
    });
    const Starts& emptyRun = laterPair[0];
    const Starts& first = firstPair[1];
    const Starts& later = laterPair[1];
    const Difference laterOver = Less(later.times, emptyRun.times);
    const Difference firstOver = Less(first.times, firstPair[0].times);
    DropFromPageCache(tree);
    const Run cold = StartOnce(big);

    // A toss: 100 new messages in each of ten areas, then the tree as it was.
    // Every start after it begins from the count cache as it was before the
    // toss, with the tossed files' times made now again, so each is a start
    // right after that toss.
    Times tossed;
    Difference tossedOver;
    Difference tossedOverLater;
    Times newHeaders;
    {
        std::vector<Saved> saved;
        std::vector<std::pair<std::string, uint64_t>> grown;
        for (size_t i = 0; i < 10 && i < bases.size(); ++i) {
            const Base& b = bases[bases.size() / 10 * i];
            for (const char* ext : {".jhr", ".jdt", ".jdx"})
                saved.push_back(Save(b.path + ext));
            korvina::bigtree::AppendMessages(b.path, 100, static_cast<uint32_t>(i + 7));
            grown.push_back({b.path + ".jhr", saved[saved.size() - 3].size});
        }
        const std::string kept = g_root + "/bench/cache-before-toss";
        fs::remove_all(kept);
        fs::copy(g_cache, kept, fs::copy_options::recursive);
        // The same tree once the tossed files have settled, started as any
        // later start is, in the same rounds: from the count cache that
        // such a start leaves, with the tossed files' times set back to
        // where that cache found them. What a start after the toss costs
        // over a later one then needs no empty start between them.
        const auto settled = fs::file_time_type::clock::now() - std::chrono::seconds(10);
        for (const Saved& file : saved)
            fs::last_write_time(file.path, settled);
        StartOnce(big);
        StartOnce(big);
        const std::string keptLater = g_root + "/bench/cache-after-toss";
        fs::remove_all(keptLater);
        fs::copy(g_cache, keptLater, fs::copy_options::recursive);
        const std::vector<Starts> tossRounds = InTurn({&empty, &big, &big}, runs, [&](size_t i) {
            if (i == 0)
                return;
            fs::remove_all(g_cache);
            fs::copy(i == 1 ? kept : keptLater, g_cache, fs::copy_options::recursive);
            for (const Saved& file : saved)
                fs::last_write_time(file.path, i == 1 ? fs::file_time_type::clock::now() : settled);
        });
        tossed = tossRounds[1].times;
        tossedOver = Less(tossRounds[1].times, tossRounds[0].times);
        tossedOverLater = Less(tossRounds[1].times, tossRounds[2].times);
        fs::remove_all(kept);
        fs::remove_all(keptLater);
        newHeaders = Timed(runs, [&] {
            for (const auto& [path, from] : grown)
                ReadThrough(path, from);
        });
        for (const Saved& s : saved)
            Restore(s);
    }

    std::printf("start-up over the %zu areas (the reader's window up, every count shown)\n",
                bases.size());
    Line("empty configuration", emptyRun.times);
    Line("first start (no count cache)", first.times);
    Line("later starts", later.times);
    Line("  less the empty one (started in turn with them)", laterOver);
    Line("  the same in CPU time (user and system)", Less(later.cpu, emptyRun.cpu));
    Line("a start with the tree's files out of the page cache", cold.seconds);
    Line("a start after a toss of 1,000 messages into ten areas", tossed);
    Line("  less the empty one (started in turn with them)", tossedOver);
    Line("  less a later start on the tossed tree (in turn with them)", tossedOverLater);
    Line("reading every base's header and .jdx once", headersWarm);
    Line("  the same, out of the page cache", headersCold);
    Line("reading every .jhr once", jhrWarm);
    Line("  the same, out of the page cache", jhrCold);
    Line("reading the headers the toss added", newHeaders);
    const double q = emptyRun.times.Best();
    Ratio("later start less empty, over headers and .jdx", laterOver.best / headersWarm.Best(),
          laterOver.median / headersWarm.Median(), "<= 1.5");
    Ratio("cold start less empty, over headers and .jdx cold", (cold.seconds - q) / headersCold,
          "<= 1.5");
    Ratio("start after the toss less empty, over headers, .jdx, new headers",
          tossedOver.best / (headersWarm.Best() + newHeaders.Best()),
          tossedOver.median / (headersWarm.Median() + newHeaders.Median()), "<= 1.5");
    Ratio("first start less empty, over every .jhr", firstOver.best / jhrWarm.Best(),
          firstOver.median / jhrWarm.Median(), "<= 1.5");
    Ratio("later start less empty, over every .jhr", laterOver.best / jhrWarm.Best(),
          laterOver.median / jhrWarm.Median(), "(was 5 to 7)");
    std::printf("\n");

    std::printf("peak memory of a start\n");
    std::printf("  %-58s %9.1f MB\n", "empty configuration", emptyRun.peakKb / 1024.0);
    std::printf("  %-58s %9.1f MB\n", "the big tree", later.peakKb / 1024.0);
    std::printf("  %-58s %9.1f MB    (aim: <= 20)\n", "above the empty configuration",
                (later.peakKb - emptyRun.peakKb) / 1024.0);
    std::printf("\n");

    if (sizes.manyAreas > 0) {
        const Setup exact = MakeSetup("many-exact", g_root + "/" + korvina::bigtree::kManyExact);
        const Setup upper = MakeSetup("many-upper", g_root + "/" + korvina::bigtree::kManyUpper);
        const std::vector<Starts> many = InTurn({&empty, &exact, &upper}, runs);
        const Times& exactRun = many[1].times;
        const Times& upperRun = many[2].times;
        const Difference exactOver = Less(exactRun, many[0].times);
        const Difference upperOver = Less(upperRun, many[0].times);
        std::vector<double> eachRatio;
        for (size_t i = 0; i < exactRun.seconds.size() && i < upperRun.seconds.size(); ++i)
            eachRatio.push_back(upperRun.seconds[i] / exactRun.seconds[i]);
        // The path layer alone: every file of every area, as the bases name
        // them, the first time and once the directory is known.
        std::vector<std::string> exactPaths, upperPaths;
        for (int i = 0; i < sizes.manyAreas; ++i) {
            char base[32];
            std::snprintf(base, sizeof base, "e:\\echo\\a%04d", i + 1);
            for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"}) {
                std::string p = std::string(base) + ext;
                exactPaths.push_back(p);
                for (char& c : p)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                upperPaths.push_back(p);
            }
        }
        ::setenv("KORVINA_DRIVE_E", (g_root + "/" + korvina::bigtree::kMany).c_str(), 1);
        auto resolveAll = [](const std::vector<std::string>& paths) {
            for (const auto& p : paths)
                korvina::platform::HostPath(p);
        };
        const Times exactPathsTime = Timed(runs, [&] { resolveAll(exactPaths); });
        korvina::platform::ForgetDirectoryNames();
        const long readsBefore = korvina::platform::DirectoryNameReads();
        const auto start = Clock::now();
        resolveAll(upperPaths);
        const double upperFirst = Since(start);
        const long reads = korvina::platform::DirectoryNameReads() - readsBefore;
        const Times upperPathsTime = Timed(runs, [&] { resolveAll(upperPaths); });

        std::printf("%d areas listed with upper-case paths over lower-case files\n",
                    sizes.manyAreas);
        Line("start-up, exact-case paths", exactRun);
        Line("start-up, upper-case paths", upperRun);
        Ratio("upper over exact", upperRun.Best() / exactRun.Best(), MedianOf(eachRatio), "<= 1.2");
        Ratio("upper less empty, over exact less empty", upperOver.best / exactOver.best,
              upperOver.median / exactOver.median, "none, the one above is on whole starts");
        Line("resolving their files' paths, exact case", exactPathsTime);
        Line("  upper case, the directory not yet read", upperFirst);
        std::printf("  %-58s %9ld\n", "    directories read for it", reads);
        Line("  upper case, the directory known", upperPathsTime);
        std::printf("\n");
    }

    BasePlugin plugin;
    if (!plugin.Loaded()) {
        std::fprintf(stderr, "cannot load areabase.dll from %s\n", PLUGIN_DIR);
        return 1;
    }
    const Times readBiggest = Timed(runs, [&] { ReadThrough(biggest.path + ".jhr"); });
    const Base& small =
        *std::min_element(bases.begin(), bases.end(),
                          [](const Base& a, const Base& b) { return a.jhrBytes < b.jhrBytes; });
    bool entered = true;
    // Only the entering is timed: the plug-in's start and end lie outside,
    // and so does its reading of the count cache, which a start does once
    // (the smallest area is selected first).
    Times enter;
    for (int i = 0; i < runs; ++i) {
        plugin.Init();
        const EchoInfo first = EchoOf(small);
        plugin.exports.MsgBaseSetCurrentEcho(&first);
        const auto start = Clock::now();
        entered = Enter(plugin, biggest) && entered;
        enter.seconds.push_back(Since(start));
        plugin.exports.Done();
    }
    const double stepBig = StepSeconds(plugin, biggest, 2000);
    const double stepSmall = StepSeconds(plugin, small, 2000);
    std::printf("entering %s\n", biggest.tag.c_str());
    if (!entered)
        std::printf("  (the area could not be entered)\n");
    Line("entering it: the base opened, its current message shown", enter);
    Line("reading its .jhr once through a 1 MiB buffer", readBiggest);
    Ratio("entering over reading", enter.Best() / readBiggest.Best(),
          enter.Median() / readBiggest.Median(), "<= 2");
    std::printf("  %-58s %9.1f us\n", "a step to the next message, with its text", stepBig * 1e6);
    std::printf("  %-58s %9.1f us\n",
                ("  the same in " + small.tag + ", the smallest area").c_str(), stepSmall * 1e6);
    return first.ok && later.ok && emptyRun.ok ? 0 : 1;
}
