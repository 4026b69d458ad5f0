// Icon 128 as window icon and as what a dialog paints.
#include "tests/shell/test_dialog.h"
#include "tests/support/gui_harness.h"

#include "resources/icon.h"
#include "shell/qt/icon_images.h"

#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

namespace parley::shell {
namespace {

using testdialogs::RecordingDialog;
using testing::runDialog;

TEST(QtIcon, BothSizesAreSixteenColourPicturesOfTheirSize) {
    const auto images = resources::findIcon(resources::ApplicationIcon);
    // An assertion, not an expectation: the next lines index both images.
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].size, 32);
    EXPECT_EQ(images[1].size, 16);
    for (const resources::IconImage& image : images) {
        ASSERT_EQ(image.rows.size(), static_cast<std::size_t>(image.size));
        // Each character is one hex digit for one pixel, which is why the finished picture can
        // hold 16 colours at most.
        for (std::string_view row : image.rows) {
            ASSERT_EQ(row.size(), static_cast<std::size_t>(image.size));
            EXPECT_EQ(row.find_first_not_of("0123456789ABCDEFabcdef"), std::string_view::npos)
                << row;
        }
        const QImage picture = qt::iconImage(image);
        QSet<QRgb> colours;
        int opaque = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                // pixel() includes the alpha value, so a transparent pixel counts as a colour of
                // its own.
                colours.insert(picture.pixel(x, y));
                opaque += qAlpha(picture.pixel(x, y)) == 255 ? 1 : 0;
            }
        EXPECT_LE(colours.size(), 16);
        EXPECT_GE(colours.size(), 4) << "a picture, not a blank square";
        // More than half must be opaque: over 512 of the 1024 pixels at size 32, over 128 of the
        // 256 at size 16.
        EXPECT_GT(opaque, image.size * image.size / 2);
    }
    EXPECT_TRUE(resources::findIcon(999).empty());
}

TEST(QtIcon, SetIconsGivesTheWindowBothSizes) {
    RecordingDialog dialog(102);
    dialog.init = [](RecordingDialog& d) {
        d.setIcons(resources::ApplicationIcon);
        return true;
    };
    runDialog(dialog, [](QWidget* window) {
        const QList<QSize> sizes = window->windowIcon().availableSizes();
        EXPECT_TRUE(sizes.contains(QSize(32, 32)));
        EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    });
}

TEST(QtIcon, ADialogPaintsThroughItsPaintOperation) {
    RecordingDialog dialog(100);
    // Starts as true so that the final check fails if the paint operation never runs.
    bool sawMinimised = true;
    Size client;
    Size iconSize;
    dialog.paint = [&](Painter& painter) {
        sawMinimised = painter.windowMinimised();
        client = painter.clientSize();
        iconSize = painter.standardIconSize();
        painter.eraseIconBackground();
        painter.drawIcon(0, 0, resources::ApplicationIcon);
    };
    runDialog(dialog, [&](QWidget* window) {
        // grab() renders the window at once, so the paint operation has run and filled client and
        // iconSize before they are compared below.
        const QImage shot = window->grab().toImage();
        // Element 0 is the 32-pixel image, which matches the loop bounds and the icon drawn at (0,
        // 0).
        const QImage icon = qt::iconImage(resources::findIcon(resources::ApplicationIcon)[0]);
        int compared = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (qAlpha(icon.pixel(x, y)) == 255) {
                    // Where the icon is transparent the background shows through, so only opaque
                    // pixels are compared. The mask drops the alpha byte: 0xFF102030 becomes
                    // 0x102030.
                    ASSERT_EQ(shot.pixel(x, y) & 0xFFFFFFu, icon.pixel(x, y) & 0xFFFFFFu)
                        << x << "," << y;
                    ++compared;
                }
        // Without this, an icon with no opaque pixel would pass with nothing compared.
        EXPECT_GT(compared, 0);
        EXPECT_EQ(client.width, window->width());
        EXPECT_EQ(client.height, window->height());
    });
    EXPECT_FALSE(sawMinimised);
    EXPECT_EQ(iconSize.width, 32);
    EXPECT_EQ(iconSize.height, 32);
}

} // namespace
} // namespace parley::shell
