// Replace all over a full table in which every entry holds a match, in the running main
// window, from the click on "Replace all" to its message shown with the list painted, against
// a Find over every entry (F3 whose only hit is the last entry) followed by the update of every
// row, to the list painted. Replace all must stay within 3x of that. The same with a regular
// expression, for comparison.
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise, e.g.:
//   bench_editor_replace --benchmark_repetitions=21 (fifteen, interleaved, by default)

#include "bench/support/benchmark_table.h"
#include "bench/support/editor_drive.h"
#include "bench/support/event_wait.h"
#include "bench/support/median_reporter.h"
#include "bench/support/window_benchmarks.h"
#include "editor/find_dialog.h"
#include "editor/main_dialog.h"
#include "editor/replace_dialog.h"
#include "shell/qt/qt_dialog_window.h"
#include "talktable/entry_table.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

using parley::editor::MainDialog;
using parley::talktable::EntryTable;
using Clock = std::chrono::steady_clock;
using parley::bench::control;
using parley::bench::GiveUpMs;

constexpr std::uint32_t Entries = 120000;
constexpr std::uint32_t LastEntry = Entries - 1;
// Every text ends in the key Replace all changes; only the last holds the needle of Find.
constexpr const char* Key = " #key";
constexpr const char* LastText = "at last: the GOLDEN#KEY";
constexpr const char* FindNeedle = "golden#key";

MainDialog* mainDialog = nullptr;
QWidget* window = nullptr;
QAbstractItemView* listView = nullptr;
std::uint64_t textBytes = 0;

void giveFocusBack() {
    // Offscreen, no window manager gives the main window the focus back: its keys need it.
    window->activateWindow();
    parley::bench::processUntil([] { return QApplication::activeWindow() == window; }, GiveUpMs);
}

void click(QWidget* dialog, int id) {
    qobject_cast<QAbstractButton*>(control(dialog, id))->click();
}

bool isLayout(QWidget* widget, int layoutId) {
    return widget != nullptr && widget->isVisible() &&
           widget->objectName() == QStringLiteral("layout-%1").arg(layoutId);
}

// Runs Find once with the needle, ignoring case, so that F3 repeats it.
void setSearch() {
    QTimer answer;
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, [] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!isLayout(modal, parley::editor::FindLayout))
            return;
        qobject_cast<QLineEdit*>(control(modal, parley::editor::FindTextBoxId))
            ->setText(QString::fromLatin1(FindNeedle));
        click(modal, parley::editor::FindButtonId);
    });
    answer.start();
    mainDialog->findCommand();
    answer.stop();
    giveFocusBack();
}

// F3 from the first row until the last is selected, then every row shown anew (hidden
// meanwhile, as Replace all does), until the list has painted.
void FindAllAndUpdateRows(benchmark::State& state) {
    setSearch();
    for (auto _ : state) {
        mainDialog->listControl(parley::editor::EntryListId)->selectRow(0);
        QCoreApplication::processEvents();
        parley::bench::PaintWatch paints(listView->viewport());
        const Clock::time_point start = Clock::now();
        QTest::keyClick(listView, Qt::Key_F3);
        const bool found = parley::bench::processUntil(
            [] { return mainDialog->entryList().selectedRow() == LastEntry; }, GiveUpMs);
        parley::editor::EntryList& rows = mainDialog->entryList();
        rows.hideEntryList();
        for (std::uint32_t i = 0; i < Entries; ++i)
            rows.updateEntryRow(i);
        rows.showEntryList();
        const int before = paints.paints;
        const bool painted =
            parley::bench::processUntil([&] { return paints.paints > before; }, GiveUpMs);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!found || !painted) {
            state.SkipWithError("Find did not select the last entry, or the list did not paint");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}

// One Replace all through the prompt: the milliseconds from the click to its message shown
// with the list painted, or a negative value when it did not change every entry.
double timedReplaceAll(const QString& find, const QString& with, bool regex) {
    parley::bench::PaintWatch paints(listView->viewport());
    Clock::time_point start;
    double ms = -1.0;
    bool clicked = false;
    bool answered = false;
    // Two timers: a timer's handler is not run again while it runs, and the click on Replace
    // all returns only once its message is answered.
    QTimer prompt;
    prompt.setInterval(0);
    QObject::connect(&prompt, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!isLayout(modal, parley::editor::ReplaceLayout))
            return;
        if (answered) {
            click(modal, parley::editor::ReplaceCloseId);
            return;
        }
        if (clicked)
            return;
        qobject_cast<QLineEdit*>(control(modal, parley::editor::ReplaceFindBoxId))->setText(find);
        qobject_cast<QLineEdit*>(control(modal, parley::editor::ReplaceWithBoxId))->setText(with);
        qobject_cast<QCheckBox*>(control(modal, parley::editor::ReplaceRegexId))->setChecked(regex);
        clicked = true;
        start = Clock::now();
        click(modal, parley::editor::ReplaceAllButtonId);
    });
    QTimer message;
    message.setInterval(0);
    QObject::connect(&message, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible() || answered)
            return;
        // The list shows again within the command: its paint comes with the message's.
        if (!parley::bench::processUntil([&] { return paints.paints > 0; }, 2000))
            return;
        const double elapsed =
            std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (box->text() == QStringLiteral("Replaced in %1 entries.").arg(Entries))
            ms = elapsed;
        answered = true;
        box->accept();
    });
    prompt.start();
    message.start();
    mainDialog->replaceCommand();
    prompt.stop();
    message.stop();
    return ms;
}

void replaceAll(benchmark::State& state, const QString& find, const QString& with, bool regex) {
    for (auto _ : state) {
        const double ms = timedReplaceAll(find, with, regex);
        // The table as it was for the next run, untimed; the step undone goes too, so that the
        // next run does not pay for dropping it.
        mainDialog->undoCommand();
        mainDialog->forgetHistory();
        giveFocusBack();
        if (ms < 0) {
            state.SkipWithError("Replace all did not change every entry");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}

void ReplaceAllPlain(benchmark::State& state) {
    replaceAll(state, QStringLiteral("#KEY"), QStringLiteral("#lock"), false);
}

void ReplaceAllRegex(benchmark::State& state) {
    replaceAll(state, QStringLiteral("#(k)ey\\b"), QStringLiteral("#${1}nob"), true);
}

BENCHMARK(FindAllAndUpdateRows)->Apply(parley::bench::timedOnce);
BENCHMARK(ReplaceAllPlain)->Apply(parley::bench::timedOnce);
BENCHMARK(ReplaceAllRegex)->Apply(parley::bench::timedOnce);

// False when a side failed.
bool printRatios(const parley::bench::MedianReporter& reporter) {
    std::printf("\n%u entries, %.1f MB of text. Ratios of medians, measured in this run:\n",
                Entries, static_cast<double>(textBytes) / 1e6);
    return parley::bench::printRatios(
        reporter,
        {{"ReplaceAllPlain / FindAllAndUpdateRows", "ReplaceAllPlain", "FindAllAndUpdateRows", 3.0},
         // The expression's form is shown beside it, bound only so that a runaway shows.
         {"ReplaceAllRegex / FindAllAndUpdateRows", "ReplaceAllRegex", "FindAllAndUpdateRows",
          30.0}});
}

} // namespace

int main(int argc, char** argv) {
    const parley::bench::WindowBenchmarks start(argc, argv, 15);
    if (!start.ok())
        return 1;
    parley::bench::MedianReporter reporter;
    EntryTable entries;
    parley::bench::runInMainWindow(entries, [&](MainDialog& main) {
        mainDialog = &main;
        parley::bench::fillBenchmarkTable(entries, Entries);
        for (std::uint32_t i = 0; i < LastEntry; ++i)
            entries.setEntryText(i, std::string(entries.entryTextBytes(i)) + Key);
        entries.setEntryText(LastEntry, std::string(LastText) + Key);
        for (std::uint32_t i = 0; i < Entries; ++i)
            textBytes += entries.entryTextBytes(i).size();
        main.entryList().rebuild();
        window = parley::shell::qt::dialogWidget(main);
        listView = parley::bench::listOf(window);
        listView->setFocus();
        QCoreApplication::processEvents();
        parley::bench::runBenchmarks(reporter);
    });
    return printRatios(reporter) ? 0 : 1;
}
