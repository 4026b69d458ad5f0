/*
 * Folds a set-up's false answer and its thrown Failure into one false result for the caller.
 */
#include "bench/cli/benchmark_files.h"

#include "cli/support.h"

#include <cstdio>

namespace parley::bench {

bool prepareBenchmarkFiles(const std::function<bool()>& prepare) {
    // Only Failure is caught; any other exception from the set-up passes through to the caller.
    try {
        if (prepare())
            return true;
        std::fprintf(stderr, "cannot prepare the benchmark files\n");
    } catch (const parley::tlktool::Failure& failure) {
        std::fprintf(stderr, "cannot prepare the benchmark files: %s\n", failure.what());
    }
    return false;
}

} // namespace parley::bench
