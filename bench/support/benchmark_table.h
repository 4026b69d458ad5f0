#pragma once

#include "talktable/entry_table.h"

#include <cstdint>
#include <string>

namespace parley::bench {

// What the generated texts are like.
enum class TextMix {
    // 20% empty texts, most of the others 20-200 bytes (short ones more often), one in 200 of
    // 2000-3000 bytes; a line feed every 61 bytes. About 12 MB as a file for 120000 entries.
    Short,
    // As real tables with long dialogue hold: 20% empty, most 20-400 bytes, one in ten of
    // 400-3000 bytes and one in 200 of 3000-65535 bytes, lines broken by CR LF at word ends.
    // About 38 MB as a file for 120000 entries.
    LongCrLf,
};

// Fills an empty table with `count` entries of the mix. The same seed gives the same table.
void fillBenchmarkTable(talktable::EntryTable& table, std::uint32_t count, std::uint32_t seed = 1,
                        TextMix mix = TextMix::Short);

// Removes every entry, freeing their texts, as a table is before the first Open.
void emptyTable(talktable::EntryTable& table);

// Writes such a table to `path` and answers the file's size in bytes (0 on failure).
[[nodiscard]] std::uint64_t writeBenchmarkFile(const std::string& path, std::uint32_t count,
                                               std::uint32_t seed = 1,
                                               TextMix mix = TextMix::Short);

// The least a load must do, as a reference: one read() of the whole file into a new buffer,
// then the header and record checks (count, records inside the file, every text inside it, the
// texts' total). False when the file cannot be read or fails a check.
// `fresh`: the buffer is new pages from the system (as the loader takes them), given back after,
// as a loader that keeps the old table until the new file is read must take; otherwise the
// allocator's, which hands the same warm memory back on each repetition.
[[nodiscard]] bool readAndCheckFile(const std::string& path, bool fresh = false);

// Writes a valid file of `count` records of which every `step`-th (from the first) has as its
// text the same `textSize` bytes at offset 0 and the others an empty one: the worst case for
// a reader that copies each record's text. Answers the file's size (0 on failure).
[[nodiscard]] std::uint64_t writeOneTextFile(const std::string& path, std::uint32_t count,
                                             std::uint32_t textSize, std::uint32_t step = 1);

} // namespace parley::bench
