// Build-time tool: writes the application icon as the PNG files of a freedesktop icon theme,
//   icon_png OUTPUT_DIR SIZE...
// giving OUTPUT_DIR/<SIZE>x<SIZE>/apps/parleybook.png for each size. A size the icon has is
// written as drawn; any other is scaled from the largest picture whose size divides it, by whole
// pixels, or else from the largest picture. Scaling never smooths: it is pixel art, and
// blending would add colours the pictures do not have.

#include "resources/icon.h"
#include "shell/qt/icon_images.h"

#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace {

using parley::resources::IconImage;

// The images come largest first.
[[nodiscard]] QImage imageOfSize(std::span<const QImage> images, int size) {
    for (const QImage& image : images)
        if (image.width() == size)
            return image;
    for (const QImage& image : images)
        if (size % image.width() == 0)
            return image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return images.front().scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: icon_png OUTPUT_DIR SIZE...\n", stderr);
        return 2;
    }
    const auto pictures = parley::resources::findIcon(parley::resources::ApplicationIcon);
    if (pictures.empty()) {
        std::fputs("icon_png: the application icon has no pictures\n", stderr);
        return 1;
    }
    std::vector<QImage> images;
    for (const IconImage& picture : pictures) {
        QImage image = parley::shell::qt::iconImage(picture);
        if (image.isNull()) {
            std::fprintf(stderr, "icon_png: the %dx%d picture is malformed\n", picture.size,
                         picture.size);
            return 1;
        }
        images.push_back(std::move(image));
    }

    const QString outputDir = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        bool isNumber = false;
        const int size = QString::fromLatin1(argv[i]).toInt(&isNumber);
        if (!isNumber || size <= 0 || size > 1024) {
            std::fprintf(stderr, "icon_png: bad size '%s'\n", argv[i]);
            return 2;
        }
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(outputDir).arg(size);
        const QString file = dir + QStringLiteral("/parleybook.png");
        if (!QDir().mkpath(dir) || !imageOfSize(images, size).save(file, "PNG")) {
            std::fprintf(stderr, "icon_png: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
