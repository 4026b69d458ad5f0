#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace parley::resources {

inline constexpr int ApplicationIcon = 128;

// One 16-colour picture: each row is a string of hex digits, one palette index per pixel.
struct IconImage {
    int size;                              // width and height in pixels
    std::array<std::uint32_t, 16> palette; // 0xAARRGGBB
    std::span<const std::string_view> rows;
};

// The images of an icon resource, largest first; empty for an unknown id.
[[nodiscard]] std::span<const IconImage> findIcon(int id) noexcept;

// The picture's pixels, row by row, as 0xAARRGGBB; nothing when it is malformed (a row
// missing or of the wrong length, or a character that is no hex digit).
[[nodiscard]] std::optional<std::vector<std::uint32_t>> iconPixels(const IconImage& image);

} // namespace parley::resources
