#pragma once

#include <string>
#include <string_view>

namespace parley::fuzz {

// Loads `bytes` as a talk-table file into a table that already holds entries and checks what
// must hold whatever the bytes are: the file is accepted exactly when it is consistent with
// its header; a refused file leaves the table as it was; a loaded table holds the file's
// records and, for every entry, exactly stringSize bytes of the file plus a zero; nothing is
// left open; and a loaded table saves, reloads and saves again to the same bytes.
// Answers a description of the first rule found broken, or an empty string.
[[nodiscard]] std::string checkReaderOn(std::string_view bytes);

} // namespace parley::fuzz
