// Find next (F3) over a full table whose only hit is the last entry, from the key press to
// the selection, in the running main window, against a plain memmem over every text (the
// search that matches case) and against memmem over texts folded beforehand (the search that
// ignores case). Each Find next must stay within 3x of its scan.
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise, e.g.:
//   bench_editor_find --benchmark_repetitions=21 (fifteen, interleaved, by default)

#include "bench/support/benchmark_table.h"
#include "bench/support/editor_drive.h"
#include "bench/support/event_wait.h"
#include "bench/support/median_reporter.h"
#include "bench/support/window_benchmarks.h"
#include "editor/find_dialog.h"
#include "editor/find_text.h"
#include "editor/main_dialog.h"
#include "shell/qt/qt_dialog_window.h"
#include "talktable/entry_table.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using parley::editor::MainDialog;
using parley::talktable::EntryTable;
using Clock = std::chrono::steady_clock;
using parley::bench::control;
using parley::bench::GiveUpMs;

constexpr std::uint32_t Entries = 120000;
constexpr std::uint32_t LastEntry = Entries - 1;
// '#' is in no text of the benchmark mix, so the last entry holds the only hit: as stored for
// the search that matches case, in the other case for the one that does not.
constexpr const char* StoredText = "at last: the GOLDEN#KEY";
constexpr const char* ExactNeedle = "GOLDEN#KEY";
constexpr const char* CaselessNeedle = "golden#key";

EntryTable* table = nullptr;
MainDialog* mainDialog = nullptr;
QWidget* window = nullptr;
QWidget* listView = nullptr;
std::vector<std::string> foldedTexts;
std::uint64_t textBytes = 0;

// Runs Find once with the needle and the choice, so that F3 repeats it.
void setSearch(bool matchCase) {
    QTimer answer;
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, [matchCase] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible() ||
            modal->objectName() != QStringLiteral("layout-%1").arg(parley::editor::FindLayout))
            return;
        qobject_cast<QLineEdit*>(control(modal, parley::editor::FindTextBoxId))
            ->setText(QString::fromLatin1(matchCase ? ExactNeedle : CaselessNeedle));
        qobject_cast<QCheckBox*>(control(modal, parley::editor::FindMatchCaseId))
            ->setChecked(matchCase);
        qobject_cast<QAbstractButton*>(control(modal, parley::editor::FindButtonId))->click();
    });
    answer.start();
    mainDialog->findCommand();
    answer.stop();
    // Offscreen, no window manager gives the main window the focus back: its keys need it.
    window->activateWindow();
    parley::bench::processUntil([] { return QApplication::activeWindow() == window; }, GiveUpMs);
}

// F3 from the first row until the last is selected.
void findNext(benchmark::State& state, bool matchCase) {
    setSearch(matchCase);
    for (auto _ : state) {
        mainDialog->listControl(parley::editor::EntryListId)->selectRow(0);
        QCoreApplication::processEvents();
        const Clock::time_point start = Clock::now();
        QTest::keyClick(listView, Qt::Key_F3);
        const bool found = parley::bench::processUntil(
            [] { return mainDialog->entryList().selectedRow() == LastEntry; }, GiveUpMs);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!found) {
            state.SkipWithError("Find next did not select the last entry");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}

void FindNextMatchCase(benchmark::State& state) {
    findNext(state, true);
}

void FindNextIgnoreCase(benchmark::State& state) {
    findNext(state, false);
}

// memmem over every text up to the first that holds the needle.
template <class TextAt> std::uint32_t scan(TextAt textAt, std::string_view needle) {
    for (std::uint32_t i = 0; i < Entries; ++i) {
        const std::string_view text = textAt(i);
        if (memmem(text.data(), text.size(), needle.data(), needle.size()) != nullptr)
            return i;
    }
    return Entries;
}

// Times one scan per iteration, which must stop at the last entry.
template <class TextAt>
void timeScan(benchmark::State& state, TextAt textAt, const std::string& needle) {
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const std::uint32_t hit = scan(textAt, needle);
        benchmark::DoNotOptimize(hit);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (hit != LastEntry) {
            state.SkipWithError("the scan did not stop at the last entry");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}

void MemmemScan(benchmark::State& state) {
    timeScan(
        state, [](std::uint32_t i) { return table->entryTextBytes(i); }, ExactNeedle);
}

void FoldedMemmemScan(benchmark::State& state) {
    timeScan(
        state, [](std::uint32_t i) { return std::string_view(foldedTexts[i]); },
        parley::editor::CaseFolding::of(parley::talktable::CodePage::Windows1252)
            .fold(CaselessNeedle));
}

BENCHMARK(MemmemScan)->Apply(parley::bench::timedOnce);
BENCHMARK(FindNextMatchCase)->Apply(parley::bench::timedOnce);
BENCHMARK(FoldedMemmemScan)->Apply(parley::bench::timedOnce);
BENCHMARK(FindNextIgnoreCase)->Apply(parley::bench::timedOnce);

// False when a side failed.
bool printRatios(const parley::bench::MedianReporter& reporter) {
    std::printf("\n%u entries, %.1f MB of text. Ratios of medians, measured in this run:\n",
                Entries, static_cast<double>(textBytes) / 1e6);
    return parley::bench::printRatios(
        reporter,
        {{"FindNextMatchCase / MemmemScan", "FindNextMatchCase", "MemmemScan", 3.0},
         {"FindNextIgnoreCase / FoldedMemmemScan", "FindNextIgnoreCase", "FoldedMemmemScan", 3.0}});
}

} // namespace

int main(int argc, char** argv) {
    const parley::bench::WindowBenchmarks start(argc, argv, 15);
    if (!start.ok())
        return 1;
    parley::bench::MedianReporter reporter;
    EntryTable entries;
    table = &entries;
    parley::bench::runInMainWindow(entries, [&](MainDialog& main) {
        mainDialog = &main;
        parley::bench::fillBenchmarkTable(entries, Entries);
        // The mix's texts, each grown by most of itself again: 12.9 MB of text in all.
        for (std::uint32_t i = 0; i < Entries; ++i) {
            const std::string text(entries.entryTextBytes(i));
            entries.setEntryText(i, text + text.substr(0, text.size() * 7 / 10));
        }
        entries.setEntryText(LastEntry, StoredText);
        const parley::editor::CaseFolding& folding =
            parley::editor::CaseFolding::of(parley::talktable::CodePage::Windows1252);
        for (std::uint32_t i = 0; i < Entries; ++i) {
            foldedTexts.push_back(folding.fold(entries.entryTextBytes(i)));
            textBytes += entries.entryTextBytes(i).size();
        }
        main.entryList().rebuild();
        window = parley::shell::qt::dialogWidget(main);
        listView = control(window, parley::editor::EntryListId);
        listView->setFocus();
        QCoreApplication::processEvents();
        parley::bench::runBenchmarks(reporter);
    });
    return printRatios(reporter) ? 0 : 1;
}
