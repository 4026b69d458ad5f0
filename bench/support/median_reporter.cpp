/*
 * Keeps one time per benchmark while the console output goes on as usual, and prints ratios
 * between those times. A program calls initializeBenchmarks before the run; ReportRuns then fills
 * the maps that median and ran answer from, so printRatio has results only after the run.
 */
#include "bench/support/median_reporter.h"

#include <cstdio>
#include <memory>

namespace parley::bench {

void MedianReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        std::string name = run.run_name.function_name;
        if (!run.run_name.args.empty())
            name += "/" + run.run_name.args;
        // Noted before the error check, so that a failed benchmark counts as run without a median;
        // printRatio tells it from a filtered one this way.
        ran_.insert(name);
        if (run.error_occurred)
            continue;
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
            continue;
        // A single run is kept only until a median arrives: repetitions of 5, 9 and 7 store 5
        // first, then the median 7. The time is in the benchmark's own unit.
        if (run.run_type == Run::RT_Aggregate || medians_.count(name) == 0)
            medians_[name] = run.GetAdjustedRealTime();
    }
}

std::optional<double> MedianReporter::median(const std::string& name) const {
    const auto found = medians_.find(name);
    if (found == medians_.end())
        return std::nullopt;
    return found->second;
}

bool MedianReporter::ran(const std::string& name) const {
    return ran_.count(name) != 0;
}

bool printRatio(const MedianReporter& reporter, const char* what, const std::string& measured,
                const std::string& reference, double target) {
    const std::optional<double> m = reporter.median(measured);
    const std::optional<double> r = reporter.median(reference);
    if (!m || !r || *r <= 0) {
        // A side that never ran is no failure, but one that ran without a median, or a reference
        // of 0, is. Missing the target does not make the answer false either.
        const bool failed =
            (!m && reporter.ran(measured)) || (!r && reporter.ran(reference)) || (r && *r <= 0);
        std::printf("  %-40s %s\n", what, failed ? "a side failed" : "not run");
        return !failed;
    }
    const double ratio = *m / *r;
    std::printf("  %-40s %8.2f ms against %8.2f ms: ratio %.2f", what, *m, *r, ratio);
    if (target > 0)
        std::printf(" (%s target %.1f)", ratio <= target ? "within" : "above", target);
    std::printf("\n");
    return true;
}

bool printRatios(const MedianReporter& reporter, const std::vector<RatioLine>& lines) {
    bool ok = true;
    for (const RatioLine& line : lines) {
        // An empty measured name makes the line a heading. Below, &= does not short-circuit, so
        // the lines after a failure are still printed.
        if (line.measured.empty())
            std::printf("%s\n", line.what.c_str());
        else
            ok &=
                printRatio(reporter, line.what.c_str(), line.measured, line.reference, line.target);
    }
    return ok;
}

void runBenchmarks(MedianReporter& reporter) {
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

std::vector<char*> withDefaultFlags(int argc, char** argv,
                                    const std::vector<std::string>& defaults) {
    // Owns the strings the returned pointers refer to, until the program ends. Each is allocated
    // separately, because a growing vector would move short strings along with their characters.
    static std::vector<std::unique_ptr<std::string>> kept;
    std::vector<char*> args;
    args.push_back(argv[0]);
    for (const std::string& flag : defaults) {
        kept.push_back(std::make_unique<std::string>(flag));
        args.push_back(kept.back()->data());
    }
    // The command line follows the defaults, so a flag given there is parsed later and wins.
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    return args;
}

// Interleaving mixes the repetitions of different benchmarks, so that a slow drift of the machine
// touches both sides of a ratio.
std::vector<std::string> interleavedRepetitions(int repetitions) {
    return {"--benchmark_enable_random_interleaving=true",
            "--benchmark_repetitions=" + std::to_string(repetitions)};
}

std::vector<std::string> aggregatedRepetitions(int repetitions) {
    std::vector<std::string> flags = interleavedRepetitions(repetitions);
    flags.emplace_back("--benchmark_report_aggregates_only=true");
    return flags;
}

bool initializeBenchmarks(int argc, char** argv, const std::vector<std::string>& defaults) {
    std::vector<char*> args = withDefaultFlags(argc, argv, defaults);
    int count = static_cast<int>(args.size());
    // Initialize removes the flags it knows and lowers count; whatever remains besides the program
    // name makes the answer false.
    benchmark::Initialize(&count, args.data());
    return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

} // namespace parley::bench
