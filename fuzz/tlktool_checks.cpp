/*
 * Feeds arbitrary input to tlktool's JSON, CSV and PO imports and to a JSON round trip of a loaded
 * talk table, and answers the first broken rule or an empty string. Imports run inside refusedOr,
 * which separates a proper refusal, where the check has nothing more to test, from an unexpected
 * exception. What is accepted must satisfy tableRules and survive being exported and imported
 * again. The checks share two scratch tables, so they cannot run at the same time.
 */
#include "fuzz/tlktool_checks.h"

#include "cli/csv_format.h"
#include "cli/json_format.h"
#include "cli/po_format.h"
#include "cli/support.h"
#include "fuzz/table_content.h"
#include "tests/talktable/memory_file_system.h"

#include "talktable/talk_table_file.h"

#include <cstdio>
#include <memory>

namespace parley::fuzz {
namespace {

using talktable::CodePage;
using talktable::EntryTable;
using tlktool::Failure;

// One table for the whole run: a table's storage is large, and each import empties it.
EntryTable& scratch(std::size_t which) {
    // Slot 0 holds the table under test and slot 1 the one imported from its export; other values
    // are out of range. Asking for a slot again empties it, also for whoever still holds the
    // earlier reference.
    static auto tables = std::make_unique<EntryTable[]>(2);
    tables[which].removeAllEntries();
    return tables[which];
}

std::string tableRules(const EntryTable& table) {
    if (table.entryCount() > talktable::MaxEntries)
        return "more than MaxEntries entries";
    return textsProblem(table);
}

// Runs `body`; a Failure is a refusal, anything else a broken rule.
template <typename Body> std::string refusedOr(Body body, bool& accepted) {
    // Cleared first, so that leaving body by an exception counts as not accepted. An empty answer
    // alone does not mean success: callers need accepted to tell a refusal from an import that
    // went through.
    accepted = false;
    try {
        body();
        accepted = true;
        return {};
    } catch (const Failure& failure) {
        if (std::string_view(failure.what()).empty())
            return "a refusal without a message";
        return {};
    } catch (const std::exception& error) {
        return std::string("an exception other than a refusal: ") + error.what();
    }
}

CodePage pageFrom(unsigned char byte) {
    // The remainder turns any byte into a valid index, so no input is wasted on an unknown page.
    return talktable::AllCodePages[byte % talktable::AllCodePages.size()];
}

} // namespace

std::string checkJsonImportOn(std::string_view input) {
    EntryTable& table = scratch(0);
    bool accepted = false;
    // Leaves in two cases with one return: a broken rule gives its description, a plain refusal
    // gives the empty string.
    if (std::string problem = refusedOr(
            [&] { tlktool::importJson(input, "in.json", std::nullopt, table); }, accepted);
        !problem.empty() || !accepted)
        return problem;
    if (std::string problem = tableRules(table); !problem.empty())
        return problem;
    // Exported in the page the import used, the table comes back the same.
    for (const CodePage page : talktable::AllCodePages) {
        const std::string json = tlktool::exportJson(table, page);
        // Emptied on each round, so entries from the previous page's import cannot hide a loss in
        // this one.
        EntryTable& again = scratch(1);
        bool reaccepted = false;
        std::string problem = refusedOr(
            [&] { tlktool::importJson(json, "again.json", std::nullopt, again); }, reaccepted);
        if (!problem.empty())
            return problem;
        if (!reaccepted)
            return "its own export is refused";
        // Copies are compared, so clearing the offsets below leaves the table itself unchanged for
        // the next page's export.
        TableContent first = contentOf(table);
        TableContent second = contentOf(again);
        // stringOffset is the one field that no export carries: a save recomputes it.
        for (auto& record : first.records)
            record.setStringOffset(0);
        for (auto& record : second.records)
            record.setStringOffset(0);
        if (first != second)
            return std::string("export and import in ") +
                   std::string(talktable::codePageName(page)) + " change the table";
        // One code page is enough to show a text survives; the rest only for small tables.
        if (table.entryCount() > 64)
            break;
    }
    return {};
}

std::string checkCsvImportOn(std::string_view input) {
    EntryTable& table = scratch(0);
    bool accepted = false;
    if (std::string problem = refusedOr(
            [&] { tlktool::importCsv(input, "in.csv", CodePage::Windows1252, table); }, accepted);
        !problem.empty() || !accepted)
        return problem;
    if (std::string problem = tableRules(table); !problem.empty())
        return problem;
    // With the formula guard on both sides (the default) and off on both, the round trip is
    // exact.
    for (const bool guard : {true, false}) {
        const std::string csv = tlktool::exportCsv(table, {CodePage::Windows1252, false, guard});
        EntryTable& again = scratch(1);
        tlktool::CsvReading reading;
        // Has to equal the guard given to exportCsv above; with the two sides set differently, the
        // cells need not come back as they were.
        reading.formulaGuard = guard;
        bool reaccepted = false;
        if (std::string problem = refusedOr(
                [&] {
                    tlktool::importCsv(csv, "again.csv", CodePage::Windows1252, again, reading);
                },
                reaccepted);
            !problem.empty())
            return problem;
        if (!reaccepted)
            return "its own export is refused";
        if (contentOf(table) != contentOf(again))
            return guard ? "export and import change the table"
                         : "export and import without the formula guard change the table";
        // The cells decide what the guard does; a large table only repeats them.
        if (table.entryCount() > 64)
            break;
    }
    return {};
}

std::string checkPoImportOn(std::string_view input) {
    EntryTable& table = scratch(0);
    // A PO import works on a table that already has its entries, so it gets a small original. The
    // samples cover plain text, a line feed, an empty text, a byte outside ASCII and a carriage
    // return with line feed. Count must match the number of samples.
    const char* texts[] = {"Hello", "Two\nlines", "", "caf\xE9", "Cr\r\nlf"};
    constexpr std::uint32_t Count = 5;
    for (std::uint32_t i = 0; i < Count; ++i) {
        table.appendBlankEntry();
        table.setEntryText(i, texts[i]);
    }
    bool accepted = false;
    std::string problem = refusedOr(
        [&] { tlktool::importPoText(input, "in.po", CodePage::Windows1250, table); }, accepted);
    if (!problem.empty())
        return problem;
    // Tested before accepted is looked at: even a refused import must keep the five entries and,
    // by the next test, the table's rules.
    if (table.entryCount() != Count)
        return "the original's entry count changed";
    if (std::string broken = tableRules(table); !broken.empty() || !accepted)
        return broken;
    // What it accepted exports, and the export's template imports back changing nothing.
    const std::string pot = tlktool::exportPo(table, {CodePage::Windows1250, false});
    // The template goes back into the same table, since its messages refer to the entries there.
    // The content is therefore recorded first, as there is no second table to compare with.
    const TableContent before = contentOf(table);
    bool reaccepted = false;
    if (std::string again =
            refusedOr([&] { tlktool::importPoText(pot, "again.po", CodePage::Windows1250, table); },
                      reaccepted);
        !again.empty())
        return again;
    if (!reaccepted)
        return "its own export is refused";
    if (contentOf(table) != before)
        return "importing its own export changes the table";
    return {};
}

std::string checkJsonRoundTripOn(std::string_view bytes) {
    if (bytes.empty())
        return {};
    // The first byte picks the code page and the rest is the talk-table file, so the fuzzer can
    // vary both on their own. Empty input has no such byte and is passed over above.
    const CodePage page = pageFrom(static_cast<unsigned char>(bytes[0]));
    testing::MemoryFileSystem files;
    files.setFile("in.tlk", std::string(bytes.substr(1)));
    EntryTable& table = scratch(0);
    {
        talktable::TalkTableFile file(files);
        if (!file.openForReading("in.tlk").ok() || !file.readInto(table).ok())
            return {}; // the reader's own fuzzer covers refusals
    }
    auto save = [&files](EntryTable& from, const std::string& path) {
        talktable::TalkTableFile file(files);
        return file.openForWriting(path).ok() && file.writeFrom(from).ok();
    };
    // Exported before the save, so nothing that saving writes into the table can influence the
    // JSON.
    const std::string json = tlktool::exportJson(table, page);
    if (!save(table, "saved.tlk"))
        return "the loaded table does not save";
    EntryTable& imported = scratch(1);
    bool accepted = false;
    if (std::string problem = refusedOr(
            [&] { tlktool::importJson(json, "export.json", std::nullopt, imported); }, accepted);
        !problem.empty())
        return problem;
    if (!accepted)
        return "the export of a loaded table is refused";
    if (!save(imported, "imported.tlk"))
        return "the imported table does not save";
    // Saved bytes are compared instead of table contents because the loaded table may hold the
    // input's own string offsets. Saving both tables recomputes the offsets, so what differs
    // afterwards is a real loss in the export or import.
    if (*files.file("saved.tlk") != *files.file("imported.tlk"))
        return std::string("import of the export in ") +
               std::string(talktable::codePageName(page)) + " differs from the save";
    return {};
}

} // namespace parley::fuzz
