// tlktool's conversions on the 120000-entry benchmark file, each next to its limit measured in
// the same run (repetitions interleaved):
//   export --to json -o FILE: against the core load plus one write() of the same output bytes;
//   import FILE.json -o OUT:  against one read() of the JSON plus the core save of the table;
//   dump -o FILE:             against the core load plus one write() of the same output bytes.
// The commands are timed as tlktool runs them (the functions its main() calls), without the
// process start. The program's output files are synced and renamed into place, so the limits'
// writes are synced too; the core save syncs on both sides. For the choice of JSON reader, the
// same JSON is also parsed by nlohmann::json (a DOM only, no table built) next to the import's
// own reading (RapidJSON's event reader, table built, nothing saved).

#include "bench/cli/benchmark_files.h"
#include "bench/support/benchmark_table.h"
#include "bench/support/median_reporter.h"
#include "bench/support/temp_folder.h"
#include "cli/commands.h"
#include "cli/json_format.h"
#include "cli/support.h"
#include "cli/text_views.h"
#include "talktable/talk_table_file.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace parley::bench {
namespace {

using talktable::CodePage;
using talktable::EntryTable;
using talktable::TalkTableFile;

struct Fixture {
    TempFolder folder{"bench-tlktool"};
    std::string tablePath;
    std::string jsonPath;
    std::string outPath;
    std::string limitPath;
    std::string json; // the export of the table
    std::string dump;
    EntryTable table;
    EntryTable scratch;
};

Fixture* fixture = nullptr;

void fail(benchmark::State& state, const std::string& what) {
    state.SkipWithError((what + ": " + std::strerror(errno)).c_str());
}

tlktool::Options commandOptions() {
    tlktool::Options options;
    options.err = stderr;
    options.out = stdout;
    return options;
}

void exportCommand(benchmark::State& state) {
    tlktool::Options options = commandOptions();
    options.input = fixture->tablePath;
    options.format = "json";
    options.output = fixture->outPath;
    for (auto _ : state)
        if (tlktool::runExport(options) != tlktool::Success)
            return state.SkipWithError("export failed");
}

void importCommand(benchmark::State& state) {
    tlktool::Options options = commandOptions();
    options.input = fixture->jsonPath;
    options.output = fixture->outPath;
    for (auto _ : state)
        if (tlktool::runImport(options) != tlktool::Success)
            return state.SkipWithError("import failed");
}

void dumpCommand(benchmark::State& state) {
    tlktool::Options options = commandOptions();
    options.input = fixture->tablePath;
    options.output = fixture->outPath;
    for (auto _ : state)
        if (tlktool::runDump(options) != tlktool::Success)
            return state.SkipWithError("dump failed");
}

bool coreLoad(EntryTable& table) {
    TalkTableFile file;
    return file.openForReading(fixture->tablePath).ok() && file.readInto(table).ok();
}

// One write() of the bytes to a new file, synced.
bool writeOnce(const std::string& bytes) {
    ::unlink(fixture->limitPath.c_str());
    const int fd =
        ::open(fixture->limitPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                    ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// The core load into a table that holds the file, as each export or dump does into its own.
void loadAndWriteLimit(benchmark::State& state, const std::string& bytes) {
    for (auto _ : state) {
        auto table = std::make_unique<EntryTable>();
        if (!coreLoad(*table))
            return state.SkipWithError("load failed");
        if (!writeOnce(bytes))
            return fail(state, "write");
    }
}

void exportLimit(benchmark::State& state) {
    loadAndWriteLimit(state, fixture->json);
}

void dumpLimit(benchmark::State& state) {
    loadAndWriteLimit(state, fixture->dump);
}

void importLimit(benchmark::State& state) {
    const std::size_t size = fixture->json.size();
    for (auto _ : state) {
        const int fd = ::open(fixture->jsonPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return fail(state, "open");
        auto bytes = std::make_unique_for_overwrite<char[]>(size);
        const ssize_t got = ::read(fd, bytes.get(), size);
        ::close(fd);
        if (got != static_cast<ssize_t>(size))
            return fail(state, "read");
        benchmark::DoNotOptimize(bytes.get());
        TalkTableFile file;
        if (!file.openForWriting(fixture->limitPath).ok() || !file.writeFrom(fixture->table).ok())
            return state.SkipWithError("save failed");
    }
}

void readWithRapidjson(benchmark::State& state) {
    for (auto _ : state)
        tlktool::importJson(fixture->json, "bench.json", std::nullopt, fixture->scratch);
}

void readWithNlohmann(benchmark::State& state) {
    for (auto _ : state) {
        nlohmann::json document = nlohmann::json::parse(fixture->json);
        benchmark::DoNotOptimize(document);
    }
}

bool prepare(Fixture& f) {
    if (!f.folder.ok())
        return false;
    f.tablePath = f.folder.file("table.tlk");
    f.jsonPath = f.folder.file("table.json");
    f.outPath = f.folder.file("out");
    f.limitPath = f.folder.file("limit");
    const std::uint64_t size = writeBenchmarkFile(f.tablePath, talktable::MaxEntries);
    if (size == 0)
        return false;
    TalkTableFile file;
    if (!file.openForReading(f.tablePath).ok() || !file.readInto(f.table).ok())
        return false;
    f.json = tlktool::exportJson(f.table, CodePage::Windows1252);
    f.dump = tlktool::dumpTable(f.table, CodePage::Windows1252);
    tlktool::writeOutput(f.jsonPath, f.json);
    std::printf("benchmark file: %u entries, %llu bytes; JSON %zu bytes; dump %zu bytes; in %s\n",
                f.table.entryCount(), static_cast<unsigned long long>(size), f.json.size(),
                f.dump.size(), f.folder.path().c_str());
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
    benchmark::RegisterBenchmark("export_json/tlktool", exportCommand)->Unit(ms)->UseRealTime();
    benchmark::RegisterBenchmark("export_json/limit", exportLimit)->Unit(ms)->UseRealTime();
    benchmark::RegisterBenchmark("import_json/tlktool", importCommand)->Unit(ms)->UseRealTime();
    benchmark::RegisterBenchmark("import_json/limit", importLimit)->Unit(ms)->UseRealTime();
    benchmark::RegisterBenchmark("dump/tlktool", dumpCommand)->Unit(ms)->UseRealTime();
    benchmark::RegisterBenchmark("dump/limit", dumpLimit)->Unit(ms)->UseRealTime();
    benchmark::RegisterBenchmark("read_json/rapidjson_import", readWithRapidjson)
        ->Unit(ms)
        ->UseRealTime();
    benchmark::RegisterBenchmark("read_json/nlohmann_parse", readWithNlohmann)
        ->Unit(ms)
        ->UseRealTime();

    MedianReporter reporter;
    runBenchmarks(reporter);
    std::printf("\nratios of medians (same run):\n");
    return printRatios(reporter,
                       {{"export --to json", "export_json/tlktool", "export_json/limit", 3},
                        {"import of that JSON", "import_json/tlktool", "import_json/limit", 3},
                        {"dump", "dump/tlktool", "dump/limit", 3},
                        ratioHeading("JSON reader (in memory), nlohmann against RapidJSON:"),
                        {"nlohmann parse / import", "read_json/nlohmann_parse",
                         "read_json/rapidjson_import", 0}})
               ? 0
               : 1;
}
