// Open of a full 120000-entry talk table in the real main window, offscreen, until the normal
// title is back and the list has painted, repeated in one process, side by side with the core
// load of the same file and with the least any load must do: one read() of the file into a
// new buffer plus the header and record checks. (First Opens in fresh processes and the
// editor's memory: bench_editor_fresh.)
//
//   bench_editor_open [Google Benchmark flags]

#include "bench/support/benchmark_table.h"
#include "bench/support/editor_drive.h"
#include "bench/support/median_reporter.h"
#include "editor/main_dialog.h"
#include "shell/qt/qt_windowing.h"
#include "talktable/entry_table.h"
#include "talktable/talk_table_file.h"

#include <QApplication>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using parley::editor::MainDialog;
namespace bench = parley::bench;

constexpr std::uint32_t BenchmarkEntries = 120000;

std::string benchmarkFile;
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

void ReadAndCheck(benchmark::State& state) {
    for (auto _ : state) {
        if (!bench::readAndCheckFile(benchmarkFile)) {
            state.SkipWithError("the read and check failed");
            break;
        }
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

void printRatio(const bench::MedianReporter& reporter, const char* what, const char* measured,
                const char* reference, double target) {
    const double m = reporter.median(measured).value_or(-1.0);
    const double r = reporter.median(reference).value_or(-1.0);
    if (m > 0 && r > 0)
        std::printf("  %-34s %7.2f ms against %7.2f ms: %.2f (target <= %.1f)\n", what, m, r, m / r,
                    target);
    else
        std::printf("  %-34s a side failed\n", what);
}

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);

    char folderTemplate[] = "/tmp/bench_editor_open.XXXXXX";
    if (::mkdtemp(folderTemplate) == nullptr)
        return 1;
    const std::string folder = folderTemplate;
    benchmarkFile = folder + "/benchmark.tlk";
    const std::uint64_t fileBytes = bench::writeBenchmarkFile(benchmarkFile, BenchmarkEntries);
    if (fileBytes == 0) {
        std::fprintf(stderr, "cannot write %s\n", benchmarkFile.c_str());
        return 1;
    }

    // Eleven repetitions, interleaved, unless the command line says otherwise: Open swings more
    // from run to run than the load, and five gave medians that moved with it.
    std::vector<char*> args =
        bench::withDefaultFlags(argc, argv, bench::interleavedRepetitions(11));
    int argCount = static_cast<int>(args.size());
    benchmark::Initialize(&argCount, args.data());

    int status = 0;
    {
        QApplication app(argc, argv);
        parley::shell::qt::QtWindowing windowing;
        parley::shell::Windowing::install(&windowing);

        benchmark::RegisterBenchmark("CoreLoad", CoreLoad)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
        benchmark::RegisterBenchmark("ReadAndCheck", ReadAndCheck)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
        benchmark::RegisterBenchmark("EditorOpen", EditorOpen)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(3);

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
        printRatio(reporter, "Open / core load", "EditorOpen", "CoreLoad", 3.0);
        printRatio(reporter, "Open / read() and checks", "EditorOpen", "ReadAndCheck", 1.5);
        printRatio(reporter, "core load / read() and checks", "CoreLoad", "ReadAndCheck", 1.5);
        if (!reporter.median("EditorOpen") || !reporter.median("CoreLoad"))
            status = 1;
    }

    std::remove(benchmarkFile.c_str());
    ::rmdir(folder.c_str());
    return status;
}
