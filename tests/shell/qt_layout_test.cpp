// Windows built from the layouts: sizes in dialog units of the dialog font, fixed frames.
#include "tests/shell/test_dialog.h"
#include "tests/support/gui_harness.h"

#include "resources/dialog_layout.h"
#include "shell/qt/dialog_units.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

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
    for (const int layout : {100, 102, 129, 130, 131, 132}) {
        RecordingDialog dialog(layout);
        runDialog(dialog, [](QWidget*) {});
        EXPECT_EQ(testing::dialogWidget(dialog), nullptr);
    }
    EXPECT_TRUE(testing::noTopLevelWidgetsLeft());
}

// The Find and Go to prompts: inside their windows, nothing on top of anything else, Tab in
// layout order from the first box, and the default button pressed by Enter.
TEST(QtDialogUnits, ThePromptsHoldTheirControlsApartAndInTabOrder) {
    struct Case {
        int layout;
        const char* caption;
        std::vector<int> tabOrder;
        int defaultButton;
    };
    const Case cases[] = {
        {131, "Find", {1008, 1009, 1010, 1011, 1012}, 1011},
        {132, "Go to entry", {1013, 1014, 1015}, 1014},
    };
    for (const Case& c : cases) {
        const resources::DialogLayout* layout = resources::findDialogLayout(c.layout);
        ASSERT_NE(layout, nullptr);
        RecordingDialog dialog(c.layout);
        runDialog(dialog, [&](QWidget* window) {
            EXPECT_EQ(window->windowTitle(), QString::fromLatin1(c.caption));
            std::vector<QRect> placed;
            for (const resources::ControlLayout& control : layout->controls) {
                const qt::DialogUnits units(window->font());
                const QRect at =
                    units.toPixels(control.x, control.y, control.width, control.height);
                EXPECT_TRUE(window->rect().contains(at)) << c.layout << " control " << control.id;
                for (const QRect& other : placed)
                    EXPECT_FALSE(at.intersects(other)) << c.layout << " control " << control.id;
                placed.push_back(at);
            }
            std::vector<int> order;
            for (std::size_t i = 0; i < c.tabOrder.size(); ++i) {
                const QWidget* focused = QApplication::focusWidget();
                order.push_back(focused != nullptr
                                    ? focused->objectName().mid(8).toInt() // "control-<id>"
                                    : -1);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            EXPECT_EQ(order, c.tabOrder) << c.layout;
            EXPECT_TRUE(control<QPushButton>(window, c.defaultButton)->isDefault());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            EXPECT_EQ(dialog.commands.back(),
                      (RecordingDialog::CommandSeen{c.defaultButton, Notification::Clicked}))
                << c.layout;
        });
    }
}

TEST(QtCheckBox, TakesAndGivesItsStateAndText) {
    RecordingDialog dialog(131);
    runDialog(dialog, [&](QWidget* window) {
        auto* box = control<QCheckBox>(window, 1009);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Match &case"));
        EXPECT_FALSE(dialog.controlChecked(1009));
        dialog.setControlChecked(1009, true);
        EXPECT_TRUE(box->isChecked());
        QTest::keyClick(box, Qt::Key_Space);
        EXPECT_FALSE(dialog.controlChecked(1009)) << "Space toggles it";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
        // The access key clicks the box a moment later, as a button shows its press.
        EXPECT_TRUE(testing::waitFor([&] { return dialog.controlChecked(1009); }, 2000))
            << "its access key toggles it";
        EXPECT_FALSE(dialog.controlChecked(1008)) << "a line box is never checked";
        dialog.setControlChecked(1008, true); // changes nothing
        EXPECT_EQ(dialog.controlText(1009, 64), "Match &case");
        dialog.setControlText(1010, "Names");
        EXPECT_EQ(control<QCheckBox>(window, 1010)->text(), QStringLiteral("Names"));
    });
}

} // namespace
} // namespace parley::shell
