// CSV import of the 120000-entry benchmark table's export, next to python3's csv.reader
// iterating the same file (repetitions interleaved):
//   csv_import/tlktool:     import FILE.csv -o OUT.tlk as tlktool runs it (read, parse, encode,
//                           build the table, save it synced), without the process start;
//   csv_import/in_memory:   the same without the save: read the file, import it into a table;
//   csv_import/csv_reader:  python3 opening the file as UTF-8 and iterating csv.reader over it,
//                           timed inside python, so that the interpreter's start is left out.

#include "bench/cli/benchmark_files.h"
#include "bench/support/benchmark_table.h"
#include "bench/support/median_reporter.h"
#include "bench/support/temp_folder.h"
#include "cli/commands.h"
#include "cli/csv_format.h"
#include "cli/support.h"
#include "talktable/talk_table_file.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace parley::bench {
namespace {

struct Fixture {
    TempFolder folder{"bench-csv-import"};
    std::string csvPath;
    std::string outPath;
    talktable::EntryTable scratch;
};

Fixture* fixture = nullptr;

void importCommand(benchmark::State& state) {
    tlktool::Options options;
    options.input = fixture->csvPath;
    options.output = fixture->outPath;
    for (auto _ : state)
        if (tlktool::runImport(options) != tlktool::Success)
            return state.SkipWithError("import failed");
}

void importInMemory(benchmark::State& state) {
    for (auto _ : state) {
        fixture->scratch.removeAllEntries();
        tlktool::importCsv(tlktool::readWholeFile(fixture->csvPath), fixture->csvPath,
                           talktable::CodePage::Windows1252, fixture->scratch);
        benchmark::DoNotOptimize(fixture->scratch.entryCount());
    }
}

// One run of python3 per iteration; it prints the seconds its loop took.
void pythonCsvReader(benchmark::State& state) {
    const std::string command = "python3 -c 'import csv, sys, time\n"
                                "start = time.perf_counter()\n"
                                "rows = 0\n"
                                "with open(sys.argv[1], newline=\"\", encoding=\"utf-8\") as f:\n"
                                "    for row in csv.reader(f):\n"
                                "        rows += 1\n"
                                "print(time.perf_counter() - start, rows)' " +
                                fixture->csvPath;
    for (auto _ : state) {
        std::FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr)
            return state.SkipWithError("cannot start python3");
        double seconds = -1;
        unsigned long rows = 0;
        const int got = std::fscanf(pipe, "%lf %lu", &seconds, &rows);
        if (::pclose(pipe) != 0 || got != 2 || seconds < 0)
            return state.SkipWithError("python3 csv.reader failed");
        if (rows != talktable::MaxEntries + 1u)
            return state.SkipWithError("python3 read another number of rows");
        state.SetIterationTime(seconds);
    }
}

bool prepare(Fixture& f) {
    if (!f.folder.ok())
        return false;
    const std::string tablePath = f.folder.file("table.tlk");
    f.csvPath = f.folder.file("table.csv");
    f.outPath = f.folder.file("out.tlk");
    const std::uint64_t size = writeBenchmarkFile(tablePath, talktable::MaxEntries);
    if (size == 0)
        return false;
    talktable::EntryTable table;
    talktable::TalkTableFile file;
    if (!file.openForReading(tablePath).ok() || !file.readInto(table).ok())
        return false;
    const std::string csv = tlktool::exportCsv(table, {talktable::CodePage::Windows1252, true});
    tlktool::writeOutput(f.csvPath, csv);
    std::printf("benchmark file: %u entries, %llu bytes; CSV %zu bytes; in %s\n",
                table.entryCount(), static_cast<unsigned long long>(size), csv.size(),
                f.folder.path().c_str());
    return true;
}

} // namespace
} // namespace parley::bench

int main(int argc, char** argv) {
    using namespace parley::bench;
    // The folder goes with the fixture, on every way out of main.
    const std::unique_ptr<Fixture> f = startBenchmarks(argc, argv, prepare);
    if (!f)
        return 1;
    fixture = f.get();

    const auto ms = benchmark::kMillisecond;
    benchmark::RegisterBenchmark("csv_import/tlktool", importCommand)->Unit(ms)->UseRealTime();
    benchmark::RegisterBenchmark("csv_import/in_memory", importInMemory)->Unit(ms)->UseRealTime();
    benchmark::RegisterBenchmark("csv_import/csv_reader", pythonCsvReader)
        ->Unit(ms)
        ->UseManualTime();

    MedianReporter reporter;
    runBenchmarks(reporter);
    std::printf("\nratios of medians (same run):\n");
    return printRatios(reporter, {{"CSV import command / python3 csv.reader", "csv_import/tlktool",
                                   "csv_import/csv_reader", 1},
                                  {"CSV import in memory / python3 csv.reader",
                                   "csv_import/in_memory", "csv_import/csv_reader", 1}})
               ? 0
               : 1;
}
