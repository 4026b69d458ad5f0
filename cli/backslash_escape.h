#pragma once

#include <string_view>

namespace parley::tlktool {

// The two-character escape that JSON and PO strings both write for `c` ("\\n" for a line
// feed), or empty where they have none in common.
[[nodiscard]] constexpr std::string_view backslashEscape(char32_t c) noexcept {
    switch (c) {
    case '"':
        return "\\\"";
    case '\\':
        return "\\\\";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    default:
        return {};
    }
}

} // namespace parley::tlktool
