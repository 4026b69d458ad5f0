#pragma once

#include "talktable/code_page_detection.h"
#include "talktable/entry_table.h"
#include "talktable/file_result.h"
#include "talktable/table_layout.h"

#include <cstdint>
#include <optional>

namespace parley::talktable {

class FileSystem;

// What a look at a table tells without editing it: counts over its records and texts.
struct TableSummary {
    std::uint32_t entries = 0;
    std::uint64_t textBytes = 0;
    std::uint32_t named = 0;       // entries with a misc name
    std::uint32_t emptyTexts = 0;  // entries whose text is empty
    std::uint32_t zeroTexts = 0;   // entries whose text holds a zero byte
    std::uint32_t largest = 0;     // the first entry of the largest text, when there is one
    std::uint32_t largestSize = 0; // its size; 0 when every text is empty

    friend bool operator==(const TableSummary&, const TableSummary&) = default;
};

// A file looked at as a whole: what the table in it holds, how the file lays it out, and
// (when asked for) the code page its texts look like.
struct TableInspection {
    TableSummary summary;
    TableLayout layout;
    std::optional<CodePageGuess> codePage;
};

// The same counts over a table in memory.
[[nodiscard]] TableSummary summaryOf(const EntryTable& table);

// Reads the open file `fd` once, from its start, as TalkTableFile::readInto reads it, and
// refuses it with the same status and reason where readInto would; but the texts pass through
// a small window instead of into memory when they lie in order, as a save writes them.
// `codePage`: also the code page the names and texts look like.
[[nodiscard]] FileResult inspectTable(FileSystem& files, int fd, TableInspection& inspection,
                                      bool codePage);

} // namespace parley::talktable
