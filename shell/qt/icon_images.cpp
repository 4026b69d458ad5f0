#include "shell/qt/icon_images.h"

namespace parley::shell::qt {
namespace {

int hexValue(char digit) noexcept {
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return 0;
}

} // namespace

QImage iconImage(const resources::IconImage& image) {
    QImage out(image.size, image.size, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    int y = 0;
    for (std::string_view row : image.rows) {
        if (y >= image.size)
            break;
        for (int x = 0; x < image.size && static_cast<std::size_t>(x) < row.size(); ++x) {
            const auto colour =
                static_cast<std::size_t>(hexValue(row[static_cast<std::size_t>(x)]));
            out.setPixel(x, y, image.palette[colour]);
        }
        ++y;
    }
    return out;
}

QIcon iconFromResource(int iconId) {
    QIcon icon;
    for (const resources::IconImage& image : resources::findIcon(iconId))
        icon.addPixmap(QPixmap::fromImage(iconImage(image)));
    return icon;
}

QPixmap iconPixmap(int iconId, int size) {
    const auto images = resources::findIcon(iconId);
    if (images.empty())
        return {};
    for (const resources::IconImage& image : images)
        if (image.size == size)
            return QPixmap::fromImage(iconImage(image));
    return QPixmap::fromImage(
        iconImage(images.front())
            .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

} // namespace parley::shell::qt
