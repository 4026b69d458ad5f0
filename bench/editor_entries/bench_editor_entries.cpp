// The New gap fill and the Delete of many entries in the running main window, against the
// list rebuild of the same count. Each must stay linear: the 120000 figure within 5x of the
// 30000 one, and within 2x of the rebuild of as many rows.
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise, e.g.:
//   bench_editor_entries --benchmark_repetitions=9 (five, interleaved, by default)

#include "bench/support/benchmark_table.h"
#include "bench/support/editor_drive.h"
#include "bench/support/event_wait.h"
#include "bench/support/median_reporter.h"
#include "editor/entry_edit_dialog.h"
#include "editor/entry_number_dialog.h"
#include "editor/main_dialog.h"
#include "shell/qt/qt_windowing.h"
#include "shell/windowing.h"
#include "talktable/entry_table.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using parley::editor::MainDialog;
using parley::talktable::EntryTable;
using Clock = std::chrono::steady_clock;

EntryTable* table = nullptr;
MainDialog* mainDialog = nullptr;

using parley::bench::Answerer;

// An empty table and an empty list.
void emptyTableAndList() {
    parley::bench::emptyTable(*table);
    mainDialog->rebuildEntryList();
}

void fillTable(std::uint32_t count) {
    parley::bench::emptyTable(*table);
    parley::bench::fillBenchmarkTable(*table, count);
    mainDialog->rebuildEntryList();
    QCoreApplication::processEvents();
}

bool listShown() {
    return mainDialog->controlVisible(parley::editor::EntryListId);
}

// Times `work` up to the moment `done` holds, handling the window's events meanwhile (at least
// once); negative when `done` never held.
double timeUntil(const std::function<void()>& work, const std::function<bool()>& done) {
    const Clock::time_point start = Clock::now();
    work();
    QCoreApplication::processEvents();
    if (!parley::bench::processUntil(done, parley::bench::GiveUpMs))
        return -1.0;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Records one iteration's time; a failed one is reported as an error and timed not at all.
void record(benchmark::State& state, double milliseconds, bool succeeded, const char* failure) {
    if (!succeeded || milliseconds < 0) {
        state.SkipWithError(milliseconds < 0 ? "the awaited state never came" : failure);
        return;
    }
    state.SetIterationTime(milliseconds / 1000.0);
}

// New with the last number of `count` entries on an empty table: the gap filled with blank
// entries and number-only rows, then the editor answered at once.
void NewGapFill(benchmark::State& state) {
    const auto count = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        emptyTableAndList();
        QCoreApplication::processEvents();
        const Answerer answerer(count - 1);
        const double ms = timeUntil([] { mainDialog->newCommand(); }, listShown);
        record(state, ms, table->entryCount() == count, "New did not fill the table");
    }
}

// Delete of all `count` entries, answered Yes, until the normal title is back.
void DeleteAll(benchmark::State& state) {
    const auto count = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        fillTable(count);
        const Answerer answerer(count);
        const std::string normal = mainDialog->normalTitle();
        const double ms = timeUntil([] { mainDialog->deleteCommand(); },
                                    [&] { return mainDialog->title() == normal; });
        record(state, ms, table->entryCount() == 0, "Delete did not empty the table");
    }
}

// The list rebuild of `count` entries, the reference for both.
void RebuildList(benchmark::State& state) {
    const auto count = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        fillTable(count);
        const double ms = timeUntil([] { mainDialog->rebuildEntryList(); }, listShown);
        record(state, ms, true, "");
    }
}

void counts(benchmark::internal::Benchmark* b) {
    b->Arg(30000)->Arg(60000)->Arg(120000);
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
}

BENCHMARK(RebuildList)->Apply(counts);
BENCHMARK(NewGapFill)->Apply(counts);
BENCHMARK(DeleteAll)->Apply(counts);

void printRatios(const parley::bench::MedianReporter& reporter) {
    const auto median = [&](const char* name, int count) {
        return reporter.median(std::string(name) + "/" + std::to_string(count)).value_or(0.0);
    };
    std::printf("\nMedians (ms) and ratios, measured in this run:\n");
    std::printf("%-14s %10s %10s %10s %14s %14s\n", "operation", "30000", "60000", "120000",
                "120000/30000", "vs rebuild");
    const double rebuild = median("RebuildList", 120000);
    for (const char* name : {"RebuildList", "NewGapFill", "DeleteAll"}) {
        const double small = median(name, 30000);
        const double large = median(name, 120000);
        std::printf("%-14s %10.1f %10.1f %10.1f %14.2f %14.2f\n", name, small, median(name, 60000),
                    large, small > 0 ? large / small : 0.0, rebuild > 0 ? large / rebuild : 0.0);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    parley::shell::qt::QtWindowing windowing;
    parley::shell::Windowing::install(&windowing);
    // Five repetitions, interleaved, unless the command line says otherwise.
    std::vector<char*> args =
        parley::bench::withDefaultFlags(argc, argv, parley::bench::interleavedRepetitions(5));
    int argCount = static_cast<int>(args.size());
    benchmark::Initialize(&argCount, args.data());
    parley::bench::MedianReporter reporter;

    EntryTable entries;
    MainDialog window(entries);
    table = &entries;
    mainDialog = &window;
    // The benchmarks need the running window: its list exists only while it runs.
    QTimer::singleShot(0, [&] {
        benchmark::RunSpecifiedBenchmarks(&reporter);
        window.endDialog(0);
    });
    window.runModal();
    benchmark::Shutdown();
    parley::shell::Windowing::install(nullptr);
    printRatios(reporter);
    return 0;
}
