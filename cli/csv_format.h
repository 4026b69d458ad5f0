#pragma once

#include "cli/output_sink.h"
#include "cli/support.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace parley::tlktool {

// RFC 4180 with a header row "id,name,text", in UTF-8, records ended by CR LF. A text keeps
// its own line breaks inside its quoted field.
struct TextExportOptions {
    CodePage page = CodePage::Windows1252;
    bool skipZeroTexts = false; // leave out entries whose text holds a zero byte
    // CSV: a cell that a spreadsheet would take for a formula (or that starts with the guard
    // itself) gets a leading "'", which the import takes off again.
    bool formulaGuard = true;
};

// Throws Failure before writing anything when a text holds a zero byte (unless skipped).
void exportCsv(const EntryTable& table, const TextExportOptions& options, OutputSink& sink);
[[nodiscard]] std::string exportCsv(const EntryTable& table, const TextExportOptions& options);

// How a sheet is read. Spreadsheets write it in their own ways: the delimiter ',', ';' or a
// tab (found from the header row unless given), columns in any order and case, with more
// columns than these (each ignored, with one note).
struct CsvReading {
    bool formulaGuard = true; // one leading "'" is taken off every cell that has one
    char delimiter = '\0';    // '\0': found from the header row
    // Told once of columns the import ignores; nothing when not given.
    std::function<void(const std::string&)> note;
};

// Without a base (an empty table) the rows make a new table, a missing id a blank entry;
// with one, each row's name and text replace that entry's and every other byte stays (a sheet
// without a name column keeps the names). Rows may come in any order. Throws Failure naming
// `source`, the line and where it helps the column, on bad input. `written`, when given, is set
// per entry of the result to whether a row wrote it.
void importCsv(std::string_view document, const std::string& source, CodePage page,
               EntryTable& table, const CsvReading& reading = {},
               std::vector<bool>* written = nullptr);

} // namespace parley::tlktool
