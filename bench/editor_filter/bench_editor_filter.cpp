// One keystroke in the entry list's filter bar over a full table of 120000 entries (12.9 MB of
// text), from the key press to the list painted with the rows the filter lets through, in the
// running main window. Each must take at most one frame at 60 Hz (16 ms). The filter's pass
// alone is timed too, with and without an original of as many entries in another code page.
// The keys:
//   FirstKey:  "" -> "e", a letter nearly every entry holds (the filter's rows made);
//   Narrowing: "gol" -> "gold", a text few entries hold;
//   Widening:  "gold" -> "gol";
//   Clearing:  "e" -> "", every row again.
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise, e.g.:
//   bench_editor_filter --benchmark_repetitions=21 (fifteen, interleaved, by default)

#include "bench/support/benchmark_table.h"
#include "bench/support/editor_drive.h"
#include "bench/support/event_wait.h"
#include "bench/support/median_reporter.h"
#include "bench/support/window_benchmarks.h"
#include "editor/entry_filter.h"
#include "editor/main_dialog.h"
#include "shell/qt/list_filter_bar.h"
#include "shell/qt/qt_dialog_window.h"
#include "shell/qt/qt_list_control.h"
#include "shell/qt/qt_windowing.h"
#include "shell/windowing.h"
#include "talktable/entry_table.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using parley::editor::MainDialog;
using parley::talktable::EntryTable;
using Clock = std::chrono::steady_clock;
using parley::bench::GiveUpMs;

constexpr std::uint32_t Entries = 120000;
constexpr double FrameMs = 16.0;

MainDialog* mainDialog = nullptr;
QLineEdit* filterBox = nullptr;
QAbstractItemView* listView = nullptr;

// Sets the bar's text without timing it, and lets the list paint.
void settle(const QString& text) {
    filterBox->setText(text);
    parley::bench::processUntil([] { return false; }, 20);
}

// Times one key from `before`, to the list's next paint.
void keystroke(benchmark::State& state, const QString& before, Qt::Key key, char typed,
               int rowsAfter) {
    for (auto _ : state) {
        state.PauseTiming();
        settle(before);
        parley::bench::PaintWatch watch(listView->viewport());
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        if (typed != 0)
            QTest::keyClick(filterBox, typed);
        else
            QTest::keyClick(filterBox, key);
        const bool painted =
            parley::bench::processUntil([&] { return watch.paints > 0; }, GiveUpMs);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        const int rows = listView->model()->rowCount();
        if (!painted || (rowsAfter >= 0 && rows != rowsAfter)) {
            state.SkipWithError("the list did not paint the filtered rows");
            break;
        }
        state.counters["rows"] = rows;
        state.SetIterationTime(ms / 1000.0);
    }
}

int rowsHolding(const std::string& needle) {
    const EntryTable& table = mainDialog->document().table();
    const parley::editor::CaseFolding& folding =
        parley::editor::CaseFolding::of(parley::talktable::CodePage::Windows1252);
    const parley::editor::TextMatcher matcher(needle, folding);
    int rows = 0;
    for (std::uint32_t i = 0; i < table.entryCount(); ++i)
        rows += matcher.foundIn(std::to_string(i)) || matcher.foundIn(table.miscNameText(i)) ||
                matcher.foundIn(table.entryText(i));
    return rows;
}

int eRows = -1;
int golRows = -1;
int goldRows = -1;

void FirstKey(benchmark::State& state) {
    keystroke(state, QString(), Qt::Key_unknown, 'e', eRows);
}
void Narrowing(benchmark::State& state) {
    keystroke(state, QStringLiteral("gol"), Qt::Key_unknown, 'd', goldRows);
}
void Widening(benchmark::State& state) {
    keystroke(state, QStringLiteral("gold"), Qt::Key_Backspace, 0, golRows);
}
void Clearing(benchmark::State& state) {
    keystroke(state, QStringLiteral("e"), Qt::Key_Backspace, 0, static_cast<int>(Entries));
}

// An original of as many entries beside the table, in another code page.
EntryTable* originalTable = nullptr;

// The filter's own pass over every entry for "gold", without the list: in one thread, as
// Find's search goes, and in parts at once, as the filter bar asks it; with an original, its
// texts are looked in too.
void filterPass(benchmark::State& state, bool inParts, bool withOriginal = false) {
    const EntryTable& table = mainDialog->document().table();
    parley::editor::FilterOriginal original;
    original.text = [](std::uint32_t i) { return originalTable->entryTextBytes(i); };
    original.page = parley::talktable::CodePage::Windows1251;
    std::vector<std::uint8_t> shown(table.entryCount());
    for (auto _ : state) {
        std::fill(shown.begin(), shown.end(), std::uint8_t{1});
        const Clock::time_point start = Clock::now();
        const parley::editor::EntryFilter filter("gold", parley::editor::FilterChoice::All,
                                                 parley::talktable::CodePage::Windows1252,
                                                 withOriginal ? &original : nullptr);
        int rows = 0;
        if (inParts) {
            filter.markHidden(table, shown);
            rows = static_cast<int>(std::count(shown.begin(), shown.end(), std::uint8_t{1}));
        } else {
            for (std::uint32_t i = 0; i < table.entryCount(); ++i)
                rows += filter.passes(table, i);
        }
        benchmark::DoNotOptimize(rows);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.counters["rows"] = rows;
        state.SetIterationTime(ms / 1000.0);
    }
}

void FilterPassOneThread(benchmark::State& state) {
    filterPass(state, false);
}
void FilterPassInParts(benchmark::State& state) {
    filterPass(state, true);
}
void FilterPassWithOriginal(benchmark::State& state) {
    filterPass(state, true, true);
}

void timed(benchmark::internal::Benchmark* b) {
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
}

BENCHMARK(FirstKey)->Apply(timed);
BENCHMARK(Narrowing)->Apply(timed);
BENCHMARK(Widening)->Apply(timed);
BENCHMARK(Clearing)->Apply(timed);
BENCHMARK(FilterPassOneThread)->Apply(timed);
BENCHMARK(FilterPassInParts)->Apply(timed);
BENCHMARK(FilterPassWithOriginal)->Apply(timed);

// False when a keystroke failed or took longer than a frame.
bool printFrames(const parley::bench::MedianReporter& reporter) {
    std::printf("\n%u entries; rows shown: \"e\" %d, \"gol\" %d, \"gold\" %d. Medians against "
                "one frame (%.0f ms):\n",
                Entries, eRows, golRows, goldRows, FrameMs);
    bool ok = true;
    for (const char* name : {"FirstKey", "Narrowing", "Widening", "Clearing"}) {
        if (!reporter.ran(name))
            continue;
        const std::optional<double> median = reporter.median(name);
        if (!median) {
            std::printf("  %-10s failed\n", name);
            ok = false;
            continue;
        }
        const bool within = *median <= FrameMs;
        std::printf("  %-10s %7.2f ms  %s\n", name, *median, within ? "within" : "OVER");
        ok &= within;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    const parley::bench::WindowBenchmarks start(argc, argv, 15);
    if (!start.ok())
        return 1;
    parley::bench::MedianReporter reporter;
    EntryTable entries;
    EntryTable originalEntries;
    originalTable = &originalEntries;
    parley::bench::runInMainWindow(entries, [&](MainDialog& main) {
        mainDialog = &main;
        parley::bench::fillBenchmarkTable(entries, Entries);
        parley::bench::fillBenchmarkTable(originalEntries, Entries, 2);
        // The mix's texts, each grown by most of itself again, as Find's benchmark has them.
        for (std::uint32_t i = 0; i < Entries; ++i) {
            const std::string text(entries.entryTextBytes(i));
            entries.setEntryText(i, text + text.substr(0, text.size() * 7 / 10));
        }
        main.entryList().rebuild();
        eRows = rowsHolding("e");
        golRows = rowsHolding("gol");
        goldRows = rowsHolding("gold");
        QWidget* window = parley::shell::qt::dialogWidget(main);
        listView = qobject_cast<QAbstractItemView*>(
            parley::bench::control(window, parley::editor::EntryListId));
        main.filterCommand();
        auto* list = dynamic_cast<parley::shell::qt::QtListControl*>(
            main.listControl(parley::editor::EntryListId));
        filterBox = &list->filterBar()->textBox();
        QCoreApplication::processEvents();
        parley::bench::runBenchmarks(reporter);
    });
    return printFrames(reporter) ? 0 : 1;
}
