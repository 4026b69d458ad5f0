#pragma once

#include "cli/output_sink.h"
#include "cli/support.h"

#include "talktable/table_inspection.h"
#include "talktable/table_layout.h"

#include <cstdint>

#include <string>
#include <vector>

namespace parley::tlktool {

// A stable line-oriented text of every entry, for reading and for `git diff` (textconv): a
// line "[number]" with the misc name and whatever record bytes are not the default, then the
// text's lines, each indented by two spaces. Control bytes and backslashes are escaped. A text
// that several records share is written for the first of them only; the others' lines say
// "same text as entry N". Written to the sink as it goes.
void dumpTable(const EntryTable& table, CodePage page, OutputSink& sink);
[[nodiscard]] std::string dumpTable(const EntryTable& table, CodePage page);

// What `info` prints but the code page, the findings of layoutFindings among it.
[[nodiscard]] std::string describeTable(const std::string& path,
                                        const talktable::TableSummary& summary,
                                        const talktable::TableLayout& layout);
// One line per way in which the file of `count` entries differs from what a save would
// write; empty if none.
[[nodiscard]] std::vector<std::string> layoutFindings(std::uint32_t count,
                                                      const talktable::TableLayout& layout);
[[nodiscard]] std::vector<std::string> layoutFindings(const EntryTable& table,
                                                      const talktable::TableLayout& layout);

enum class DiffFormat { Text, Json };

// Entry by entry, what changed from `before` to `after`: changed fields with their old and new
// values, entries added or removed at the end with their names and texts. Text says nothing
// when the tables are equal; JSON is always one document. True when the tables differ.
[[nodiscard]] bool diffTables(const EntryTable& before, const EntryTable& after, CodePage page,
                              DiffFormat format, OutputSink& sink);
// The text form; empty when the tables are equal.
[[nodiscard]] std::string diffTables(const EntryTable& before, const EntryTable& after,
                                     CodePage page);

// Whether the misc-name area is what an edit writes for the name it holds.
[[nodiscard]] bool nameAreaAsWritten(const talktable::EntryRecord& record);

} // namespace parley::tlktool
