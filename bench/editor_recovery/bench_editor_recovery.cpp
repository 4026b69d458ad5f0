// Recovery copies of a 120000-entry table (about 12 MB as a file):
//   1. the cost of one copy (the bytes taken, then written and synced) against a Save of the
//      same table, medians of eleven, side by side; and the part the event loop pays;
//   2. the longest frame while Page Down is held (a key every 30 ms) in the real window and a
//      copy is written: from each key sent to the end of the list's paint that follows it, and
//      the longest stall of the event loop meanwhile.
// Run under X as a user meets it: DISPLAY set, QT_QPA_PLATFORM=xcb (offscreen otherwise).

#include "bench/support/benchmark_table.h"
#include "bench/support/editor_drive.h"
#include "bench/support/temp_folder.h"
#include "editor/document.h"
#include "editor/main_dialog.h"
#include "editor/recovery_store.h"
#include "shell/qt/qt_windowing.h"
#include "shell/windowing.h"
#include "talktable/file_system.h"
#include "talktable/talk_table_file.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

using namespace parley;

constexpr std::uint32_t Entries = 120000;
constexpr int Repetitions = 11;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1.0 : values[values.size() / 2];
}

double msSince(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

int copyAgainstSave(const bench::TempFolder& folder) {
    talktable::EntryTable table;
    bench::fillBenchmarkTable(table, Entries);
    editor::RecoveryStore store(talktable::posixFileSystem(), folder.file("recovery"),
                                editor::RecoveryWriter::thisProcess());
    std::string problem;
    if (!store.open(problem)) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    std::vector<double> snapshots;
    std::vector<double> copies;
    std::vector<double> saves;
    std::size_t bytes = 0;
    for (int i = 0; i < Repetitions; ++i) {
        QElapsedTimer clock;
        clock.start();
        std::string snapshot;
        if (!talktable::tableFileBytes(table, snapshot).ok())
            return 1;
        snapshots.push_back(msSince(clock));
        editor::RecoveryRecord record;
        record.file = folder.file("table.tlk");
        if (!store.write(1, snapshot, record, problem)) {
            std::fprintf(stderr, "%s\n", problem.c_str());
            return 1;
        }
        copies.push_back(msSince(clock));
        bytes = snapshot.size();

        clock.restart();
        talktable::TalkTableFile file;
        if (!file.openForWriting(folder.file("table.tlk")).ok() || !file.writeFrom(table).ok())
            return 1;
        saves.push_back(msSince(clock));
    }
    const double copy = median(copies);
    const double save = median(saves);
    std::printf("table: %u entries, %.1f MB as a file\n", Entries,
                static_cast<double>(bytes) / 1e6);
    std::printf("median of %d: copy %.1f ms (of it on the event loop, the bytes taken: %.1f ms), "
                "Save %.1f ms; copy / Save = %.2f\n",
                Repetitions, copy, median(snapshots), save, copy / save);
    table.releaseAllTexts();
    return 0;
}

int framesWhileCopying(const bench::TempFolder& folder) {
    const std::string path = folder.file("frames.tlk");
    if (bench::writeBenchmarkFile(path, Entries) == 0)
        return 1;
    const std::string recovery = folder.file("frames-recovery");
    talktable::EntryTable table;
    editor::MainDialog dialog(table);
    dialog.setRecoveryFolder(recovery);
    int status = 1;
    QTimer::singleShot(0, [&] {
        if (!bench::waitUntil([&] {
                QWidget* window = bench::windowOf(dialog);
                return window != nullptr && QApplication::activeWindow() == window;
            }) ||
            bench::timedOpen(dialog, path) < 0) {
            dialog.endDialog(0);
            return;
        }
        QAbstractItemView* list = bench::listOf(bench::windowOf(dialog));
        list->setFocus();
        auto records = [&] {
            std::error_code error;
            int count = 0;
            for (const auto& entry : std::filesystem::directory_iterator(recovery, error))
                count += entry.path().extension() == ".json" ? 1 : 0;
            return count;
        };

        struct Held {
            int keys = 0;
            double longestFrame = 0;
            double longestStall = 0;
            double copiedAt = -1;
        };
        // Page Down (then Page Up, and so on) every 30 ms for four seconds, each key handled
        // and its paint done before the next.
        auto holdPageDown = [&] {
            Held held;
            QElapsedTimer clock;
            clock.start();
            qint64 lastTick = clock.nsecsElapsed();
            QTimer ticks;
            ticks.setInterval(1);
            QObject::connect(&ticks, &QTimer::timeout, [&] {
                const qint64 now = clock.nsecsElapsed();
                held.longestStall =
                    std::max(held.longestStall, static_cast<double>(now - lastTick) / 1e6);
                lastTick = now;
            });
            ticks.start();
            bench::PaintWatch watch(list->viewport());
            while (clock.elapsed() < 4000) {
                QElapsedTimer frame;
                frame.start();
                const int paints = watch.paints;
                const Qt::Key key = (held.keys++ % 200) < 100 ? Qt::Key_PageDown : Qt::Key_PageUp;
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
                QApplication::sendEvent(list, &press);
                if (!bench::processUntil([&] { return watch.paints > paints; }, 1000,
                                         QEventLoop::AllEvents, 1))
                    break;
                held.longestFrame = std::max(held.longestFrame, msSince(frame));
                if (held.copiedAt < 0 && records() > 0)
                    held.copiedAt = static_cast<double>(clock.elapsed());
                bench::processUntil([&] { return frame.elapsed() >= 30; }, 100,
                                    QEventLoop::AllEvents, 1);
            }
            return held;
        };

        const Held without = holdPageDown();
        // A change the copy must keep; its copy follows within two seconds.
        dialog.document().changeNotKept();
        const Held with = holdPageDown();
        std::printf("Page Down held for 4 s (%d keys), longest frame / longest event-loop stall:\n"
                    "  no copy written:                      %.2f ms / %.2f ms\n"
                    "  a copy of %u entries written at %.0f ms: %.2f ms / %.2f ms "
                    "(target: 16 ms)\n",
                    with.keys, without.longestFrame, without.longestStall, Entries, with.copiedAt,
                    with.longestFrame, with.longestStall);
        status = with.copiedAt >= 0 && with.longestFrame <= 16.0 ? 0 : 2;
        dialog.keepUnsavedWork(); // quiet on the way out
        dialog.endDialog(0);
    });
    static_cast<void>(dialog.runModal());
    table.releaseAllTexts();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", std::getenv("DISPLAY") ? "xcb" : "offscreen", 0);
    QApplication app(argc, argv);
    const bench::TempFolder folder("bench-editor-recovery");
    if (!folder.ok())
        return 1;
    if (const int failed = copyAgainstSave(folder))
        return failed;
    std::fflush(stdout);
    shell::qt::QtWindowing windowing;
    shell::Windowing::install(&windowing);
    const int status = framesWhileCopying(folder);
    shell::Windowing::install(nullptr);
    return status;
}
