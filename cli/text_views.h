#pragma once

#include "cli/support.h"

#include "talktable/table_layout.h"

#include <string>

namespace parley::tlktool {

// A stable line-oriented text of every entry, for reading and for `git diff` (textconv): a
// line "[number]" with the misc name and whatever record bytes are not the default, then the
// text's lines, each indented by two spaces. Control bytes and backslashes are escaped.
[[nodiscard]] std::string dumpTable(const EntryTable& table, CodePage page);

// What `info` prints, the findings of layoutFindings among it.
[[nodiscard]] std::string describeTable(const std::string& path, const EntryTable& table,
                                        const talktable::TableLayout& layout);
// One line per way in which the file differs from what a save would write; empty if none.
[[nodiscard]] std::vector<std::string> layoutFindings(const EntryTable& table,
                                                      const talktable::TableLayout& layout);

// Entry by entry, what changed from `before` to `after`; empty when the tables are equal.
[[nodiscard]] std::string diffTables(const EntryTable& before, const EntryTable& after,
                                     CodePage page);

// Whether the misc-name area is what an edit writes for the name it holds.
[[nodiscard]] bool nameAreaAsWritten(const talktable::EntryRecord& record);

} // namespace parley::tlktool
