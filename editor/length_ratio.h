#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace parley::editor {

// The length ratio of the checks against the original as a person writes it and as the
// settings keep it: a decimal number above 0 ("1.5"; a decimal comma is taken too), blanks
// around it ignored. Nothing for anything else, an empty text included.
[[nodiscard]] std::optional<double> parseLengthRatio(std::string_view text);
// The shortest text that parseLengthRatio reads back as `ratio`.
[[nodiscard]] std::string lengthRatioText(double ratio);

} // namespace parley::editor
