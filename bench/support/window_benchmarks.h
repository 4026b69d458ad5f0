#pragma once

// The start of every editor benchmark's main(): the offscreen platform unless one is chosen,
// the one QApplication, and the benchmark options; and the main window they run in.

#include "bench/support/median_reporter.h"
#include "editor/main_dialog.h"
#include "shell/qt/qt_windowing.h"
#include "shell/windowing.h"
#include "talktable/entry_table.h"

#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <functional>

namespace parley::bench {

class WindowBenchmarks {
public:
    // `repetitions` interleaved unless the command line says otherwise; the options are read
    // after QApplication, which takes its own out of argv.
    WindowBenchmarks(int& argc, char** argv, int repetitions)
        : app_(argc, argv),
          ok_(initializeBenchmarks(argc, argv, interleavedRepetitions(repetitions))) {}

    // false (after saying so) when an option was not understood.
    [[nodiscard]] bool ok() const noexcept { return ok_; }

private:
    // Set before the application exists, which reads it.
    struct OffscreenUnlessChosen {
        OffscreenUnlessChosen() {
            if (std::getenv("QT_QPA_PLATFORM") == nullptr)
                ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        }
    } platform_;
    QApplication app_;
    bool ok_;
};

// Runs `body` inside the modal run of an editor main window on `table`, the Qt windowing
// installed, then ends the run: the window's list exists only while it runs. Each modal run is
// an event loop of its own, so that no window closing may end the application meanwhile.
inline void runInMainWindow(talktable::EntryTable& table,
                            const std::function<void(editor::MainDialog&)>& body) {
    QApplication::setQuitOnLastWindowClosed(false);
    shell::qt::QtWindowing windowing;
    shell::Windowing::install(&windowing);
    {
        editor::MainDialog main(table);
        QTimer::singleShot(0, [&] {
            body(main);
            main.endDialog(0);
        });
        main.runModal();
    }
    shell::Windowing::install(nullptr);
}

} // namespace parley::bench
