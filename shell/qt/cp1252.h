#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace parley::shell::qt {

// Windows-1252, the talk table's code page, both ways. Every byte value has a character, so
// bytes -> text -> bytes gives the same bytes back: the five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 controls of the same value.
[[nodiscard]] QString decodeCp1252(std::string_view bytes);
// A character the code page cannot hold becomes '?' (one per character, surrogate pairs
// included).
[[nodiscard]] std::string encodeCp1252(QStringView text);
// One character; '?' when the code page has no byte for it.
[[nodiscard]] char encodeCp1252(char32_t character) noexcept;

} // namespace parley::shell::qt
