#pragma once

#include <string_view>

namespace parley::resources {

inline constexpr int AboutMenuString = 101;

// The program's string table; empty for an id it does not hold.
[[nodiscard]] std::string_view loadString(int id) noexcept;

} // namespace parley::resources
