// The start-up with a file and the change of the text encoding, in the real main window on a
// full 120000-entry talk table, offscreen.
//
// Start-up: a main window built and run with the file to open at start-up, until the normal
// title is shown with the list painted, side by side with a main window built and run empty
// whose Open of the same file starts as soon as it shows (the work after the file dialog has
// answered, without the time a person spends in it), to the same state.
//
// Encoding: in a running main window holding the file, a change of the code page until the
// list has painted anew, side by side with a plain repaint of the list.
//
//   bench_editor_startup [Google Benchmark flags]

#include "bench/support/benchmark_table.h"
#include "bench/support/editor_drive.h"
#include "bench/support/event_wait.h"
#include "bench/support/median_reporter.h"
#include "bench/support/temp_folder.h"
#include "bench/support/window_benchmarks.h"
#include "editor/main_dialog.h"
#include "shell/qt/qt_dialog_window.h"
#include "shell/qt/qt_windowing.h"
#include "talktable/entry_table.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using parley::editor::MainDialog;

constexpr std::uint32_t BenchmarkEntries = 120000;

std::string benchmarkFile;
parley::talktable::EntryTable* table = nullptr;

using parley::bench::GiveUpMs;
using parley::bench::listOf;
using parley::bench::PaintWatch;

// Calls `step` every millisecond from the running modal loop until it answers true. A poll
// rather than one posted call that waits inside: the window's own queued work (the start-up's
// open) must get its turn.
void pollUntil(QObject* context, std::function<bool()> step) {
    auto* poll = new QTimer(context);
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, step = std::move(step)] {
        // Stopped meanwhile: a step that handles events itself is not entered again.
        poll->stop();
        if (step())
            poll->deleteLater();
        else
            poll->start();
    });
    poll->start();
}

[[nodiscard]] QString normalTitle() {
    return QString::fromStdString(std::string(parley::editor::TitlePrefix) + benchmarkFile);
}

// One start-up, timed from the window's construction to the normal title with the file's rows
// painted; `openOnShow` runs the Open of the running program instead of the start-up's own.
// Milliseconds, or a negative value on failure.
double timedStartUp(bool openOnShow) {
    parley::bench::emptyTable(*table);
    QElapsedTimer clock;
    clock.start();
    MainDialog dialog(*table);
    if (!openOnShow)
        dialog.setStartFile(benchmarkFile);
    double ms = -1.0;
    QObject context;
    std::unique_ptr<PaintWatch> watch;
    bool opened = !openOnShow;
    int paintsAtLoad = -1;
    pollUntil(&context, [&] {
        QWidget* window = parley::shell::qt::dialogWidget(dialog);
        if (window == nullptr)
            return false;
        QAbstractItemView* list = listOf(window);
        if (!watch)
            watch = std::make_unique<PaintWatch>(list->viewport());
        if (clock.elapsed() > GiveUpMs) {
            dialog.endDialog(0);
            return true;
        }
        if (!opened) {
            // As soon as the window is on screen, as a person's Open would find it.
            if (!window->isVisible() || window->windowHandle() == nullptr ||
                !window->windowHandle()->isExposed())
                return false;
            opened = true;
            dialog.openFile(benchmarkFile);
            return false;
        }
        if (paintsAtLoad < 0) {
            if (window->windowTitle() != normalTitle() ||
                list->model()->rowCount() != static_cast<int>(BenchmarkEntries))
                return false;
            // The rows are on screen with the next paint.
            paintsAtLoad = watch->paints;
            list->viewport()->update();
            return false;
        }
        if (watch->paints == paintsAtLoad)
            return false;
        ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        dialog.endDialog(0);
        return true;
    });
    static_cast<void>(dialog.runModal());
    return ms;
}

// openOnShow: as timedStartUp.
void StartUp(benchmark::State& state, bool openOnShow) {
    for (auto _ : state) {
        const double ms = timedStartUp(openOnShow);
        if (ms < 0) {
            state.SkipWithError(openOnShow ? "the start-up and Open did not reach the normal title"
                                           : "the start-up did not reach the normal title");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}

MainDialog* runningDialog = nullptr;
std::size_t nextPage = 0;

// From the change (or, for the plain repaint, the request) until the list has painted.
void listRepaint(benchmark::State& state, bool changeEncoding) {
    QWidget* window = parley::shell::qt::dialogWidget(*runningDialog);
    QAbstractItemView* list = listOf(window);
    const auto choices = parley::editor::encodingChoices();
    for (auto _ : state) {
        QCoreApplication::processEvents();
        PaintWatch watch(list->viewport());
        QElapsedTimer clock;
        clock.start();
        if (changeEncoding) {
            nextPage = (nextPage + 1) % choices.size();
            runningDialog->setCodePage(choices[nextPage].page);
        } else {
            list->viewport()->update();
        }
        if (!parley::bench::processUntil([&] { return watch.paints > 0; }, GiveUpMs)) {
            state.SkipWithError("the list did not paint");
            break;
        }
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
}

void EncodingChangeRepaint(benchmark::State& state) {
    listRepaint(state, true);
}

void PlainRepaint(benchmark::State& state) {
    listRepaint(state, false);
}

} // namespace

int main(int argc, char** argv) {
    const parley::bench::WindowBenchmarks start(argc, argv, 11);
    if (!start.ok())
        return 1;

    const parley::bench::TempFolder folder("bench-editor-startup");
    if (!folder.ok()) {
        std::fprintf(stderr, "cannot make a folder for the benchmark file\n");
        return 1;
    }
    benchmarkFile = folder.file("benchmark.tlk");
    const std::uint64_t fileBytes =
        parley::bench::writeBenchmarkFile(benchmarkFile, BenchmarkEntries);
    if (fileBytes == 0) {
        std::fprintf(stderr, "cannot write %s\n", benchmarkFile.c_str());
        return 1;
    }

    int status = 0;
    {
        parley::shell::qt::QtWindowing windowing;
        parley::shell::Windowing::install(&windowing);
        parley::talktable::EntryTable entries;
        table = &entries;
        parley::bench::MedianReporter reporter;

        benchmark::RegisterBenchmark("StartUpWithFile", StartUp, false)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(2);
        benchmark::RegisterBenchmark("StartUpThenOpen", StartUp, true)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(2);
        benchmark::RunSpecifiedBenchmarks(&reporter);

        // The encoding change in one running window that holds the file.
        parley::bench::MedianReporter repaintReporter;
        benchmark::ClearRegisteredBenchmarks();
        benchmark::RegisterBenchmark("EncodingChangeRepaint", EncodingChangeRepaint)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(20);
        benchmark::RegisterBenchmark("PlainRepaint", PlainRepaint)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(20);
        parley::bench::emptyTable(entries);
        MainDialog dialog(entries);
        dialog.setStartFile(benchmarkFile);
        runningDialog = &dialog;
        QObject context;
        QElapsedTimer waited;
        waited.start();
        pollUntil(&context, [&] {
            QWidget* window = parley::shell::qt::dialogWidget(dialog);
            if (window != nullptr && window->windowTitle() == normalTitle())
                benchmark::RunSpecifiedBenchmarks(&repaintReporter);
            else if (waited.elapsed() < GiveUpMs)
                return false;
            dialog.endDialog(0);
            return true;
        });
        static_cast<void>(dialog.runModal());
        runningDialog = nullptr;
        entries.releaseAllTexts();
        table = nullptr;

        std::printf("\nfile: %u entries, %.1f MB\n", BenchmarkEntries,
                    static_cast<double>(fileBytes) / 1e6);
        const double withFile = reporter.median("StartUpWithFile").value_or(-1.0);
        const double thenOpen = reporter.median("StartUpThenOpen").value_or(-1.0);
        if (withFile > 0 && thenOpen > 0)
            std::printf("median start-up with the file: %.1f ms, start-up then Open: %.1f ms, "
                        "ratio: %.2f (target <= 1.2)\n",
                        withFile, thenOpen, withFile / thenOpen);
        else
            status = 1;
        const double change = repaintReporter.median("EncodingChangeRepaint").value_or(-1.0);
        const double plain = repaintReporter.median("PlainRepaint").value_or(-1.0);
        if (change > 0 && plain > 0)
            std::printf("median encoding change to painted list: %.2f ms (a frame: 16.7 ms), "
                        "plain repaint: %.2f ms, ratio: %.2f\n",
                        change, plain, change / plain);
        else
            status = 1;
    }
    return status;
}
