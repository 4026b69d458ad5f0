/*
 * Turns an icon drawn as rows of hex digits into colours, refusing a malformed picture as a whole.
 */
#include "resources/icon.h"

namespace parley::resources {
namespace {

[[nodiscard]] int hexValue(char digit) noexcept {
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::vector<std::uint32_t>> iconPixels(const IconImage& image) {
    if (image.size <= 0)
        return std::nullopt;
    // The check above comes first because a negative size would become a huge unsigned number
    // here.
    const auto size = static_cast<std::size_t>(image.size);
    if (image.rows.size() != size)
        return std::nullopt;
    std::vector<std::uint32_t> pixels;
    pixels.reserve(size * size);
    for (std::string_view row : image.rows) {
        if (row.size() != size)
            return std::nullopt;
        for (char digit : row) {
            const int index = hexValue(digit);
            if (index < 0)
                return std::nullopt;
            // The index is 0 to 15 here, so it stays inside the 16-entry palette; 'a' picks entry
            // 10.
            pixels.push_back(image.palette[static_cast<std::size_t>(index)]);
        }
    }
    return pixels;
}

} // namespace parley::resources
