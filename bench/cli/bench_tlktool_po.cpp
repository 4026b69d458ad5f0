// tlktool's PO import next to its JSON import of the same table, in the same run (repetitions
// interleaved): the 120000-entry benchmark table with every empty text filled, so that each
// entry has a message; the PO is its export with every msgstr a changed copy of the msgid, so
// that the import writes every text. Both are timed as tlktool runs them (the functions its
// main() calls, base load and synced save included), without the process start.
// For the choice of PO reader, the same PO is read in memory by tlktool's reader (messages
// only, no table) and by libgettextpo's po_file_read (from the file, all messages iterated).

#include "bench/cli/benchmark_files.h"
#include "bench/support/benchmark_table.h"
#include "bench/support/median_reporter.h"
#include "bench/support/temp_folder.h"
#include "cli/commands.h"
#include "cli/json_format.h"
#include "cli/po_format.h"
#include "cli/po_reader.h"
#include "cli/support.h"
#include "talktable/talk_table_file.h"

#include <benchmark/benchmark.h>
#include <gettext-po.h>

#include <cstdio>
#include <memory>
#include <string>

namespace parley::bench {
namespace {

using talktable::CodePage;
using talktable::EntryTable;

struct Fixture {
    TempFolder folder{"bench-tlktool-po"};
    std::string tablePath;
    std::string jsonPath;
    std::string poPath;
    std::string outPath;
    std::string po;
    EntryTable table;
};

Fixture* fixture = nullptr;

tlktool::Options importOptions(const std::string& input) {
    tlktool::Options options;
    options.input = input;
    options.output = fixture->outPath;
    return options;
}

void importPoCommand(benchmark::State& state) {
    tlktool::Options options = importOptions(fixture->poPath);
    options.base = fixture->tablePath;
    for (auto _ : state)
        if (tlktool::runImport(options) != tlktool::Success)
            return state.SkipWithError("PO import failed");
}

void importJsonCommand(benchmark::State& state) {
    const tlktool::Options options = importOptions(fixture->jsonPath);
    for (auto _ : state)
        if (tlktool::runImport(options) != tlktool::Success)
            return state.SkipWithError("JSON import failed");
}

void readWithTlktool(benchmark::State& state) {
    for (auto _ : state) {
        std::size_t bytes = 0;
        const tlktool::PoReadResult read = tlktool::readPo(
            fixture->po, [&](const tlktool::PoMessage& m) { bytes += m.msgstr[0].size(); });
        if (!read.ok)
            return state.SkipWithError(read.error.c_str());
        benchmark::DoNotOptimize(bytes);
    }
}

void quiet(int, po_message_t, const char*, std::size_t, std::size_t, int, const char*) {}
void quiet2(int, po_message_t, const char*, std::size_t, std::size_t, int, const char*,
            po_message_t, const char*, std::size_t, std::size_t, int, const char*) {}

void readWithGettext(benchmark::State& state) {
    const po_xerror_handler handler = {quiet, quiet2};
    for (auto _ : state) {
        po_file_t file = po_file_read(fixture->poPath.c_str(), &handler);
        if (file == nullptr)
            return state.SkipWithError("po_file_read failed");
        std::size_t bytes = 0;
        po_message_iterator_t messages = po_message_iterator(file, nullptr);
        while (po_message_t message = po_next_message(messages))
            bytes += std::string_view(po_message_msgstr(message)).size();
        po_message_iterator_free(messages);
        po_file_free(file);
        benchmark::DoNotOptimize(bytes);
    }
}

// The export with each msgstr the msgid's strings, their letters a-z made A-Z.
std::string translated(const std::string& pot) {
    std::string out;
    out.reserve(pot.size() * 2);
    std::string msgid;
    bool inMsgid = false;
    for (std::size_t at = 0; at < pot.size();) {
        const std::size_t end = pot.find('\n', at);
        const std::string_view line(pot.data() + at, end - at);
        at = end + 1;
        if (line.starts_with("msgid ")) {
            msgid.assign(line.substr(6));
            msgid += '\n';
            inMsgid = true;
        } else if (inMsgid && line.starts_with("\"")) {
            msgid += line;
            msgid += '\n';
        } else if (line == "msgstr \"\"" && msgid != "\"\"\n") {
            out += "msgstr ";
            for (const char c : msgid)
                out += c >= 'a' && c <= 'z' && c != 'n' ? static_cast<char>(c - 32) : c;
            inMsgid = false;
            continue;
        } else {
            inMsgid = false;
        }
        out += line;
        out += '\n';
    }
    return out;
}

bool prepare(Fixture& f) {
    if (!f.folder.ok())
        return false;
    f.tablePath = f.folder.file("table.tlk");
    f.jsonPath = f.folder.file("table.json");
    f.poPath = f.folder.file("table.po");
    f.outPath = f.folder.file("out.tlk");
    fillBenchmarkTable(f.table, talktable::MaxEntries);
    for (std::uint32_t i = 0; i < f.table.entryCount(); ++i)
        if (f.table.entryTextBytes(i).empty())
            f.table.setEntryText(i, "filled " + std::to_string(i));
    tlktool::saveTable(f.tablePath, f.table);
    tlktool::writeOutput(f.jsonPath, tlktool::exportJson(f.table, CodePage::Windows1252));
    f.po = translated(tlktool::exportPo(f.table, {CodePage::Windows1252, false}));
    tlktool::writeOutput(f.poPath, f.po);
    std::size_t messages = 0;
    (void)tlktool::readPo(f.po, [&](const tlktool::PoMessage&) { ++messages; });
    std::printf("benchmark table: %u entries; PO %zu bytes, %zu messages with the header; in %s\n",
                f.table.entryCount(), f.po.size(), messages, f.folder.path().c_str());
    return messages == talktable::MaxEntries + 1;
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
    benchmark::RegisterBenchmark("import_po/tlktool", importPoCommand)->Unit(ms)->UseRealTime();
    benchmark::RegisterBenchmark("import_json/tlktool", importJsonCommand)->Unit(ms)->UseRealTime();
    benchmark::RegisterBenchmark("read_po/tlktool_reader", readWithTlktool)
        ->Unit(ms)
        ->UseRealTime();
    benchmark::RegisterBenchmark("read_po/libgettextpo", readWithGettext)->Unit(ms)->UseRealTime();

    MedianReporter reporter;
    runBenchmarks(reporter);
    std::printf("\nratios of medians (same run):\n");
    return printRatios(
               reporter,
               {{"PO import / JSON import", "import_po/tlktool", "import_json/tlktool", 2},
                ratioHeading("PO reader (messages only), libgettextpo against tlktool's:"),
                {"libgettextpo / tlktool", "read_po/libgettextpo", "read_po/tlktool_reader", 0}})
               ? 0
               : 1;
}
