// The New gap fill and the Delete of many entries in the running main window, against the
// list rebuild of the same count. Each must stay linear: the 120000 figure within 5x of the
// 30000 one, and within 2x of the rebuild of as many rows.
//
// Undo of the Delete of all entries and its redo, against that Delete without its 10 ms title
// timer: each within 2x of it, and linear; and the table's side of both alone, without rows. Then
// the resident memory (VmRSS, the list painted) after the Delete of 120000 entries, its step in
// the history, against that before it: at most 1.1x; also both above the empty editor.
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise, e.g.:
//   bench_editor_entries --benchmark_repetitions=9 (five, interleaved, by default)

#include "bench/support/benchmark_table.h"
#include "bench/support/editor_drive.h"
#include "bench/support/event_wait.h"
#include "bench/support/median_reporter.h"
#include "bench/support/window_benchmarks.h"
#include "editor/entry_edit_dialog.h"
#include "editor/entry_number_dialog.h"
#include "editor/main_dialog.h"
#include "editor/table_change.h"
#include "talktable/entry_table.h"
#include "tests/editor/no_rows.h"

#include <QApplication>
#include <QWidget>

#include <malloc.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using parley::editor::MainDialog;
using parley::talktable::EntryTable;
using Clock = std::chrono::steady_clock;

EntryTable* table = nullptr;
MainDialog* mainDialog = nullptr;

using parley::bench::Answerer;

// An empty table and an empty list. The table is replaced, as Open does, so the history goes.
void emptyTableAndList() {
    parley::bench::emptyTable(*table);
    mainDialog->forgetHistory();
    mainDialog->entryList().rebuild();
}

void fillTable(std::uint32_t count) {
    parley::bench::emptyTable(*table);
    mainDialog->forgetHistory();
    parley::bench::fillBenchmarkTable(*table, count);
    mainDialog->entryList().rebuild();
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

// The Delete of all `count` entries, answered Yes, until the command has returned and the
// window has handled its events once: the Delete without its 10 ms title timer.
void DeleteCommand(benchmark::State& state) {
    const auto count = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        fillTable(count);
        const Answerer answerer(count);
        const double ms = timeUntil([] { mainDialog->deleteCommand(); }, listShown);
        record(state, ms, table->entryCount() == 0, "Delete did not empty the table");
    }
}

// Delete of all `count` entries the table holds, answered Yes, untimed, until the title is
// back; the Delete is the history's last step.
void deleteAnswered(std::uint32_t count) {
    const Answerer answerer(count);
    const std::string normal = mainDialog->normalTitle();
    mainDialog->deleteCommand();
    static_cast<void>(parley::bench::processUntil([&] { return mainDialog->title() == normal; },
                                                  parley::bench::GiveUpMs));
}

// The table after that Delete of `count` entries.
void deleteAllOf(std::uint32_t count) {
    fillTable(count);
    deleteAnswered(count);
}

// Undo of that Delete: every entry and row back, the first row selected and shown.
void UndoDelete(benchmark::State& state) {
    const auto count = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        deleteAllOf(count);
        const double ms = timeUntil([] { mainDialog->undoCommand(); }, listShown);
        record(state, ms, table->entryCount() == count, "Undo did not bring the entries back");
    }
}

// Redo of that Delete after its undo.
void RedoDelete(benchmark::State& state) {
    const auto count = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        deleteAllOf(count);
        mainDialog->undoCommand();
        QCoreApplication::processEvents();
        const double ms = timeUntil([] { mainDialog->redoCommand(); }, listShown);
        record(state, ms, table->entryCount() == 0, "Redo did not empty the table");
    }
}

// The same without a window: the table's side of the Delete and of its undo, no list rows.
using parley::editor::NoRows;

void TableDelete(benchmark::State& state) {
    const auto count = static_cast<std::uint32_t>(state.range(0));
    NoRows rows;
    for (auto _ : state) {
        fillTable(count);
        const Clock::time_point start = Clock::now();
        auto step = parley::editor::removeLastEntries(*table, rows, count);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        record(state, ms, table->entryCount() == 0, "the entries did not leave the table");
    }
}

void TableUndoDelete(benchmark::State& state) {
    const auto count = static_cast<std::uint32_t>(state.range(0));
    NoRows rows;
    for (auto _ : state) {
        fillTable(count);
        auto step = parley::editor::removeLastEntries(*table, rows, count);
        const Clock::time_point start = Clock::now();
        step->undo(*table, rows);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        record(state, ms, table->entryCount() == count, "the entries did not come back");
    }
}

// The list rebuild of `count` entries, the reference for both.
void RebuildList(benchmark::State& state) {
    const auto count = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        fillTable(count);
        const double ms = timeUntil([] { mainDialog->entryList().rebuild(); }, listShown);
        record(state, ms, true, "");
    }
}

void counts(benchmark::internal::Benchmark* b) {
    b->Arg(30000)->Arg(60000)->Arg(120000);
    parley::bench::timedOnce(b);
}

BENCHMARK(RebuildList)->Apply(counts);
BENCHMARK(NewGapFill)->Apply(counts);
BENCHMARK(DeleteAll)->Apply(counts);
BENCHMARK(DeleteCommand)->Apply(counts);
BENCHMARK(UndoDelete)->Apply(counts);
BENCHMARK(RedoDelete)->Apply(counts);
BENCHMARK(TableDelete)->Apply(counts);
BENCHMARK(TableUndoDelete)->Apply(counts);

// Bytes the heap has handed out and not had back.
std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Bytes of the process in memory (VmRSS): the heap and the pages the table, its loaded block
// and the history's steps take from the system alike; 0 when it cannot be read.
std::size_t residentBytes() {
    const long kilobytes = parley::bench::statusKiB("VmRSS:");
    return kilobytes < 0 ? 0 : static_cast<std::size_t>(kilobytes) * 1024;
}

struct Memory {
    std::size_t resident = 0;
    std::size_t heap = 0;
};

// Once the window has handled its events (the list painted) and the allocator has given back
// what it keeps spare.
Memory memoryNow() {
    QCoreApplication::processEvents();
    malloc_trim(0);
    return {residentBytes(), heapInUse()};
}

struct MemoryFigures {
    Memory empty;  // an empty table and list, an empty history
    Memory before; // a full table, its list, an empty history
    Memory after;  // the table emptied by Delete, the step holding its entries
};

// The memory before and after the Delete of `count` entries, with the list's rows as shown.
MemoryFigures memoryAroundDelete(std::uint32_t count) {
    MemoryFigures figures;
    emptyTableAndList();
    figures.empty = memoryNow();
    fillTable(count);
    figures.before = memoryNow();
    deleteAnswered(count);
    figures.after = memoryNow();
    return figures;
}

// The medians at each count, then the ratios: each 120000 figure against its 30000 one and
// against its reference at 120000. False when a side failed.
bool printRatios(const parley::bench::MedianReporter& reporter) {
    const auto name = [](const std::string& operation, int count) {
        return operation + "/" + std::to_string(count);
    };
    struct Line {
        const char* operation;
        double linearTarget; // 120000 against 30000; 0: none
        const char* reference;
        double target; // against the reference; 0: none
    };
    const std::vector<Line> lines = {
        {"RebuildList", 0, nullptr, 0},
        {"NewGapFill", 5.0, "RebuildList", 2.0},
        {"DeleteAll", 5.0, "RebuildList", 2.0},
        {"DeleteCommand", 5.0, nullptr, 0},
        {"UndoDelete", 5.0, "DeleteCommand", 2.0},
        {"RedoDelete", 5.0, "DeleteCommand", 2.0},
        {"TableDelete", 0, "DeleteCommand", 0},
        {"TableUndoDelete", 0, "DeleteCommand", 0},
    };
    std::printf("\nMedians (ms), measured in this run:\n");
    std::printf("%-16s %10s %10s %10s\n", "operation", "30000", "60000", "120000");
    for (const Line& line : lines) {
        std::printf("%-16s", line.operation);
        for (const int count : {30000, 60000, 120000}) {
            const std::string run = name(line.operation, count);
            if (const std::optional<double> median = reporter.median(run))
                std::printf(" %10.1f", *median);
            else
                std::printf(" %10s", reporter.ran(run) ? "failed" : "-");
        }
        std::printf("\n");
    }
    std::printf("ratios of medians (same run):\n");
    bool ok = true;
    for (const Line& line : lines) {
        const std::string operation = line.operation;
        ok &= parley::bench::printRatio(reporter, (operation + " 120000 / 30000").c_str(),
                                        name(operation, 120000), name(operation, 30000),
                                        line.linearTarget);
        if (line.reference != nullptr)
            ok &= parley::bench::printRatio(
                reporter, (operation + " / " + line.reference + ", 120000").c_str(),
                name(operation, 120000), name(line.reference, 120000), line.target);
    }
    return ok;
}

void printMemory(const MemoryFigures& figures) {
    const auto mb = [](std::size_t bytes) { return static_cast<double>(bytes) / 1e6; };
    const auto ratio = [](double after, double before) {
        return before > 0 ? after / before : 0.0;
    };
    const auto above = [&](std::size_t bytes) {
        return static_cast<double>(bytes) - static_cast<double>(figures.empty.resident);
    };
    std::printf("\nresident memory around Delete 120000: before %.1f MB, after (with its step) "
                "%.1f MB; ratio %.2f\n",
                mb(figures.before.resident), mb(figures.after.resident),
                ratio(static_cast<double>(figures.after.resident),
                      static_cast<double>(figures.before.resident)));
    std::printf("  above the empty editor (%.1f MB): before %.1f MB, after %.1f MB; ratio %.2f\n",
                mb(figures.empty.resident), above(figures.before.resident) / 1e6,
                above(figures.after.resident) / 1e6,
                ratio(above(figures.after.resident), above(figures.before.resident)));
    std::printf("  heap alone (mallinfo2; the table's and the step's pages lie outside it): "
                "before %.1f MB, after %.1f MB\n",
                mb(figures.before.heap), mb(figures.after.heap));
}

} // namespace

int main(int argc, char** argv) {
    // Five repetitions, interleaved, unless the command line says otherwise.
    const parley::bench::WindowBenchmarks start(argc, argv, 5);
    if (!start.ok())
        return 1;
    parley::bench::MedianReporter reporter;
    EntryTable entries;
    table = &entries;
    MemoryFigures memory;
    parley::bench::runInMainWindow(entries, [&](MainDialog& window) {
        mainDialog = &window;
        parley::bench::runBenchmarks(reporter);
        memory = memoryAroundDelete(120000);
    });
    const bool ok = printRatios(reporter);
    printMemory(memory);
    return ok ? 0 : 1;
}
