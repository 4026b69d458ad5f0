#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace parley::bench {

// Prints as the console reporter does and keeps each benchmark's median time (real or manual,
// in the benchmark's unit) under its name: the registered name, then "/" and its arguments if
// it has any. Failed runs are left out; a benchmark run only once stands for its own median.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    [[nodiscard]] std::optional<double> median(const std::string& name) const;
    // Whether the benchmark ran at all, failed or not (a filter may have left it out).
    [[nodiscard]] bool ran(const std::string& name) const;

private:
    std::map<std::string, double> medians_;
    std::set<std::string> ran_;
};

// One line: `what`, both medians in ms and their ratio, set against `target` when that is above
// 0. When a side ran without a median (it failed) the line says so and the answer is false; a
// side that did not run at all, as a filter leaves out, is named as such and is no failure.
bool printRatio(const MedianReporter& reporter, const char* what, const std::string& measured,
                const std::string& reference, double target);

// One line of a side-by-side report, printRatio's arguments; a line with no `measured` is a
// heading of the lines after it, printed as it is.
struct RatioLine {
    std::string what;
    std::string measured;
    std::string reference;
    double target = 0;
};
[[nodiscard]] inline RatioLine ratioHeading(std::string text) {
    return {std::move(text), {}, {}, 0};
}

// Each line in turn; false when a side of any failed, as printRatio answers.
[[nodiscard]] bool printRatios(const MedianReporter& reporter, const std::vector<RatioLine>& lines);

// For a benchmark that times itself (SetIterationTime): one iteration a repetition, in ms.
inline void timedOnce(benchmark::internal::Benchmark* b) {
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
}

// Runs the registered benchmarks (as the command line chose them) into `reporter`, then ends
// Google Benchmark.
void runBenchmarks(MedianReporter& reporter);

// The command line with `defaults` placed before the user's own flags, so that whatever the
// user gives wins. The strings live as long as the program.
[[nodiscard]] std::vector<char*> withDefaultFlags(int argc, char** argv,
                                                  const std::vector<std::string>& defaults);

// Default flags shared by the benchmarks: repetitions taken in random order across the
// benchmarks of a run, so that the two sides of each ratio see the same moments of a noisy
// machine, with `repetitions` of each.
[[nodiscard]] std::vector<std::string> interleavedRepetitions(int repetitions);
// The same, each benchmark reported by its aggregates (median, mean, ...) only.
[[nodiscard]] std::vector<std::string> aggregatedRepetitions(int repetitions);

// Initialises Google Benchmark with `defaults` before the user's own flags; false (after
// saying so) when a flag is not understood.
[[nodiscard]] bool initializeBenchmarks(int argc, char** argv,
                                        const std::vector<std::string>& defaults);

} // namespace parley::bench
