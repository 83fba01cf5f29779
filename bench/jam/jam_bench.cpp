// Opening a JAM base of 100,000 messages of about six subfields each, and
// reading every message with its text.
//
// Before the Google Benchmark runs, prints two ratios measured in this run:
//  - the time to open the base over the time to read its header file into
//    memory (best of several tries each; the aim is at most 3);
//  - how much opening raises the peak memory of the process, over the size
//    of the header file (the aim is at most 1.5).
//
// Build and run it from a release tree (the base lives in a temporary
// directory while it runs):
//     cmake --build build --target jam_bench && build/bench/jam/jam_bench

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "korvina/plugin.h"
#include "platform/dospath.h"
#include "platform/files.h"
#include "plugins/areabase/jam_base.h"
#include "plugins/areabase/jam_count_cache.h"
#include "tests/support/jam_writer.h"
#include "tests/support/scratch_dir.h"

namespace {

constexpr int kMessages = 100000;

std::string g_dir;
std::string g_base;
EchoInfo g_echo{};

void MakeBase() {
    const std::string dir = korvina::fixtures::MakeScratchDirectory("jam-bench-");
    if (dir.empty())
        std::abort();
    g_dir = dir;
    g_base = g_dir + "/bigecho";
    korvina::fixtures::JamBaseLayout layout;
    layout.messages.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i) {
        const std::string n = std::to_string(i + 1);
        auto m = korvina::fixtures::JamEchoMessage(
            "Sender " + n, "All", "Subject of message " + n,
            "Hello, this is message " + n + ".\rIt has a few lines of text.\r--- \r",
            "2:5020/1.1 " + n);
        // Six subfields: drop the origin address.
        m.subfields.erase(m.subfields.begin());
        layout.messages.push_back(std::move(m));
    }
    if (!korvina::fixtures::WriteJamBase(g_base, layout))
        std::abort();
    // An hour old, as a base is between tosses: the count cache trusts the
    // times of files that did not change just now.
    for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"})
        std::filesystem::last_write_time(
            g_base + ext, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    std::memcpy(g_echo.name, "BIGECHO", 8);
    std::memcpy(g_echo.path, g_base.c_str(), g_base.size() + 1);
}

// Kibibytes from /proc/self/status.
long StatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(in, line)) {
        if (line.compare(0, n, key) == 0)
            return std::atol(line.c_str() + n + 1);
    }
    return -1;
}

// Lets the peak resident size start again from the current one.
bool ResetPeak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

template <typename F>
double BestSeconds(int tries, F&& f) {
    double best = 1e30;
    for (int i = 0; i < tries; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

void PrintRatios() {
    const double headerBytes = static_cast<double>(std::filesystem::file_size(g_base + ".jhr"));

    // Memory is measured in a fresh process: in this one the freed memory of
    // generating the base would be reused without raising the peak.
    const std::string command =
        korvina::platform::ExecutablePath() + " --measure-open " + g_base + " 2>&1";
    long raisedKb = -1;
    if (FILE* child = ::popen(command.c_str(), "r")) {
        if (std::fscanf(child, "%ld", &raisedKb) != 1)
            raisedKb = -1;
        ::pclose(child);
    }
    std::printf("header file: %.1f MiB, %d messages\n", headerBytes / 1048576.0, kMessages);
    if (raisedKb >= 0) {
        std::printf("open: peak memory raised by %.1f MiB = %.2f x the header file (aim: <= 1.5)\n",
                    raisedKb / 1024.0, raisedKb * 1024.0 / headerBytes);
    } else {
        std::printf("open: peak memory not measured\n");
    }

    const double read = BestSeconds(7, [] {
        auto image = korvina::platform::ReadWholeFile(g_base + ".jhr");
        benchmark::DoNotOptimize(image);
    });
    // Opened and entered: the header file is read when a message is first
    // asked for.
    const double open = BestSeconds(7, [] {
        korvina::jam::CJamBase base;
        if (!base.Open(&g_echo) || !base.ReadMessage(0, false))
            std::abort();
        benchmark::DoNotOptimize(base);
    });
    std::printf("open: %.2f ms, reading the header file: %.2f ms, ratio %.2f (aim: <= 3)\n",
                open * 1e3, read * 1e3, open / read);
    std::fflush(stdout);
}

void BM_ReadHeaderFile(benchmark::State& state) {
    for (auto _ : state) {
        auto image = korvina::platform::ReadWholeFile(g_base + ".jhr");
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_ReadHeaderFile)->Unit(benchmark::kMillisecond);

void BM_OpenBase(benchmark::State& state) {
    for (auto _ : state) {
        korvina::jam::CJamBase base;
        if (!base.Open(&g_echo) || !base.ReadMessage(0, false))
            state.SkipWithError("cannot open");
        benchmark::DoNotOptimize(base);
    }
}
BENCHMARK(BM_OpenBase)->Unit(benchmark::kMillisecond);

// Entering a base whose counts are known already (the count cache, as at
// any start after the first): what is left is the walk of its header file.
void BM_EnterBase(benchmark::State& state) {
    korvina::jam::CountCache counts{std::string()};
    {
        korvina::jam::CJamBase base;
        if (!base.Open(&g_echo, {}, &counts))
            state.SkipWithError("cannot open");
    }
    for (auto _ : state) {
        korvina::jam::CJamBase base;
        if (!base.Open(&g_echo, {}, &counts) || !base.ReadMessage(0, false))
            state.SkipWithError("cannot enter");
        benchmark::DoNotOptimize(base);
    }
}
BENCHMARK(BM_EnterBase)->Unit(benchmark::kMillisecond);

void BM_ReadEveryMessageWithText(benchmark::State& state) {
    korvina::jam::CJamBase base;
    if (!base.Open(&g_echo))
        state.SkipWithError("cannot open");
    size_t bytes = 0;
    for (auto _ : state) {
        for (int n = 1; n <= kMessages; ++n) {
            auto m = base.ReadMessage(n, true);
            bytes += m->text.size();
            benchmark::DoNotOptimize(m);
        }
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_ReadEveryMessageWithText)->Unit(benchmark::kMillisecond);

// Run as "--measure-open <base>": opens the base once and prints by how
// many KiB that raised the peak resident size of this process.
int MeasureOpen(const char* path) {
    EchoInfo echo{};
    std::memcpy(echo.name, "BIGECHO", 8);
    std::snprintf(echo.path, sizeof echo.path, "%s", path);
    if (!ResetPeak())
        return 1;
    const long before = StatusKb("VmRSS:");
    korvina::jam::CJamBase base;
    if (!base.Open(&echo) || !base.ReadMessage(0, false) || base.MessageCount() != kMessages)
        return 1;
    const long peak = StatusKb("VmHWM:");
    std::printf("%ld\n", peak - before);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--measure-open") == 0)
        return MeasureOpen(argv[2]);
    MakeBase();
    PrintRatios();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(g_dir, ignored);
    return 0;
}
