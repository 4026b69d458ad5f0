#pragma once

// The start of every editor benchmark's main(): the offscreen platform unless one is chosen,
// the one QApplication, and the benchmark options.

#include "bench/support/median_reporter.h"

#include <QApplication>

#include <cstdlib>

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

} // namespace parley::bench
