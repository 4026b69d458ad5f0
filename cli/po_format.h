#pragma once

#include "cli/csv_format.h"
#include "cli/support.h"

#include <string>
#include <vector>

namespace parley::tlktool {

// A gettext template: one message per non-empty text, msgctxt the entry number, msgid the
// text, the misc name as a comment for the translator.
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
// the original's text is refused. The PO file is read with libgettextpo.
PoImported importPo(const std::string& path, CodePage page, EntryTable& table);

} // namespace parley::tlktool
