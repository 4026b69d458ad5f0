// What a user meets in a fresh program, each measured in a new process per repetition and set
// against its reference in the same run, the repetitions of all sides interleaved:
//   first Open: the file dialog's answer to the normal title with the list painted, against a
//               fresh process that read()s the same file into one buffer (open to close);
//               on the generated 120000-entry file and on one of long CR LF texts;
//   start-up:   from the start of the process to the main window's first paint, against a
//               minimal Qt Widgets program with one QTreeView, bare and with three column
//               headings (the bare one draws no text, so it never loads a font).
// Then the editor's resident memory, each case in a child of its own, three times each:
// after Open of the file, after the fifth Open of two different files in turn, after Delete
// of every entry (with its undo step, and once the history let it go), and after Open of a
// file whose 120000 records share one 35791-byte text, each above the empty editor's and set
// against the file's size.
//
//   bench_editor_fresh [Google Benchmark flags]   (eleven interleaved repetitions by default)

#include "bench/support/benchmark_table.h"
#include "bench/support/median_reporter.h"
#include "bench/support/temp_folder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace parley::bench {
namespace {

struct Files {
    std::string standard; // the generated 120000-entry file
    std::string other;    // another of the same mix, for Opens in turn
    std::string crlf;     // long texts with CR LF line breaks
    std::string oneText;  // 120000 records on one text
    std::map<std::string, std::uint64_t> sizes;
};

Files files;

// What a child printed ("name value" lines), and how long until it printed `until` (or ended).
struct ChildRun {
    bool ok = false;
    double wallMs = 0;
    std::map<std::string, double> values;
};

ChildRun runChild(const std::vector<std::string>& command, const std::string& until = {}) {
    ChildRun run;
    int ends[2];
    if (::pipe(ends) != 0)
        return run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(ends[1], STDOUT_FILENO);
        ::close(ends[0]);
        ::close(ends[1]);
        std::vector<char*> argv;
        for (const std::string& part : command)
            argv.push_back(const_cast<char*>(part.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(ends[1]);
    std::string output;
    char buffer[512];
    ssize_t got = 0;
    bool seen = false;
    while ((got = ::read(ends[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, static_cast<std::size_t>(got));
        if (!seen && !until.empty() && output.find(until) != std::string::npos) {
            seen = true;
            run.wallMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
        }
    }
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && (until.empty() || seen);
    std::size_t at = 0;
    while (at < output.size()) {
        const std::size_t end = output.find('\n', at);
        const std::string line = output.substr(at, end == std::string::npos ? end : end - at);
        const std::size_t space = line.find(' ');
        if (space != std::string::npos)
            run.values[line.substr(0, space)] = std::strtod(line.c_str() + space + 1, nullptr);
        at = end == std::string::npos ? output.size() : end + 1;
    }
    return run;
}

// Times one child per iteration by the value it reports, or by its wall time until `until`.
void timeChild(benchmark::State& state, const std::vector<std::string>& command,
               const std::string& value, const std::string& until = {}) {
    for (auto _ : state) {
        const ChildRun run = runChild(command, until);
        const auto reported = run.values.find(value);
        if (!run.ok || (until.empty() && reported == run.values.end())) {
            state.SkipWithError(("the child " + command.front() + " failed").c_str());
            break;
        }
        state.SetIterationTime((until.empty() ? reported->second : run.wallMs) / 1000.0);
    }
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1.0 : values[values.size() / 2];
}

// The memory cases, each run `rounds` times, the cases interleaved; medians in KiB.
void measureMemory(int rounds) {
    struct Case {
        const char* what;
        std::vector<std::string> command;
        std::string file; // whose size it is set against; empty: the empty editor
        double target;
        std::vector<double> rss;
    };
    const std::string child = PARLEY_EDITOR_CHILD;
    std::vector<Case> cases = {
        {"empty editor", {child, "empty"}, "", 0, {}},
        {"after Open", {child, "open", files.standard}, files.standard, 1.3, {}},
        {"after the fifth Open, two files in turn",
         {child, "open", files.standard, files.other, files.standard, files.other, files.standard},
         files.standard,
         1.3,
         {}},
        {"after Open of long CR LF texts", {child, "open", files.crlf}, files.crlf, 1.3, {}},
        {"after Open of 120000 records on one text",
         {child, "open", files.oneText},
         files.oneText,
         1.3,
         {}},
        {"after Open, then Delete of every entry", {child, "delete", files.standard}, "", 0.1, {}},
        {"the same, its undo step let go",
         {child, "delete-forgotten", files.standard},
         "",
         0.1,
         {}},
    };
    for (int round = 0; round < rounds; ++round)
        for (Case& c : cases) {
            const ChildRun run = runChild(c.command);
            if (run.ok && run.values.count("rss_kib") != 0)
                c.rss.push_back(run.values.at("rss_kib"));
        }
    const double empty = median(cases.front().rss);
    std::printf("\nresident memory, medians of %d runs each (MB = 10^6 bytes):\n", rounds);
    for (const Case& c : cases) {
        const double rss = median(c.rss);
        if (rss < 0 || empty < 0) {
            std::printf("  %-44s a run failed\n", c.what);
            continue;
        }
        const double above = (rss - empty) * 1024.0;
        if (&c == &cases.front()) {
            std::printf("  %-44s %7.1f MB\n", c.what, rss * 1024.0 / 1e6);
        } else if (c.file.empty()) {
            std::printf("  %-44s %7.1f MB, above empty %6.1f MB: %.1f%% of empty (target <= "
                        "%.0f%%)\n",
                        c.what, rss * 1024.0 / 1e6, above / 1e6, 100.0 * above / (empty * 1024.0),
                        100.0 * c.target);
        } else {
            const auto size = static_cast<double>(files.sizes.at(c.file));
            std::printf("  %-44s %7.1f MB, above empty %6.1f MB, file %5.1f MB: %.2fx "
                        "(target <= %.1f)\n",
                        c.what, rss * 1024.0 / 1e6, above / 1e6, size / 1e6, above / size,
                        c.target);
        }
    }
}

bool prepare(const TempFolder& folder) {
    if (!folder.ok())
        return false;
    files.standard = folder.file("standard.tlk");
    files.other = folder.file("other.tlk");
    files.crlf = folder.file("crlf.tlk");
    files.oneText = folder.file("one-text.tlk");
    files.sizes[files.standard] = writeBenchmarkFile(files.standard, 120000, 1);
    files.sizes[files.other] = writeBenchmarkFile(files.other, 120000, 2);
    files.sizes[files.crlf] = writeBenchmarkFile(files.crlf, 120000, 3, TextMix::LongCrLf);
    files.sizes[files.oneText] = writeOneTextFile(files.oneText, 120000, 35791);
    for (const auto& [path, size] : files.sizes) {
        if (size == 0)
            return false;
        std::printf("%s: %.1f MB\n", path.c_str(), static_cast<double>(size) / 1e6);
    }
    return true;
}

} // namespace
} // namespace parley::bench

int main(int argc, char** argv) {
    using namespace parley::bench;
    if (!initializeBenchmarks(argc, argv, interleavedRepetitions(11)))
        return 1;
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const TempFolder folder("bench-editor-fresh");
    if (!prepare(folder)) {
        std::fprintf(stderr, "cannot write the benchmark files\n");
        return 1;
    }
    // The editor children run the whole program: what it would read or write in the user's
    // settings and state folders (settings, recovery copies) is the run's own, and goes with
    // the folder.
    for (const auto& [variable, name] :
         {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_STATE_HOME", "state"}}) {
        const std::string path = folder.file(name);
        if (::mkdir(path.c_str(), 0700) != 0 || ::setenv(variable, path.c_str(), 1) != 0) {
            std::fprintf(stderr, "cannot make the children's %s\n", variable);
            return 1;
        }
    }

    const std::string child = PARLEY_EDITOR_CHILD;
    const std::string reader = PARLEY_READ_CHILD;
    const auto add = [&](const char* name, std::vector<std::string> command, std::string value,
                         std::string until = {}) {
        timedOnce(benchmark::RegisterBenchmark(
            name, [=](benchmark::State& state) { timeChild(state, command, value, until); }));
    };
    add("first_open/standard", {child, "open", files.standard}, "open_ms");
    add("fresh_read/standard", {reader, files.standard}, "read_ms");
    add("first_open/crlf", {child, "open", files.crlf}, "open_ms");
    add("fresh_read/crlf", {reader, files.crlf}, "read_ms");
    add("startup/editor", {child, "startup"}, "", "ready");
    add("startup/bare_tree_view", {PARLEY_BARE_WINDOW}, "", "ready");
    add("startup/tree_view_with_headings", {PARLEY_BARE_WINDOW, "--headings"}, "", "ready");

    MedianReporter reporter;
    runBenchmarks(reporter);
    std::printf("\nratios of medians (same run, sides interleaved):\n");
    const bool ok = printRatios(
        reporter,
        {{"first Open / fresh read()", "first_open/standard", "fresh_read/standard", 2.0},
         {"first Open / fresh read(), CR LF", "first_open/crlf", "fresh_read/crlf", 2.0},
         {"start-up / bare QTreeView program", "startup/editor", "startup/bare_tree_view", 1.1},
         {"start-up / QTreeView with headings", "startup/editor", "startup/tree_view_with_headings",
          1.1}});
    measureMemory(3);
    return ok ? 0 : 1;
}
