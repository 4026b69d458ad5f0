#pragma once

#include "cli/csv_format.h"
#include "cli/support.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace parley::tlktool {

// The extracted comment that marks a message whose text has CR LF for every line break: the
// msgid and msgstr then carry plain line feeds, and import writes CR LF back. Longer than any
// misc name, so that a name comment is never taken for it.
inline constexpr std::string_view CrLfMarker = "tlktool: CR LF line breaks";

// What the PO header says beyond the texts' code page.
struct PoHeader {
    std::string project;  // Project-Id-Version; empty: "talk-table"
    std::string language; // Language; empty in a template
    std::string date;     // POT-Creation-Date and PO-Revision-Date; empty: now, in UTC
};

// The project name a table's file gives: its name without folders and extension.
[[nodiscard]] std::string poProjectOf(const std::string& path);

// A gettext template: one message per non-empty text, msgctxt the entry number, msgid the
// text, the misc name as an extracted comment for the translator. Written to `write` as it
// goes, in pieces of at most about 64 KB (a longer text is one piece of its own).
void writePo(const EntryTable& table, const TextExportOptions& options, const PoHeader& header,
             const std::function<void(std::string_view)>& write);
// The same collected into one string.
[[nodiscard]] std::string exportPo(const EntryTable& table, const TextExportOptions& options,
                                   const PoHeader& header);
[[nodiscard]] std::string exportPo(const EntryTable& table, const TextExportOptions& options);

// What importPo found besides the texts: the code page the msgids were compared in (the
// header's X-Talk-Table-Encoding, else the import's), and per entry whether a msgstr was
// written into it (the others keep the original's bytes).
struct PoImported {
    CodePage originalPage = CodePage::Windows1252;
    std::vector<bool> translated;
};

// Writes each translated msgstr into its entry of `table` (the original, already loaded):
// untranslated and fuzzy messages keep the original text, and a message whose msgid is not
// the original's text is refused. `path` "-" reads standard input.
PoImported importPo(const std::string& path, CodePage page, EntryTable& table);
// The same from PO text in memory; messages name `source`.
PoImported importPoText(std::string_view text, const std::string& source, CodePage page,
                        EntryTable& table);

} // namespace parley::tlktool
