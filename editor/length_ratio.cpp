/*
 * Converts the length ratio between typed text and a double, using conversions that ignore the
 * locale.
 */
#include "editor/length_ratio.h"

#include <charconv>
#include <cmath>

namespace parley::editor {

std::optional<double> parseLengthRatio(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return std::nullopt;
    std::string number(text.substr(first, text.find_last_not_of(" \t") + 1 - first));
    // Only the first comma changes: "1,5" reads as 1.5, while "1,2,3" becomes "1.2,3" and fails
    // the end check.
    if (const std::size_t comma = number.find(','); comma != std::string::npos)
        number[comma] = '.';
    double ratio = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), ratio);
    // from_chars also accepts "inf" and "nan", hence the finite check.
    if (error != std::errc{} || end != number.data() + number.size() || !std::isfinite(ratio) ||
        ratio <= 0)
        return std::nullopt;
    return ratio;
}

std::string lengthRatioText(double ratio) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, ratio);
    return error == std::errc{} ? std::string(text, end) : std::string();
}

} // namespace parley::editor
