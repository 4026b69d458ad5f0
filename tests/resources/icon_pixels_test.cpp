/*
 * Checks the decoding of icon pictures, which are a side length, a palette and rows of hex digits,
 * into one flat list of 32-bit colours. The application's own pictures come from findIcon and go
 * through iconPixels whole; small hand-made ones, drawing on the shared Palette, pin down the
 * order of the pixels and the shapes that give no result.
 */
#include "resources/icon.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string_view>

namespace parley::resources {
namespace {

constexpr std::array<std::uint32_t, 16> Palette{
    0x00000000u, 0xFF000000u, 0xFFFFFFFFu, 0xFF112233u, 0, 0, 0,           0,
    0,           0,           0,           0,           0, 0, 0xFFABCDEFu, 0xFF0000FFu};

TEST(IconPixels, ApplicationIconPicturesDecodeWhole) {
    const auto images = findIcon(ApplicationIcon);
    ASSERT_EQ(images.size(), 2u);
    for (const IconImage& image : images) {
        const auto pixels = iconPixels(image);
        ASSERT_TRUE(pixels.has_value()) << image.size << "x" << image.size;
        EXPECT_EQ(pixels->size(), static_cast<std::size_t>(image.size * image.size));
        const std::set<std::uint32_t> colours(pixels->begin(), pixels->end());
        EXPECT_GE(colours.size(), 4u) << "a picture, not a blank square";
    }
    EXPECT_TRUE(findIcon(ApplicationIcon + 1).empty());
}

TEST(IconPixels, DigitsPickPaletteEntriesRowByRow) {
    // Row by row, 0 and e pick entries 0 and 14, then F and f both pick entry 15, so upper and
    // lower case count alike.
    constexpr std::array<std::string_view, 2> rows{"0e", "Ff"};
    const IconImage image{2, Palette, rows};
    const auto pixels = iconPixels(image);
    ASSERT_TRUE(pixels.has_value());
    EXPECT_EQ(*pixels,
              (std::vector<std::uint32_t>{0x00000000u, 0xFFABCDEFu, 0xFF0000FFu, 0xFF0000FFu}));
}

TEST(IconPixels, MalformedPicturesAreRefused) {
    constexpr std::array<std::string_view, 2> shortRow{"01", "2"};
    constexpr std::array<std::string_view, 2> longRow{"01", "234"};
    constexpr std::array<std::string_view, 2> badDigit{"01", "2g"};
    constexpr std::array<std::string_view, 1> missingRow{"01"};
    // Size 2 asks for two rows of two hex digits, and the first four pictures break that in one
    // way each; the last has size 0.
    const struct {
        const char* name;
        IconImage image;
    } cases[] = {
        {"a short row", {2, Palette, shortRow}},
        {"a long row", {2, Palette, longRow}},
        {"a character that is no hex digit", {2, Palette, badDigit}},
        {"a row missing", {2, Palette, missingRow}},
        {"no size", {0, Palette, {}}},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(iconPixels(c.image).has_value()) << c.name;
}

} // namespace
} // namespace parley::resources
