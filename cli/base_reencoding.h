#pragma once

#include "cli/support.h"

#include <cstdint>
#include <vector>

namespace parley::tlktool {

// After an import into a base table in another code page: every text and misc name the import
// kept from the base (`textWritten` / `nameWritten` false, or beyond their size) is re-encoded
// from `from` into `to`, so that it reads as the same characters. Where some character of an
// entry has no byte in `to`, nothing is changed and a Failure lists those entries, unless
// `keepOriginalBytes`, which keeps them byte for byte. Returns the entries so kept.
[[nodiscard]] std::vector<std::uint32_t> reencodeKeptFromBase(EntryTable& table, CodePage from,
                                                              CodePage to,
                                                              const std::vector<bool>& textWritten,
                                                              const std::vector<bool>& nameWritten,
                                                              bool keepOriginalBytes);

// The note for the entries kept byte for byte; empty when there are none.
[[nodiscard]] std::string keptBytesNote(const std::vector<std::uint32_t>& kept, CodePage from,
                                        CodePage to);

} // namespace parley::tlktool
