// Loading and saving the 120000-entry table, each next to its limit measured in the same run:
//   load: the file into an empty table, against one read() of the whole file plus one
//         allocation and copy per text into empty slots (the emptying is not timed on either
//         side, so both sides do the stated work and nothing else);
//   save: one write() of the same bytes to a new file.
// Open and close are counted on both sides. Saves are measured with fsync on both sides (a real
// save syncs) and, for comparison, with fsync left out on both sides. Further lines show a load
// that replaces the same file already in the table: against a limit that replaces each old
// text as soon as its new one exists (the allocator then gets back blocks of the very sizes it
// is about to hand out again, which no load of a different file gets), and against a limit
// that keeps the old texts until all new ones exist, as a load that changes nothing on failure
// must. A bare write() whose file replaces the old by rename shows what the safe save's rename
// costs. A load that replaces the table is also set against the least any load must do: one
// read() of the file into a new buffer plus the header and record checks, that buffer the
// allocator's warm memory or, for comparison, fresh pages from the system. Ratios of the
// medians are printed at the end.

#include "bench/support/benchmark_table.h"
#include "bench/support/median_reporter.h"
#include "bench/support/temp_folder.h"
#include "talktable/file_system.h"
#include "talktable/talk_table_file.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace parley::bench {
namespace {

using talktable::EntryTable;
using talktable::TalkTableFile;

// The real file system with fsync turned into a no-op, for the saves measured without it.
class NoSyncFileSystem : public talktable::PosixFileSystem {
public:
    int fsync(int) override { return 0; }
};

struct Fixture {
    TempFolder folder{"bench-talktable"};
    std::string tablePath;           // the generated file, read by the loads
    std::string savePath;            // written by the table's saves
    std::string limitPath;           // written by the limit's writes
    std::string fileBytes;           // the generated file's bytes
    std::vector<std::size_t> textAt; // where each text lies in the file
    std::vector<std::size_t> textSize;
    EntryTable table;
};

Fixture* fixture = nullptr;

void fail(benchmark::State& state, const std::string& what) {
    state.SkipWithError((what + ": " + std::strerror(errno)).c_str());
}

// Into an empty table, or (EmptyFirst false) over the same file already in the table, as when
// it is opened again.
template <bool EmptyFirst> void loadTable(benchmark::State& state) {
    for (auto _ : state) {
        if (EmptyFirst) {
            state.PauseTiming();
            // Untimed: the texts go back to the allocator as before a first Open.
            emptyTable(fixture->table);
            state.ResumeTiming();
        }
        TalkTableFile file;
        if (!file.openForReading(fixture->tablePath).ok() || !file.readInto(fixture->table).ok()) {
            state.SkipWithError("load failed");
            break;
        }
    }
}

// The limit's one read() of the whole file; null when it fails.
std::unique_ptr<char[]> readFileOnce() {
    const int fd = ::open(fixture->tablePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    const std::size_t size = fixture->fileBytes.size();
    auto bytes = std::make_unique_for_overwrite<char[]>(size);
    const ssize_t got = ::read(fd, bytes.get(), size);
    ::close(fd);
    if (got != static_cast<ssize_t>(size))
        return nullptr;
    return bytes;
}

// One allocation and copy per text; each replaces what its slot held once it exists.
void copyTexts(const char* bytes, std::unique_ptr<char[]>* slots) {
    for (std::size_t i = 0; i < fixture->textSize.size(); ++i) {
        const std::size_t textSize = fixture->textSize[i];
        auto text = std::make_unique_for_overwrite<char[]>(textSize + 1);
        std::memcpy(text.get(), bytes + fixture->textAt[i], textSize);
        text[textSize] = '\0';
        slots[i] = std::move(text);
    }
}

void loadLimitFromEmpty(benchmark::State& state) {
    const std::size_t count = fixture->textSize.size();
    auto texts = std::make_unique<std::unique_ptr<char[]>[]>(count);
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = count; i-- > 0;)
            texts[i].reset();
        state.ResumeTiming();
        const auto bytes = readFileOnce();
        if (bytes == nullptr)
            return fail(state, "read");
        copyTexts(bytes.get(), texts.get());
        benchmark::DoNotOptimize(texts.get());
    }
}

void loadLimitReplacing(benchmark::State& state) {
    auto texts = std::make_unique<std::unique_ptr<char[]>[]>(fixture->textSize.size());
    for (auto _ : state) {
        const auto bytes = readFileOnce();
        if (bytes == nullptr)
            return fail(state, "read");
        copyTexts(bytes.get(), texts.get());
        benchmark::DoNotOptimize(texts.get());
    }
}

// The same work when the old texts have to outlive the new ones, as they must for a load that
// leaves the table alone until the whole file is in: all new texts first, then the old go.
void loadLimitKeepingOld(benchmark::State& state) {
    const std::size_t count = fixture->textSize.size();
    auto texts = std::make_unique<std::unique_ptr<char[]>[]>(count);
    for (auto _ : state) {
        const auto bytes = readFileOnce();
        if (bytes == nullptr)
            return fail(state, "read");
        auto fresh = std::make_unique<std::unique_ptr<char[]>[]>(count);
        copyTexts(bytes.get(), fresh.get());
        for (std::size_t i = 0; i < count; ++i)
            texts[i] = std::move(fresh[i]);
        benchmark::DoNotOptimize(texts.get());
    }
}

// The least a load must do: one read() into a new buffer and the header and record checks.
template <bool Fresh> void readAndCheck(benchmark::State& state) {
    for (auto _ : state)
        if (!readAndCheckFile(fixture->tablePath, Fresh))
            return fail(state, "read and check");
}

template <bool Sync> void saveTable(benchmark::State& state) {
    NoSyncFileSystem noSync;
    for (auto _ : state) {
        auto file =
            Sync ? std::make_unique<TalkTableFile>() : std::make_unique<TalkTableFile>(noSync);
        if (!file->openForWriting(fixture->savePath).ok() ||
            !file->writeFrom(fixture->table).ok()) {
            state.SkipWithError("save failed");
            break;
        }
    }
}

template <bool Sync> void saveLimit(benchmark::State& state) {
    for (auto _ : state) {
        ::unlink(fixture->limitPath.c_str());
        const int fd =
            ::open(fixture->limitPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return fail(state, "open");
        const ssize_t written = ::write(fd, fixture->fileBytes.data(), fixture->fileBytes.size());
        if (written != static_cast<ssize_t>(fixture->fileBytes.size()))
            return fail(state, "write");
        if (Sync && ::fsync(fd) != 0)
            return fail(state, "fsync");
        if (::close(fd) != 0)
            return fail(state, "close");
    }
}

// One write() to a new file that then replaces the old by rename, as a safe save must.
void saveLimitReplacing(benchmark::State& state) {
    const std::string temp = fixture->limitPath + ".new";
    for (auto _ : state) {
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return fail(state, "open");
        const ssize_t written = ::write(fd, fixture->fileBytes.data(), fixture->fileBytes.size());
        if (written != static_cast<ssize_t>(fixture->fileBytes.size()))
            return fail(state, "write");
        if (::close(fd) != 0)
            return fail(state, "close");
        if (::rename(temp.c_str(), fixture->limitPath.c_str()) != 0)
            return fail(state, "rename");
    }
}

bool prepare(Fixture& f) {
    if (!f.folder.ok())
        return false;
    f.tablePath = f.folder.file("table.tlk");
    f.savePath = f.folder.file("saved.tlk");
    f.limitPath = f.folder.file("limit.tlk");
    const std::uint64_t size = writeBenchmarkFile(f.tablePath, talktable::MaxEntries);
    if (size == 0)
        return false;
    TalkTableFile file;
    if (!file.openForReading(f.tablePath).ok() || !file.readInto(f.table).ok())
        return false;
    std::FILE* in = std::fopen(f.tablePath.c_str(), "rb");
    if (in == nullptr)
        return false;
    f.fileBytes.resize(size);
    const std::size_t got = std::fread(f.fileBytes.data(), 1, f.fileBytes.size(), in);
    std::fclose(in);
    if (got != size)
        return false;
    const std::size_t textData =
        talktable::loadLittle32(reinterpret_cast<const std::uint8_t*>(f.fileBytes.data()) + 16);
    for (std::uint32_t i = 0; i < f.table.entryCount(); ++i) {
        f.textAt.push_back(textData + f.table.entryRecord(i).stringOffset());
        f.textSize.push_back(f.table.entryRecord(i).stringSize());
    }
    std::printf("benchmark file: %u entries, %llu bytes, in %s\n", f.table.entryCount(),
                static_cast<unsigned long long>(size), f.folder.path().c_str());
    return true;
}

} // namespace
} // namespace parley::bench

int main(int argc, char** argv) {
    using namespace parley::bench;
    // Medians need repetitions: ten unless asked otherwise, each reported as its aggregates.
    if (!initializeBenchmarks(argc, argv, aggregatedRepetitions(10)))
        return 1;

    auto f = std::make_unique<Fixture>();
    if (!prepare(*f)) {
        std::fprintf(stderr, "cannot prepare the benchmark file\n");
        return 1;
    }
    fixture = f.get();

    const auto ms = benchmark::kMillisecond;
    benchmark::RegisterBenchmark("load_into_empty/table", loadTable<true>)->Unit(ms)->UseRealTime();
    benchmark::RegisterBenchmark("load_into_empty/limit", loadLimitFromEmpty)
        ->Unit(ms)
        ->UseRealTime();
    benchmark::RegisterBenchmark("reload/table", loadTable<false>)->Unit(ms)->UseRealTime();
    benchmark::RegisterBenchmark("reload/limit", loadLimitReplacing)->Unit(ms)->UseRealTime();
    benchmark::RegisterBenchmark("reload/limit_keeping_old", loadLimitKeepingOld)
        ->Unit(ms)
        ->UseRealTime();
    benchmark::RegisterBenchmark("reload/read_and_check", readAndCheck<false>)
        ->Unit(ms)
        ->UseRealTime();
    benchmark::RegisterBenchmark("reload/read_fresh_and_check", readAndCheck<true>)
        ->Unit(ms)
        ->UseRealTime();
    benchmark::RegisterBenchmark("save_fsync/table", saveTable<true>)->Unit(ms)->UseRealTime();
    benchmark::RegisterBenchmark("save_fsync/limit", saveLimit<true>)->Unit(ms)->UseRealTime();
    benchmark::RegisterBenchmark("save_nofsync/table", saveTable<false>)->Unit(ms)->UseRealTime();
    benchmark::RegisterBenchmark("save_nofsync/limit", saveLimit<false>)->Unit(ms)->UseRealTime();
    benchmark::RegisterBenchmark("save_nofsync/limit_replacing", saveLimitReplacing)
        ->Unit(ms)
        ->UseRealTime();

    MedianReporter reporter;
    runBenchmarks(reporter);
    std::printf("\nratios of medians (same run); the targets apply to the first three lines:\n");
    return printRatios(
               reporter,
               {{"load into empty table", "load_into_empty/table", "load_into_empty/limit", 1.5},
                {"save, fsync both", "save_fsync/table", "save_fsync/limit", 1.5},
                {"reload, read and checks", "reload/table", "reload/read_and_check", 1.5},
                ratioHeading("for comparison:"),
                {"reload, read into fresh pages", "reload/table", "reload/read_fresh_and_check",
                 1.5},
                {"reload, limit replacing", "reload/table", "reload/limit", 1.5},
                {"reload, limit keeping", "reload/table", "reload/limit_keeping_old", 1.5},
                {"save, fsync neither", "save_nofsync/table", "save_nofsync/limit", 1.5},
                {"save, neither, replace", "save_nofsync/table", "save_nofsync/limit_replacing",
                 1.5}})
               ? 0
               : 1;
}
