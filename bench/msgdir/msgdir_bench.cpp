// A netmail directory of 10,000 stored messages: counting it, and moving
// through it from the first message to the last reading every one with its
// text, as the message panel does. Each benchmark reports its time per
// message ("per_message", in seconds).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "plugins/postbox/netmail_area.h"
#include "tests/support/msg_writer.h"

namespace {

constexpr int kMessages = 10000;

// Written once per run into a temporary directory, removed at exit. The
// name is a plain buffer so that it outlives the exit handler.
char g_directory[4096];

const std::string& Directory() {
    static const std::string dir = [] {
        const std::string made = korvina::fixtures::MakeTempMsgDirectory("msgdir_bench.");
        if (made.empty() || made.size() >= sizeof g_directory)
            std::abort();
        std::memcpy(g_directory, made.c_str(), made.size() + 1);
        std::atexit([] { std::filesystem::remove_all(g_directory); });
        std::vector<korvina::fixtures::StoredMessage> messages(kMessages);
        for (int i = 0; i < kMessages; ++i) {
            auto& m = messages[i];
            m.from = "Sender number " + std::to_string(i + 1);
            m.subject = "Subject of message " + std::to_string(i + 1);
            m.msgid = "2:5020/1 " + std::to_string(0x10000000 + i);
            m.body.clear();
            for (int line = 0; line < 30; ++line) {
                m.body += "A line of netmail text, about as long as a real one is.\r";
            }
        }
        if (!korvina::fixtures::WriteMsgArea(g_directory, messages, 1))
            std::abort();
        return std::string(g_directory);
    }();
    return dir;
}

korvina::postbox::NetmailArea Opened() {
    korvina::postbox::NetmailArea area;
    EchoInfo echo{};
    std::strncpy(echo.path, Directory().c_str(), sizeof echo.path - 1);
    if (!area.Select(echo))
        std::abort();
    return area;
}

void PerMessage(benchmark::State& state) {
    state.SetItemsProcessed(int64_t(state.iterations()) * kMessages);
    state.counters["per_message"] =
        benchmark::Counter(double(kMessages), benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
}

void BM_Count(benchmark::State& state) {
    auto area = Opened();
    for (auto _ : state) {
        const int total = area.Total();
        if (total != kMessages)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(total);
    }
    PerMessage(state);
}

void BM_MoveThroughAll(benchmark::State& state) {
    auto area = Opened();
    for (auto _ : state) {
        int moved = area.Move(1, 0) == 1 ? 1 : 0;
        size_t bytes = std::strlen(area.Get(0)->text);
        while (area.Move(0, 1) > 0) {
            ++moved;
            bytes += std::strlen(area.Get(0)->text);
        }
        if (moved != kMessages)
            state.SkipWithError("did not reach every message");
        benchmark::DoNotOptimize(bytes);
    }
    PerMessage(state);
}

}  // namespace

BENCHMARK(BM_Count)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveThroughAll)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
