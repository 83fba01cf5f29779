// How the nodelist compiler compares with the cheapest thing that could be
// done with the same file: copying it with a plain read and write loop.
//
// Prints the ratios and their limits:
//  - time: compiling (read, split, store, write the listing) / copying;
//  - memory: the compiler's peak resident memory above what the process had
//    before it began / the input's size, for the nodelist and for a file
//    that is one line of 50 MB.
// Exits with 1 when a ratio is over its limit.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/nodelist/nodelist_compiler.h"
#include "platform/files.h"
#include "tests/support/nodelist_writer.h"
#include "tests/support/scratch_dir.h"

namespace {

constexpr size_t kLines = 200000;
constexpr double kTimeLimit = 2.0;
constexpr double kMemoryLimit = 4.0;

std::string g_dir;
std::string g_input;
size_t g_inputBytes = 0;

void CopyFile(const std::string& from, const std::string& to) {
    using korvina::platform::File;
    auto in = File::Open(from, File::Mode::Read);
    auto out = File::Open(to, File::Mode::Create);
    if (!in || !out)
        std::abort();
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const int64_t got = in->Read(buffer.data(), buffer.size());
        if (got <= 0)
            break;
        if (!out->Write(buffer.data(), static_cast<size_t>(got)))
            std::abort();
    }
}

int Compile(const std::string& input, const std::string& listing) {
    korvina::NodelistCompiler compiler(listing);
    compiler.BeginCompile();
    compiler.CompileFile(input);
    const int written = compiler.WriteListing();
    compiler.EndCompile();
    return written;
}

void BM_PlainCopy(benchmark::State& state) {
    for (auto _ : state)
        CopyFile(g_input, g_dir + "/copy.lst");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_inputBytes));
}
// Both are repeated and compared by their medians: the time a copy takes
// swings with what the file system is doing meanwhile.
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Compile(benchmark::State& state) {
    int written = 0;
    for (auto _ : state)
        written = Compile(g_input, g_dir + "/nodelist.ndl");
    state.counters["entries"] = written;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_inputBytes));
}
BENCHMARK(BM_Compile)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Keeps the median real time of every benchmark beside the usual output.
class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (median || single)
                seconds[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;  // in each run's time unit: ms here
};

long StatusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.compare(0, key.size(), key) == 0)
            return std::strtol(line.c_str() + key.size(), nullptr, 10);
    }
    return -1;
}

// The peak resident memory that compiling `input` adds, in bytes, measured
// in a fresh child process so that nothing the benchmarks left behind in
// the allocator hides or inflates it. -1 when it cannot be measured.
long long PeakCompileMemory(const std::string& input) {
    int pipefd[2];
    if (::pipe(pipefd) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        ::close(pipefd[0]);
        long long result = -1;
        // Writing 5 resets the high-water mark to the current resident size.
        if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            const bool reset = std::fputs("5", f) >= 0;
            if (std::fclose(f) == 0 && reset) {
                const long before = StatusKilobytes("VmRSS");
                Compile(input, g_dir + "/memory.ndl");
                const long peak = StatusKilobytes("VmHWM");
                if (before >= 0 && peak >= 0)
                    result = (peak - before) * 1024LL;
            }
        }
        if (::write(pipefd[1], &result, sizeof result) != sizeof result)
            _exit(1);
        _exit(0);
    }
    ::close(pipefd[1]);
    long long result = -1;
    if (::read(pipefd[0], &result, sizeof result) != sizeof result)
        result = -1;
    ::close(pipefd[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return result;
}

// A Zone line, one node line whose system name is `size` bytes long, and a
// last ordinary line. The file's size, or 0 when it cannot be written.
size_t WriteBigLineFile(const std::string& path, size_t size) {
    using korvina::platform::File;
    auto out = File::Open(path, File::Mode::Create);
    if (!out)
        return 0;
    const std::string head = "Zone,2,Z,P,N,-,300\r\n,5,";
    const std::string tail = ",Place,Name,7-1,300,XA\r\n,6,Small,P,N,-,300\r\n";
    std::string chunk(1 << 20, 'A');
    for (size_t i = 1; i < chunk.size(); i += 7)
        chunk[i] = '_';
    bool ok = out->Write(head.data(), head.size());
    for (size_t done = 0; ok && done < size; done += chunk.size()) {
        ok = out->Write(chunk.data(), std::min(chunk.size(), size - done));
    }
    ok = ok && out->Write(tail.data(), tail.size());
    return ok ? head.size() + size + tail.size() : 0;
}

bool Report(const char* what, double ratio, double limit) {
    const bool ok = ratio >= 0 && ratio <= limit;
    std::printf("%-44s %6.2f  (limit %.1f)  %s\n", what, ratio, limit, ok ? "ok" : "OVER LIMIT");
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string pattern = korvina::fixtures::MakeScratchDirectory("nodelist-bench-");
    if (pattern.empty())
        return 1;
    g_dir = pattern;
    g_input = g_dir + "/nodelist.352";
    const auto made = korvina::fixtures::WriteGeneratedNodelist(g_input, kLines);
    if (!made)
        return 1;
    g_inputBytes = made->bytes;
    std::printf("input: %zu lines, %zu entries, %zu bytes\n", made->lines, made->Entries(),
                made->bytes);

    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    bool ok = true;
    const auto copy = reporter.seconds.find("BM_PlainCopy");
    const auto compile = reporter.seconds.find("BM_Compile");
    if (copy != reporter.seconds.end() && compile != reporter.seconds.end()) {
        ok =
            Report("time, compile / plain copy:", compile->second / copy->second, kTimeLimit) && ok;
    }
    const long long peak = PeakCompileMemory(g_input);
    if (peak < 0) {
        std::printf("peak memory: cannot be measured here\n");
    } else {
        std::printf("peak memory of the compile: %lld bytes\n", peak);
        ok = Report("memory, compile peak / input size:",
                    static_cast<double>(peak) / static_cast<double>(g_inputBytes), kMemoryLimit) &&
             ok;
    }

    // One line of 50 MB: the line itself must be gathered whole, and still
    // the compile may not need much more than the input.
    const std::string big = g_dir + "/bigline.lst";
    const size_t bigBytes = WriteBigLineFile(big, size_t{50} << 20);
    const long long bigPeak = bigBytes > 0 ? PeakCompileMemory(big) : -1;
    if (bigPeak >= 0) {
        std::printf("peak memory of a 50 MB line: %lld bytes\n", bigPeak);
        ok = Report("memory, 50 MB line peak / input size:",
                    static_cast<double>(bigPeak) / static_cast<double>(bigBytes), kMemoryLimit) &&
             ok;
    }
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(g_dir, ignored);
    return ok ? 0 : 1;
}
