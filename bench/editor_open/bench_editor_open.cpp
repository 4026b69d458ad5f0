// Open of a full 120000-entry talk table in the real main window, offscreen, until the normal
// title is back and the list has painted, side by side with the core load of the same file.
// Then the peak memory of an editor after that Open against an empty editor, each measured in
// a child process of its own, set against the file's size.
//
//   bench_editor_open [Google Benchmark flags]

#include "bench/support/benchmark_table.h"
#include "bench/support/event_wait.h"
#include "bench/support/median_reporter.h"
#include "editor/main_dialog.h"
#include "shell/qt/qt_dialog_window.h"
#include "shell/qt/qt_windowing.h"
#include "talktable/entry_table.h"
#include "talktable/talk_table_file.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using parley::editor::MainDialog;

constexpr std::uint32_t BenchmarkEntries = 120000;
constexpr int GiveUpMs = 60000;

std::string benchmarkFile;

// Peak resident memory of this process so far, in KiB.
long peakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

QWidget* windowOf(const MainDialog& dialog) {
    return parley::shell::qt::dialogWidget(dialog);
}

QAbstractItemView* listOf(QWidget* window) {
    return window->findChild<QAbstractItemView*>(
        QStringLiteral("control-%1").arg(parley::editor::EntryListId));
}

// Handles events until `done` holds; false when it never did.
bool processUntil(const std::function<bool()>& done) {
    return parley::bench::processUntil(done, GiveUpMs, QEventLoop::WaitForMoreEvents, 5);
}

// Watches the paints of one widget.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) : widget_(widget) { widget_->installEventFilter(this); }
    ~PaintWatch() override { widget_->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::Paint)
            ++paints;
        return false;
    }

private:
    QWidget* widget_;
};

// Answers the next open-file dialog with `path` (nullopt: cancels it). Calls `accepted` right
// before it lets the dialog go, which is where an Open's own work begins.
void answerNextFileDialog(std::optional<std::string> path, std::function<void()> accepted) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, [poll, path, accepted] {
        auto* fileDialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (fileDialog == nullptr || QApplication::activeWindow() != fileDialog)
            return;
        poll->stop();
        poll->deleteLater();
        auto* dialog = static_cast<QDialog*>(fileDialog);
        if (!path) {
            dialog->reject();
            return;
        }
        if (auto* name = fileDialog->findChild<QLineEdit*>("fileNameEdit"))
            name->setText(QString::fromStdString(*path));
        accepted();
        dialog->accept();
    });
    poll->start();
}

// Runs Open on the benchmark file; answers the milliseconds from the dialog's answer to the
// normal title with the list painted after the load, or a negative value on failure.
double timedOpen(MainDialog& dialog, QWidget* window) {
    QAbstractItemView* list = listOf(window);
    PaintWatch watch(list->viewport());
    QElapsedTimer clock;
    answerNextFileDialog(benchmarkFile, [&clock] { clock.start(); });
    dialog.openCommand();
    const int paintsAfterLoad = watch.paints;
    const QString normal = QString::fromStdString(dialog.normalTitle());
    if (!clock.isValid() || dialog.currentPath() != benchmarkFile)
        return -1.0;
    if (!processUntil(
            [&] { return window->windowTitle() == normal && watch.paints > paintsAfterLoad; }))
        return -1.0;
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

MainDialog* runningDialog = nullptr;

void EditorOpen(benchmark::State& state) {
    QWidget* window = windowOf(*runningDialog);
    for (auto _ : state) {
        const double ms = timedOpen(*runningDialog, window);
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

// Runs `body` inside the main window's modal run, then ends the run.
int withMainWindow(MainDialog& dialog, const std::function<int(QWidget*)>& body) {
    int result = 1;
    QTimer::singleShot(0, [&] {
        if (!processUntil([&] {
                QWidget* window = windowOf(dialog);
                return window != nullptr && QApplication::activeWindow() == window;
            })) {
            dialog.endDialog(0);
            return;
        }
        result = body(windowOf(dialog));
        dialog.endDialog(0);
    });
    static_cast<void>(dialog.runModal());
    return result;
}

// Child process: an editor with nothing opened, or after Open of the file; prints its peak
// resident memory. Both run the open dialog once, so the difference is the file's alone.
int memoryChild(bool open) {
    parley::talktable::EntryTable table;
    MainDialog dialog(table);
    return withMainWindow(dialog, [&](QWidget* window) {
        if (open) {
            if (timedOpen(dialog, window) < 0)
                return 1;
        } else {
            answerNextFileDialog(std::nullopt, [] {});
            dialog.openCommand();
            PaintWatch watch(listOf(window)->viewport());
            listOf(window)->viewport()->update();
            if (!processUntil([&] { return watch.paints > 0; }))
                return 1;
        }
        std::printf("peak_kib %ld\n", peakResidentKiB());
        std::fflush(stdout);
        return 0;
    });
}

// Runs this program as a memory child and answers the peak it reports, or -1.
long childPeakKiB(const char* mode) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::execl("/proc/self/exe", "bench_editor_open", "--memory-child", mode,
                benchmarkFile.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    std::string output;
    char buffer[256];
    ssize_t got = 0;
    while ((got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::size_t at = output.find("peak_kib ");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || at == std::string::npos)
        return -1;
    return std::strtol(output.c_str() + at + 9, nullptr, 10);
}

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);

    if (argc == 4 && std::strcmp(argv[1], "--memory-child") == 0) {
        benchmarkFile = argv[3];
        QApplication app(argc, argv);
        parley::shell::qt::QtWindowing windowing;
        parley::shell::Windowing::install(&windowing);
        return memoryChild(std::strcmp(argv[2], "open") == 0);
    }

    char folderTemplate[] = "/tmp/bench_editor_open.XXXXXX";
    if (::mkdtemp(folderTemplate) == nullptr)
        return 1;
    const std::string folder = folderTemplate;
    benchmarkFile = folder + "/benchmark.tlk";
    const std::uint64_t fileBytes =
        parley::bench::writeBenchmarkFile(benchmarkFile, BenchmarkEntries);
    if (fileBytes == 0) {
        std::fprintf(stderr, "cannot write %s\n", benchmarkFile.c_str());
        return 1;
    }

    // Eleven repetitions, interleaved, unless the command line says otherwise: Open swings more
    // from run to run than the load, and five gave medians that moved with it.
    std::vector<char*> args =
        parley::bench::withDefaultFlags(argc, argv, parley::bench::interleavedRepetitions(11));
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
        benchmark::RegisterBenchmark("EditorOpen", EditorOpen)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(3);

        parley::bench::MedianReporter reporter;
        parley::talktable::EntryTable coreEntries;
        coreTable = &coreEntries;
        parley::talktable::EntryTable table;
        MainDialog dialog(table);
        runningDialog = &dialog;
        status = withMainWindow(dialog, [&](QWidget*) {
            benchmark::RunSpecifiedBenchmarks(&reporter);
            return 0;
        });
        runningDialog = nullptr;
        coreTable = nullptr;
        table.releaseAllTexts();
        coreEntries.releaseAllTexts();

        const double open = reporter.median("EditorOpen").value_or(-1.0);
        const double core = reporter.median("CoreLoad").value_or(-1.0);
        std::printf("\nfile: %u entries, %.1f MB\n", BenchmarkEntries,
                    static_cast<double>(fileBytes) / 1e6);
        if (open > 0 && core > 0)
            std::printf("median Open to normal title: %.1f ms, median core load: %.1f ms, "
                        "ratio Open/core load: %.2f (target <= 3)\n",
                        open, core, open / core);
        else
            status = 1;
    }

    const long emptyPeak = childPeakKiB("empty");
    const long openPeak = childPeakKiB("open");
    if (emptyPeak > 0 && openPeak > 0) {
        const double above = static_cast<double>(openPeak - emptyPeak) * 1024.0;
        std::printf("peak memory: empty editor %.1f MB, after Open %.1f MB; above empty %.1f MB, "
                    "ratio to file size: %.2f (target <= 3)\n",
                    static_cast<double>(emptyPeak) * 1024.0 / 1e6,
                    static_cast<double>(openPeak) * 1024.0 / 1e6, above / 1e6,
                    above / static_cast<double>(fileBytes));
    } else {
        std::printf("peak memory: a child run failed\n");
        status = 1;
    }

    std::remove(benchmarkFile.c_str());
    ::rmdir(folder.c_str());
    return status;
}
