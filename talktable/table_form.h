#pragma once

#include "talktable/entry_table.h"
#include "talktable/file_result.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string_view>

namespace parley::talktable {

// Where the header keeps the entry count and where the text data starts.
inline constexpr std::size_t HeaderCountAt = 12;
inline constexpr std::size_t HeaderTextDataAt = 16;

// A stringOffset is 32 bits, so the text data as a whole may not be longer than this.
inline constexpr std::uint64_t MaxTextDataSize = std::numeric_limits<std::uint32_t>::max();

// The length of the table's file form in `size`; fails with TooLarge when its texts add up to
// more than a stringOffset can address.
[[nodiscard]] FileResult tableFormSize(const EntryTable& table, std::uint64_t& size);

// Hands the table's file form to `write` in pieces, in order: the header, the records (each
// with the stringOffset its text has in the form, whatever the table's own record holds), then
// the texts, one after the other. Stops at the first piece `write` refuses and answers false.
// Only for a table that tableFormSize accepts.
[[nodiscard]] bool writeTableForm(const EntryTable& table,
                                  const std::function<bool(std::string_view)>& write);

// Sets every record's stringOffset to the one its text has in the file form, as a save leaves
// the table. Only for a table that tableFormSize accepts.
void setFormOffsets(EntryTable& table);

} // namespace parley::talktable
