// Open of a full 120000-entry talk table in the real main window, offscreen, until the normal
// title is back and the list has painted, repeated in one process, side by side with the core
// load of the same file and with the least any load must do: one read() of the file into a
// new buffer plus the header and record checks (that buffer the allocator's warm memory, and
// for comparison fresh pages from the system). Then scrolling the full list by keys (End,
// Home, Page Down), each key handled and the list repainted at once, with every other row a
// text of 20, of 300 (past the 260 bytes a cell shows) and of 65535 bytes (the records on one
// text, which the table holds once; every row on it would pass the 4 GiB that a table's texts
// may add up to). (First
// Opens in fresh processes and the editor's memory: bench_editor_fresh.)
//
//   bench_editor_open [Google Benchmark flags]

#include "bench/support/benchmark_table.h"
#include "bench/support/editor_drive.h"
#include "bench/support/median_reporter.h"
#include "bench/support/temp_folder.h"
#include "bench/support/window_benchmarks.h"
#include "editor/main_dialog.h"
#include "shell/qt/qt_windowing.h"
#include "talktable/entry_table.h"
#include "talktable/talk_table_file.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using parley::editor::MainDialog;
namespace bench = parley::bench;

constexpr std::uint32_t BenchmarkEntries = 120000;

std::string benchmarkFile;
// Every other of 120000 records on one text of 20, 300 or 65535 bytes.
std::string shortTextsFile;
std::string clippedTextsFile;
std::string longTextsFile;
MainDialog* runningDialog = nullptr;

void EditorOpen(benchmark::State& state) {
    for (auto _ : state) {
        const double ms = bench::timedOpen(*runningDialog, benchmarkFile);
        if (ms < 0) {
            state.SkipWithError("Open did not reach the normal title with a painted list");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}

// Like the editor's, this table lives across the repetitions, so both sides replace a table
// that holds the file already.
parley::talktable::EntryTable* coreTable = nullptr;

void CoreLoad(benchmark::State& state) {
    for (auto _ : state) {
        parley::talktable::TalkTableFile file;
        if (!file.openForReading(benchmarkFile).ok() || !file.readInto(*coreTable).ok()) {
            state.SkipWithError("the core load failed");
            break;
        }
        benchmark::DoNotOptimize(coreTable->entryCount());
    }
}

// fresh: the file read into new pages from the system instead of the allocator's warm memory.
void ReadAndCheck(benchmark::State& state, bool fresh) {
    for (auto _ : state) {
        if (!bench::readAndCheckFile(benchmarkFile, fresh)) {
            state.SkipWithError("the read and check failed");
            break;
        }
    }
}

// Milliseconds per key of End, Home and ten Page Downs on the list, each handled and painted
// before the next; negative on failure.
double timedScrollKeys(MainDialog& dialog) {
    QAbstractItemView* list = bench::listOf(bench::windowOf(dialog));
    list->setFocus();
    std::vector<Qt::Key> keys{Qt::Key_End, Qt::Key_Home};
    keys.insert(keys.end(), 10, Qt::Key_PageDown);
    QElapsedTimer clock;
    clock.start();
    for (const Qt::Key key : keys) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(list, &press);
        list->viewport()->repaint();
    }
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    if (list->currentIndex().row() <= 0)
        return -1.0;
    return ms / static_cast<double>(keys.size());
}

void ScrollKeys(benchmark::State& state, const std::string* file) {
    for (auto _ : state) {
        if (bench::timedOpen(*runningDialog, *file) < 0) {
            state.SkipWithError("Open failed");
            break;
        }
        const double ms = timedScrollKeys(*runningDialog);
        if (ms < 0) {
            state.SkipWithError("the keys did not move the current row");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}

// Runs `body` inside the main window's modal run, then ends the run.
int withMainWindow(MainDialog& dialog, const std::function<int()>& body) {
    int result = 1;
    QTimer::singleShot(0, [&] {
        if (!bench::waitUntil([&] {
                QWidget* window = bench::windowOf(dialog);
                return window != nullptr && QApplication::activeWindow() == window;
            })) {
            dialog.endDialog(0);
            return;
        }
        result = body();
        dialog.endDialog(0);
    });
    static_cast<void>(dialog.runModal());
    return result;
}

} // namespace

int main(int argc, char** argv) {
    // Eleven repetitions, interleaved, unless the command line says otherwise: Open swings more
    // from run to run than the load, and five gave medians that moved with it.
    const bench::WindowBenchmarks start(argc, argv, 11);
    if (!start.ok())
        return 1;

    const bench::TempFolder folder("bench-editor-open");
    if (!folder.ok()) {
        std::fprintf(stderr, "cannot make a folder for the benchmark files\n");
        return 1;
    }
    benchmarkFile = folder.file("benchmark.tlk");
    shortTextsFile = folder.file("short-texts.tlk");
    clippedTextsFile = folder.file("clipped-texts.tlk");
    longTextsFile = folder.file("long-texts.tlk");
    const std::uint64_t fileBytes = bench::writeBenchmarkFile(benchmarkFile, BenchmarkEntries);
    const char* unwritten = nullptr;
    if (fileBytes == 0)
        unwritten = benchmarkFile.c_str();
    else if (bench::writeOneTextFile(shortTextsFile, BenchmarkEntries, 20, 2) == 0)
        unwritten = shortTextsFile.c_str();
    else if (bench::writeOneTextFile(clippedTextsFile, BenchmarkEntries, 300, 2) == 0)
        unwritten = clippedTextsFile.c_str();
    else if (bench::writeOneTextFile(longTextsFile, BenchmarkEntries, 65535, 2) == 0)
        unwritten = longTextsFile.c_str();
    if (unwritten != nullptr) {
        std::fprintf(stderr, "cannot write %s\n", unwritten);
        return 1;
    }

    int status = 0;
    {
        parley::shell::qt::QtWindowing windowing;
        parley::shell::Windowing::install(&windowing);

        benchmark::RegisterBenchmark("CoreLoad", CoreLoad)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
        benchmark::RegisterBenchmark("ReadAndCheck", ReadAndCheck, false)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
        benchmark::RegisterBenchmark("ReadFreshAndCheck", ReadAndCheck, true)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
        benchmark::RegisterBenchmark("EditorOpen", EditorOpen)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(3);
        benchmark::RegisterBenchmark("ScrollKeys/short_texts", ScrollKeys, &shortTextsFile)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
        benchmark::RegisterBenchmark("ScrollKeys/clipped_texts", ScrollKeys, &clippedTextsFile)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
        benchmark::RegisterBenchmark("ScrollKeys/long_texts", ScrollKeys, &longTextsFile)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);

        bench::MedianReporter reporter;
        parley::talktable::EntryTable coreEntries;
        coreTable = &coreEntries;
        parley::talktable::EntryTable table;
        MainDialog dialog(table);
        runningDialog = &dialog;
        status = withMainWindow(dialog, [&] {
            benchmark::RunSpecifiedBenchmarks(&reporter);
            return 0;
        });
        runningDialog = nullptr;
        coreTable = nullptr;
        table.releaseAllTexts();
        coreEntries.releaseAllTexts();

        std::printf("\nfile: %u entries, %.1f MB; ratios of medians (same run):\n",
                    BenchmarkEntries, static_cast<double>(fileBytes) / 1e6);
        bool ok = true;
        ok &= bench::printRatio(reporter, "Open / core load", "EditorOpen", "CoreLoad", 3.0);
        ok &= bench::printRatio(reporter, "Open / read() and checks", "EditorOpen", "ReadAndCheck",
                                1.5);
        ok &= bench::printRatio(reporter, "core load / read() and checks", "CoreLoad",
                                "ReadAndCheck", 1.5);
        std::printf("for comparison, the read into fresh pages:\n");
        ok &= bench::printRatio(reporter, "Open / fresh read() and checks", "EditorOpen",
                                "ReadFreshAndCheck", 1.5);
        ok &= bench::printRatio(reporter, "core load / fresh read() and checks", "CoreLoad",
                                "ReadFreshAndCheck", 1.5);
        ok &= bench::printRatio(reporter, "scroll key, 65535-byte / 300-byte",
                                "ScrollKeys/long_texts", "ScrollKeys/clipped_texts", 1.0);
        ok &= bench::printRatio(reporter, "scroll key, 65535-byte / 20-byte",
                                "ScrollKeys/long_texts", "ScrollKeys/short_texts", 1.0);
        std::printf("  a scroll key with 65535-byte rows: %.2f ms (target: within a 16.7 ms "
                    "frame)\n",
                    reporter.median("ScrollKeys/long_texts").value_or(-1.0));
        if (!ok)
            status = 1;
    }
    return status;
}
