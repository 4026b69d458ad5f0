#pragma once

#include "editor/replace_text.h"
#include "editor/table_change.h"
#include "talktable/entry_table.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace parley::editor {

// What a replacement in the table did.
struct ReplaceResult {
    // The changes as one step ("replace in entry 7", "replace in 42 entries"); null when no
    // entry changed.
    std::unique_ptr<TableChange> step;
    std::uint32_t changed = 0;
    std::vector<RefusedEntry> refused; // in entry order
    std::uint32_t unchanged = 0;       // entries whose matches gave the same bytes again
    // Set when the expression failed on an entry: then nothing changed.
    std::optional<std::uint32_t> failedEntry;
    std::string error;
};

// Replaces every match in every entry of the table (or only in entry `only`), each result
// stored as it is made, then shows the changed rows (the list hidden meanwhile when there are
// several). Of each changed record only the misc name and the text's size change; a changed
// misc name sets flags byte 0 as an edit does. An entry whose result the table cannot take is
// left as it is and listed. An expression that fails on an entry takes every change back.
// Throws std::bad_alloc with the table as it was.
[[nodiscard]] ReplaceResult replaceInTable(talktable::EntryTable& table, EntryRows& rows,
                                           const TextReplacer& replacer,
                                           std::optional<std::uint32_t> only = std::nullopt);

} // namespace parley::editor
