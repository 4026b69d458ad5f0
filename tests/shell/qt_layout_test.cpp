// Windows built from the layouts: sizes in dialog units of the dialog font, fixed frames.
#include "tests/shell/test_dialog.h"
#include "tests/support/gui_harness.h"

#include "resources/dialog_layout.h"
#include "shell/qt/dialog_units.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPushButton>

#include <gtest/gtest.h>

namespace parley::shell {
namespace {

using testdialogs::RecordingDialog;
using testing::control;
using testing::runDialog;

TEST(QtDialogUnits, FollowTheFontsAverageCharacterWidthAndHeight) {
    const QFont font = qt::dialogFont("MS Sans Serif", 8);
    EXPECT_EQ(font.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    EXPECT_EQ(font.pointSize(), 8);
    const qt::DialogUnits units(font);
    const QFontMetrics metrics(font);
    EXPECT_EQ(units.baseHeight(), metrics.height());
    EXPECT_NEAR(units.baseWidth(),
                metrics.horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyz")) / 26.0,
                1.0);

    QFont big = font;
    big.setPointSize(16);
    const qt::DialogUnits bigUnits(big);
    EXPECT_GT(bigUnits.baseWidth(), units.baseWidth());
    EXPECT_GT(bigUnits.baseHeight(), units.baseHeight());

    const qt::DialogUnits classic(6, 13); // MS Sans Serif 8 pt at 96 dpi
    EXPECT_EQ(classic.toPixels(390, 7, 50, 14), QRect(585, 11, 75, 23));
    EXPECT_EQ(classic.toPixelsX(447), 671);
    EXPECT_EQ(classic.toPixelsY(201), 327);
}

TEST(QtDialogUnits, TheMainLayoutIsPlacedInUnitsOfItsFont) {
    const resources::DialogLayout* layout = resources::findDialogLayout(102);
    ASSERT_NE(layout, nullptr);
    RecordingDialog dialog(102);
    runDialog(dialog, [&](QWidget* window) {
        const qt::DialogUnits units(window->font());
        EXPECT_EQ(window->size(),
                  QSize(units.toPixelsX(layout->width), units.toPixelsY(layout->height)));
        EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "a fixed-size frame";
        for (const resources::ControlLayout& c : layout->controls) {
            QWidget* w = control(window, c.id);
            ASSERT_NE(w, nullptr) << c.id;
            EXPECT_EQ(w->geometry(), units.toPixels(c.x, c.y, c.width, c.height)) << c.id;
        }
        // The shape of the window: the list left of the buttons, Delete above New...
        EXPECT_LT(control(window, 1000)->geometry().right(), control(window, 1006)->x());
        EXPECT_LT(control(window, 1005)->y(), control(window, 1004)->y());
        auto* exitButton = control<QPushButton>(window, 1006);
        EXPECT_TRUE(exitButton->isDefault());
        EXPECT_EQ(exitButton->text(), QStringLiteral("Exit"));
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Duskmarch Parleybook V1.1"));
    });
}

TEST(QtDialogUnits, NoWindowOutlivesItsRun) {
    for (const int layout : {100, 102, 129, 130}) {
        RecordingDialog dialog(layout);
        runDialog(dialog, [](QWidget*) {});
        EXPECT_EQ(testing::dialogWidget(dialog), nullptr);
    }
    EXPECT_TRUE(testing::noTopLevelWidgetsLeft());
}

} // namespace
} // namespace parley::shell
