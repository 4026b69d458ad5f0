// Checks the installed theme icons against the application icon's own pictures:
//   installed_icons PNG...
// Each file must be a square picture in the icon's palette only (smoothing would blend in new
// colours), and a size that is a whole multiple of the largest picture must show that picture
// with every pixel blown up into an even square block. Prints one line per file; exit 1 on a
// failure.

#include "resources/icon.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using parley::resources::IconImage;

[[nodiscard]] bool inPalette(const IconImage& icon, QRgb pixel) {
    if (qAlpha(pixel) == 0)
        return std::any_of(icon.palette.begin(), icon.palette.end(),
                           [](std::uint32_t c) { return (c >> 24) == 0; });
    return std::find(icon.palette.begin(), icon.palette.end(), pixel) != icon.palette.end();
}

[[nodiscard]] bool check(const char* path, const IconImage& largest,
                         const std::vector<std::uint32_t>& largestPixels) {
    QImage image(QString::fromLocal8Bit(path));
    if (image.isNull()) {
        std::printf("FAIL %s: not a readable picture\n", path);
        return false;
    }
    image = image.convertToFormat(QImage::Format_ARGB32);
    const int size = image.width();
    if (image.height() != size) {
        std::printf("FAIL %s: %dx%d is not square\n", path, size, image.height());
        return false;
    }
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (!inPalette(largest, image.pixel(x, y))) {
                std::printf("FAIL %s: pixel %d,%d is #%08x, a colour the icon does not have\n",
                            path, x, y, image.pixel(x, y));
                return false;
            }
    if (size % largest.size == 0) {
        const int block = size / largest.size;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const auto want =
                    largestPixels[static_cast<std::size_t>((y / block) * largest.size + x / block)];
                const QRgb got = image.pixel(x, y);
                if (got != want && !(qAlpha(got) == 0 && (want >> 24) == 0)) {
                    std::printf("FAIL %s: pixel %d,%d is #%08x, the %dx%d picture has #%08x\n",
                                path, x, y, got, largest.size, largest.size, want);
                    return false;
                }
            }
    }
    std::printf("ok %s: %dx%d, palette colours only%s\n", path, size, size,
                size % largest.size == 0 ? ", whole-pixel blocks of the largest picture" : "");
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const auto pictures = parley::resources::findIcon(parley::resources::ApplicationIcon);
    if (pictures.empty() || argc < 2) {
        std::fputs("usage: installed_icons PNG...\n", stderr);
        return 2;
    }
    const IconImage& largest = pictures.front();
    const auto pixels = parley::resources::iconPixels(largest);
    if (!pixels) {
        std::fputs("installed_icons: the icon's largest picture is malformed\n", stderr);
        return 2;
    }
    bool ok = true;
    for (int i = 1; i < argc; ++i)
        ok = check(argv[i], largest, *pixels) && ok;
    return ok ? 0 : 1;
}
