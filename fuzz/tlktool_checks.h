#pragma once

#include <string>
#include <string_view>

namespace parley::fuzz {

// The rules tlktool's importers keep whatever their input: they accept it or refuse it with a
// message (never crash, never another exception), an accepted table keeps the table's rules
// (at most MaxEntries entries, every text exactly stringSize bytes), and what they accepted
// exports and imports again to the same table. Each answers the first rule found broken, or
// an empty string.
[[nodiscard]] std::string checkJsonImportOn(std::string_view input);
[[nodiscard]] std::string checkCsvImportOn(std::string_view input);
// Into a fixed original of a few entries; the original's entry count never changes.
[[nodiscard]] std::string checkPoImportOn(std::string_view input);
// `bytes` as a talk-table file: when the reader accepts it, importing its JSON export gives
// byte for byte what a save of the loaded table writes, in the code page the first byte picks.
[[nodiscard]] std::string checkJsonRoundTripOn(std::string_view bytes);

} // namespace parley::fuzz
