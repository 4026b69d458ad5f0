#pragma once

#include <cstdint>
#include <string_view>

namespace parley::shell {

// Reads a control's text as an unsigned 32-bit decimal number, with no success flag:
// - leading and trailing blanks (spaces, tabs) are ignored, and one leading '+' is allowed;
// - then only decimal digits may follow; anything else (a '-', letters, inner blanks) gives 0;
// - a value beyond 4294967295 gives 0 rather than a wrapped number;
// - an empty or blank text gives 0.
[[nodiscard]] std::uint32_t parseControlNumber(std::string_view text) noexcept;

} // namespace parley::shell
