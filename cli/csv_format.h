#pragma once

#include "cli/support.h"

#include <string>
#include <string_view>
#include <vector>

namespace parley::tlktool {

// RFC 4180 with a header row "id,name,text", in UTF-8, records ended by CR LF. A text keeps
// its own line breaks inside its quoted field.
struct TextExportOptions {
    CodePage page = CodePage::Windows1252;
    bool skipZeroTexts = false; // leave out entries whose text holds a zero byte
};

[[nodiscard]] std::string exportCsv(const EntryTable& table, const TextExportOptions& options);

// Without a base (an empty table) the rows make a new table, a missing id a blank entry;
// with one, each row's name and text replace that entry's and every other byte stays. Rows
// may come in any order. Throws Failure naming `source` and the line on bad input. `written`, when
// given, is set per entry of the result to whether a row wrote it.
void importCsv(std::string_view document, const std::string& source, CodePage page,
               EntryTable& table, std::vector<bool>* written = nullptr);

} // namespace parley::tlktool
