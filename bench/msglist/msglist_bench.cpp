// The message list and the search, measured in the real reader (the main
// window with the build's plug-ins, under Qt's offscreen platform) on a
// generated tree:
//  - the first screen of the list of a 70,000-message JAM area: from the key
//    L to the list painted (aim: within 100 ms), and a Page Down in it;
//  - a search of every message of the tree (the big area and 300 areas of
//    300 messages each) for a word no message holds, so that every text is
//    read and decoded, against reading the bytes of every base once;
//  - the idle tick while the big area's list is open: with nothing new, and
//    after 100 messages were added to the base (the base's own re-reading
//    measured apart, with the list closed), as a list and as threads.
// The tree lives in a temporary directory while it runs:
//     cmake --build build --target msglist_bench && build/bench/msglist/msglist_bench
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "host/core/plugin_host.h"
#include "host/core/settings.h"
#include "host/gui/host_globals.h"
#include "host/gui/main_frame.h"
#include "platform/dospath.h"
#include "platform/files.h"
#include "platform/qt/dialogs.h"
#include "reader_plugins.h"
#include "tests/support/fastecho_writer.h"
#include "tests/support/jam_writer.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBigArea = 70000;
constexpr int kAreas = 300;
constexpr int kPerArea = 300;

std::string g_dir;

std::string Body(int n) {
    std::string text;
    for (int line = 0; line < 8; ++line)
        text += "Line " + std::to_string(line) + " of message " + std::to_string(n) +
                ", about the weather and the nodelist of the week.\r";
    return text + "--- Bench 1.0\r * Origin: Bench (2:5020/1)\r";
}

void WriteArea(const std::string& path, int messages, int first) {
    korvina::fixtures::JamBaseLayout layout;
    layout.messages.reserve(messages);
    for (int i = 0; i < messages; ++i) {
        const std::string n = std::to_string(first + i);
        layout.messages.push_back(korvina::fixtures::JamEchoMessage(
            "Sender " + n, "All", (i % 5 ? "Re: Subject " : "Subject ") + std::to_string(i / 5),
            Body(first + i), "2:5020/1 " + n, {"CHRS: CP866 2"}));
    }
    if (!korvina::fixtures::WriteJamBase(path, layout))
        std::abort();
}

void MakeTree() {
    g_dir = korvina::fixtures::MakeScratchDirectory("msglist-bench-");
    if (g_dir.empty())
        std::abort();
    const fs::path d = fs::path(g_dir) / "d";
    fs::create_directories(d / "fido" / "fe");
    fs::create_directories(d / "fido" / "echo");
    korvina::fixtures::FastEchoLayout config;
    config.areas.push_back({"BIG.AREA", "d:\\fido\\echo\\big", "70,000 messages"});
    WriteArea((d / "fido/echo/big").string(), kBigArea, 1);
    for (int a = 0; a < kAreas; ++a) {
        const std::string tag = "AREA." + std::to_string(a);
        config.areas.push_back({tag, "d:\\fido\\echo\\a" + std::to_string(a), tag});
        WriteArea((d / ("fido/echo/a" + std::to_string(a))).string(), kPerArea, a * kPerArea);
    }
    if (!korvina::fixtures::WriteFastEchoConfig((d / "fido/fe/fastecho.cfg").string(), config))
        std::abort();
    fs::create_directories(fs::path(g_dir) / "f");
    setenv("KORVINA_DRIVE_D", d.c_str(), 1);
    setenv("KORVINA_DRIVE_F", (fs::path(g_dir) / "f").c_str(), 1);
    fs::create_directory_symlink(PLUGIN_DIR, fs::path(g_dir) / "plugins");
    std::ofstream list(fs::path(g_dir) / "plugins.cfg");
    for (const char* name : kReaderPlugins)
        list << name << ".dll\n";
    list.close();
    std::ofstream(fs::path(g_dir) / "korvina.cfg") << "[korvina]\nname=Bench User\n";
    korvina::platform::SetCurrentDirectory(g_dir);
    const std::string cfg = "/cfg:" + g_dir + "/korvina.cfg";
    const char* argv[] = {"korvina", cfg.c_str()};
    korvina::InitSettingsPath(2, argv);
}

std::unique_ptr<korvina::gui::CMainFrame> g_frame;

QTreeView* ListView() {
    return g_frame->findChild<QTreeView*>(QStringLiteral("messageListView"));
}

void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

// Enters BIG.AREA at its middle and leaves the list closed.
void EnterBigArea() {
    korvina::PluginHost* host = korvina::gui::Globals().host;
    if (!host->CurrentEchoName() || std::string(host->CurrentEchoName()) != "BIG.AREA")
        host->SelectEcho("BIG.AREA");
    host->Move(kBigArea / 2, 0);
    if (ListView() && ListView()->isVisible())
        Key(Qt::Key_L);
}

double FirstScreenMs() {
    EnterBigArea();
    QElapsedTimer clock;
    clock.start();
    Key(Qt::Key_L);
    ListView()->viewport()->repaint();
    return clock.nsecsElapsed() / 1e6;
}

void BM_ListFirstScreen(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        EnterBigArea();
        state.ResumeTiming();
        Key(Qt::Key_L);
        ListView()->viewport()->repaint();
    }
}
BENCHMARK(BM_ListFirstScreen)->Unit(benchmark::kMillisecond);

void BM_ListPageDown(benchmark::State& state) {
    EnterBigArea();
    Key(Qt::Key_L);
    for (auto _ : state) {
        Key(Qt::Key_PageDown);
        ListView()->viewport()->repaint();
    }
}
BENCHMARK(BM_ListPageDown)->Unit(benchmark::kMillisecond);

// Seconds to search every area for a word that is nowhere.
double SearchEveryAreaSeconds() {
    korvina::gui::Globals().host->SelectEcho(nullptr);
    korvina::platform::SetModalHandler([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("searchText"))->setText("nowhere-to-be-found");
        dialog.findChild<QRadioButton*>(QStringLiteral("searchEveryArea"))->setChecked(true);
        dialog.accept();
        return int(QDialog::Accepted);
    });
    auto* title = g_frame->findChild<QLabel*>(QStringLiteral("messageListTitle"));
    QElapsedTimer clock;
    clock.start();
    Key(Qt::Key_F, Qt::ControlModifier);
    while (!title->text().contains(QStringLiteral("found for")))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("search: %s\n", title->text().toUtf8().constData());
    return seconds;
}

double ReadAllBasesSeconds(uint64_t& bytes) {
    const auto start = std::chrono::steady_clock::now();
    bytes = 0;
    for (int a = -1; a < kAreas; ++a) {
        const std::string base =
            g_dir + "/d/fido/echo/" + (a < 0 ? std::string("big") : "a" + std::to_string(a));
        for (const char* ext : {".jhr", ".jdt", ".jdx"}) {
            auto file = korvina::platform::ReadWholeFile(base + ext);
            bytes += file ? file->size() : 0;
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int g_bigCount = kBigArea;

// Milliseconds of one idle tick of the reader; with `paint`, the list
// painted after it, as after a tick that changed it.
double TickMs(bool paint = true) {
    QElapsedTimer clock;
    clock.start();
    korvina::gui::Globals().host->Idle(static_cast<int>(std::time(nullptr)));
    if (paint && ListView()->isVisible())
        ListView()->viewport()->repaint();
    return clock.nsecsElapsed() / 1e6;
}

// The big area as a tosser leaves it after `n` more messages.
void GrowBigArea(int n) {
    g_bigCount += n;
    WriteArea(g_dir + "/d/fido/echo/big", g_bigCount, 1);
}

void PrintFollowing() {
    EnterBigArea();
    Key(Qt::Key_L);
    TickMs();
    double quiet = 1e30;
    for (int i = 0; i < 20; ++i)
        quiet = std::min(quiet, TickMs(false));
    Key(Qt::Key_L);  // closed: the tick re-reads the base and nothing else
    GrowBigArea(100);
    const double baseOnly = TickMs();
    Key(Qt::Key_L);
    GrowBigArea(100);
    const double list = TickMs();
    const int rows = ListView()->model()->rowCount();
    Key(Qt::Key_T);
    GrowBigArea(100);
    const double threads = TickMs();
    Key(Qt::Key_L);
    std::printf(
        "idle tick, list of %d open, nothing new: %.3f ms; 100 messages tossed: base re-read "
        "alone %.1f ms, with the list %.1f ms (%d rows), with the threads %.1f ms\n",
        kBigArea, quiet, baseOnly, list, rows, threads);
}

void PrintRatios() {
    FirstScreenMs();  // the base opened and cached once, as after entering it
    double best = 1e30;
    for (int i = 0; i < 5; ++i)
        best = std::min(best, FirstScreenMs());
    std::printf("list of %d messages: first screen in %.1f ms (aim: <= 100)\n", kBigArea, best);
    // The threads need every message's reply facts: built once per area.
    QElapsedTimer clock;
    clock.start();
    Key(Qt::Key_T);
    ListView()->viewport()->repaint();
    std::printf("threads of %d messages: first screen in %.1f ms\n", kBigArea,
                clock.nsecsElapsed() / 1e6);
    Key(Qt::Key_L);
    PrintFollowing();

    uint64_t bytes = 0;
    const double read = ReadAllBasesSeconds(bytes);
    const double search = SearchEveryAreaSeconds();
    std::printf(
        "search of %d areas, %d messages, %.1f MiB of bases: %.2f s; reading those "
        "bytes once: %.3f s; ratio %.1f\n",
        kAreas + 1, kAreas * kPerArea + kBigArea, bytes / 1048576.0, search, read, search / read);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    MakeTree();
    g_frame = std::make_unique<korvina::gui::CMainFrame>();
    if (!g_frame->Create())
        return 1;
    g_frame->resize(1000, 700);
    g_frame->show();
    g_frame->activateWindow();
    // Offscreen, a window may never be told it is active; the figures do
    // not depend on it.
    static_cast<void>(QTest::qWaitForWindowActive(g_frame.get()));
    PrintRatios();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_frame.reset();
    std::error_code ignored;
    fs::remove_all(g_dir, ignored);
    return 0;
}
