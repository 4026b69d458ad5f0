#pragma once

#include "editor/replace_text.h"
#include "editor/table_change.h"
#include "talktable/entry_table.h"

#include <memory>

namespace parley::editor {

// Makes the plan's changes to the table and their rows (hidden meanwhile when there are
// several), and answers them as one step: "replace in entry 7", "replace in 42 entries". The
// bytes of each record that the replacement does not concern stay as they were; a changed
// misc name sets flags byte 0 as an edit does. Throws std::bad_alloc with the table as it was.
// Precondition: the plan has changes and was made on the table as it is.
[[nodiscard]] std::unique_ptr<TableChange>
applyReplacement(talktable::EntryTable& table, EntryRows& rows, const ReplacePlan& plan);

} // namespace parley::editor
