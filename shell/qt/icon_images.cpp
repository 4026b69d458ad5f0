/*
 * Turns icon resources into Qt images, pixmaps and icons. The other two functions both go through
 * iconImage, which decodes the pixels and answers a null image when decoding fails.
 */
#include "shell/qt/icon_images.h"

namespace parley::shell::qt {

QImage iconImage(const resources::IconImage& image) {
    const std::optional<std::vector<std::uint32_t>> pixels = resources::iconPixels(image);
    if (!pixels)
        return {};
    QImage out(image.size, image.size, QImage::Format_ARGB32);
    // The pixels are read row by row from y = 0, so there must be size * size of them.
    std::size_t next = 0;
    for (int y = 0; y < image.size; ++y)
        for (int x = 0; x < image.size; ++x)
            out.setPixel(x, y, (*pixels)[next++]);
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
    // An exact size match is returned as it is, without scaling, even if its picture turns out
    // null.
    for (const resources::IconImage& image : images)
        if (image.size == size)
            return QPixmap::fromImage(iconImage(image));
    return QPixmap::fromImage(
        iconImage(images.front())
            .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

} // namespace parley::shell::qt
