#pragma once

#include <QFont>
#include <QRect>

#include <string_view>

namespace parley::shell::qt {

// The font a dialog layout names. "MS Sans Serif" (the classic dialog face) becomes the
// desktop's own sans-serif face at the layout's point size.
[[nodiscard]] QFont dialogFont(std::string_view name, int points);

// Dialog units, as dialog layouts have always measured: a horizontal unit is a quarter of the
// font's average character width, a vertical unit an eighth of its height.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    DialogUnits(int baseWidth, int baseHeight) noexcept : baseX_(baseWidth), baseY_(baseHeight) {}

    [[nodiscard]] int baseWidth() const noexcept { return baseX_; }
    [[nodiscard]] int baseHeight() const noexcept { return baseY_; }
    [[nodiscard]] int toPixelsX(int units) const noexcept;
    [[nodiscard]] int toPixelsY(int units) const noexcept;
    [[nodiscard]] QRect toPixels(int x, int y, int width, int height) const noexcept;

private:
    int baseX_;
    int baseY_;
};

} // namespace parley::shell::qt
