#pragma once

#include "talktable/entry_table.h"

#include <cstdint>
#include <string>

namespace parley::bench {

// Fills an empty table with `count` entries of the benchmark mix: 20% empty texts, most of the
// others 20-200 bytes (short ones more often), one in 200 of 2000-3000 bytes; about 12 MB as a
// file for 120000 entries. The same seed gives the same table.
void fillBenchmarkTable(talktable::EntryTable& table, std::uint32_t count, std::uint32_t seed = 1);

// Removes every entry, freeing their texts, as a table is before the first Open.
void emptyTable(talktable::EntryTable& table);

// Writes such a table to `path` and answers the file's size in bytes (0 on failure).
[[nodiscard]] std::uint64_t writeBenchmarkFile(const std::string& path, std::uint32_t count,
                                               std::uint32_t seed = 1);

} // namespace parley::bench
