#pragma once

#include "bench/support/median_reporter.h"

#include <functional>
#include <memory>

namespace parley::bench {

// Runs `prepare`, a command-line benchmark's set-up of its files. False, with the reason on
// standard error, when it answers false or a command it uses fails.
[[nodiscard]] bool prepareBenchmarkFiles(const std::function<bool()>& prepare);

// Reads the benchmark flags (ten repetitions, interleaved and reported as aggregates, unless
// the user asks otherwise), then makes the fixture and its files with `prepare`. Null, after
// saying why, when either fails; the fixture's folder goes with the pointer.
template <typename Fixture>
[[nodiscard]] std::unique_ptr<Fixture> startBenchmarks(int argc, char** argv,
                                                       bool (*prepare)(Fixture&)) {
    if (!initializeBenchmarks(argc, argv, aggregatedRepetitions(10)))
        return nullptr;
    auto fixture = std::make_unique<Fixture>();
    if (!prepareBenchmarkFiles([&] { return prepare(*fixture); }))
        return nullptr;
    return fixture;
}

} // namespace parley::bench
