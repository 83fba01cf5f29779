// The message view on a long and a short message: SetText with its first
// paint, and repaints. A repaint should cost about the same for 20,000 lines
// as for 50, since it draws only the rows in sight; the run ends with the
// ratio of the two.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "platform/vkeys.h"
#include "plugins/letterpad/fido_view.h"

namespace {

using korvina::letterpad::CFidoView;

// Builds the same text for a given count on every run, so timings compare. The loop adds lines - 2
// body lines, 48 for 50, and none when lines is 2 or less.
std::string Message(int lines) {
    std::string text = "\x01MSGID: 2:5020/123.4 1a2b3c4d\n";
    for (int i = 0; i < lines - 2; ++i) {
        // The quote test comes first, so it wins where both match: i = 38 gives 38 % 7 = 3 and 38
        // % 11 = 5 and becomes a quote, while i = 5 becomes an empty line.
        if (i % 7 == 3) {
            text += " MB> a quoted line of the message this one answers, number " +
                    std::to_string(i) + "\n";
        } else if (i % 11 == 5) {
            text += "\n";
        } else {
            text +=
                "Plain text of a long message that wraps at the width of the window "
                "now and then, line " +
                std::to_string(i) + "\n";
        }
    }
    text += "--- Korvina 1.0\n * Origin: A point of no importance (2:5020/123.4)\n";
    return text;
}

std::unique_ptr<CFidoView> ShownView() {
    auto view = std::make_unique<CFidoView>();
    view->PrepareView();
    view->resize(800, 480);
    view->show();
    // Handles the events queued by show() here, so that they don't fall into a caller's timed
    // loop.
    QApplication::processEvents();
    return view;
}

void BM_SetTextFirstPaint(benchmark::State& state) {
    const std::string text = Message(int(state.range(0)));
    auto view = ShownView();
    for (auto _ : state)
        view->SetText(text);
    // Checked after the loop to stay out of the timing. An error here also keeps the run out of
    // RatioReporter's map.
    if (view->PaintedRows() == 0)
        state.SkipWithError("SetText did not paint");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_RepaintAfterPageDown(benchmark::State& state) {
    auto view = ShownView();
    view->SetText(Message(int(state.range(0))));
    // Scrolls once before timing, so the loop measures only painting away from the top.
    view->ScrollByKey(korvina::platform::VK_NEXT);
    for (auto _ : state)
        view->viewport()->repaint();
    if (view->PaintedRows() == 0)
        state.SkipWithError("repaint did not paint");
}

void BM_Repaint(benchmark::State& state) {
    auto view = ShownView();
    view->SetText(Message(int(state.range(0))));
    // repaint() paints at once, whereas update() would only queue a paint and the loop would time
    // next to nothing.
    for (auto _ : state)
        view->viewport()->repaint();
    if (view->PaintedRows() == 0)
        state.SkipWithError("repaint did not paint");
}

BENCHMARK(BM_SetTextFirstPaint)->Arg(20'000)->Unit(benchmark::kMillisecond);
// Arg is appended to the name, giving the "/20000" key that main looks up. Keep this unit equal to
// BM_Repaint's, since the adjusted times are in each run's own unit and main divides them
// directly.
BENCHMARK(BM_RepaintAfterPageDown)->Arg(20'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Repaint)->Arg(50)->Unit(benchmark::kMicrosecond);

// Remembers each run's time per iteration for the closing ratio.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Skips aggregates such as mean or median. With repetitions, the last one overwrites
            // the earlier times.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    // Must precede QApplication, which picks its platform plugin on construction. A value set by
    // the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto longRun = reporter.times.find("BM_RepaintAfterPageDown/20000");
    const auto shortRun = reporter.times.find("BM_Repaint/50");
    // A benchmark filter or a failed run can leave either entry out; the zero test guards the
    // division.
    if (longRun == reporter.times.end() || shortRun == reporter.times.end() ||
        shortRun->second <= 0) {
        std::printf("repaint ratio: not measured (both repaint benchmarks must run)\n");
        return 0;
    }
    // For example, 30 us against 20 us gives 1.50. The ratio is only printed and doesn't change
    // the exit code.
    const double ratio = longRun->second / shortRun->second;
    std::printf("repaint ratio, 20,000 lines after a page down / 50 lines: %.2f (at most 2)\n",
                ratio);
    return 0;
}
