#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace parley::shell::qt {

// The texts of the talk table, both ways, in the code page chosen for the run (Windows-1252
// until setTableCodePage). Every byte value has a character in every code page, so bytes ->
// text -> bytes gives the same bytes back: a byte a code page leaves undefined stands for a
// control or private-use character of its own.
[[nodiscard]] QString decodeTableText(std::string_view bytes);
// A character the code page cannot hold becomes '?' (one per character, surrogate pairs
// included).
[[nodiscard]] std::string encodeTableText(QStringView text);
// One character; '?' when the code page has no byte for it.
[[nodiscard]] char encodeTableCharacter(char32_t character) noexcept;

// Chooses the code page by its Windows number (1250 to 1258) for the whole program; false,
// and nothing changes, for a number that is none of them.
bool setTableCodePage(unsigned windowsCodePage) noexcept;
[[nodiscard]] unsigned tableCodePage() noexcept;
// Hebrew and Arabic: the texts read from right to left.
[[nodiscard]] bool tableTextIsRightToLeft() noexcept;

} // namespace parley::shell::qt
