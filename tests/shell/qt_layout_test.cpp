// Windows built from the layouts: sizes in dialog units of the dialog font; fixed frames, or sizing
// frames whose controls follow the edges they are anchored to.
#include "tests/shell/test_dialog.h"
#include "tests/support/gui_harness.h"

#include "resources/dialog_layout.h"
#include "shell/qt/dialog_units.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <array>
#include <map>
#include <utility>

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

TEST(QtDialogUnits, EveryLayoutOpensAtItsSizeWithItsControlsWhereTheLayoutPutsThem) {
    // layout, whether the window can be made larger (and maximized)
    const std::array<std::pair<int, bool>, 6> cases{
        {{100, false}, {102, true}, {129, true}, {130, false}, {133, true}, {134, false}}};
    for (const auto& [id, resizable] : cases) {
        SCOPED_TRACE(id);
        const resources::DialogLayout* layout = resources::findDialogLayout(id);
        ASSERT_NE(layout, nullptr);
        RecordingDialog dialog(id);
        runDialog(dialog, [&](QWidget* window) {
            const qt::DialogUnits units(window->font());
            const QSize layoutSize(units.toPixelsX(layout->width), units.toPixelsY(layout->height));
            EXPECT_EQ(window->size(), layoutSize);
            EXPECT_EQ(window->minimumSize(), layoutSize);
            EXPECT_EQ(window->maximumSize() == layoutSize, !resizable);
            EXPECT_EQ(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint), resizable);
            EXPECT_EQ(window->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint), !resizable);
            for (const resources::ControlLayout& c : layout->controls) {
                if (c.id == resources::NoControlId)
                    continue;
                QWidget* w = control(window, c.id);
                ASSERT_NE(w, nullptr) << c.id;
                EXPECT_EQ(w->geometry(), units.toPixels(c.x, c.y, c.width, c.height)) << c.id;
            }
        });
    }
}

// Moves and growth of each control, in pixels, when its window grows by (dx, dy).
struct ResizeCase {
    int layout;
    int control;
    int moveX, moveY, growX, growY; // in multiples of dx and dy: 0 or 1
};

// The list and the text box take the room; the main window's buttons keep their places
// relative to the right edge (Exit and the file commands at the top, Delete and New... at the
// bottom), the editor's relative to the bottom edge; the misc name box widens. With the original
// its boxes widen, and the checks list under the text box keeps to the bottom edge.
constexpr std::array<ResizeCase, 17> ResizeCases{{
    {102, 1000, 0, 0, 1, 1},
    {102, 1006, 1, 0, 0, 0},
    {102, 1001, 1, 0, 0, 0},
    {102, 1002, 1, 0, 0, 0},
    {102, 1003, 1, 0, 0, 0},
    {102, 1005, 1, 1, 0, 0},
    {102, 1004, 1, 1, 0, 0},
    {129, 1003, 0, 0, 1, 1},
    {129, 1002, 0, 0, 1, 0},
    {129, 1004, 0, 1, 0, 0},
    {129, 1005, 0, 1, 0, 0},
    {133, 1003, 0, 0, 1, 1},
    {133, 1002, 0, 0, 1, 0},
    {133, 1020, 0, 0, 1, 0},
    {133, 1021, 0, 0, 1, 0},
    {133, 1022, 0, 1, 1, 0},
    {133, 1004, 0, 1, 0, 0},
}};

void expectControlsFollow(QWidget* window, int layout, const std::map<int, QRect>& initial, int dx,
                          int dy) {
    for (const ResizeCase& c : ResizeCases) {
        if (c.layout != layout)
            continue;
        const QRect before = initial.at(c.control);
        const QRect want(before.x() + c.moveX * dx, before.y() + c.moveY * dy,
                         before.width() + c.growX * dx, before.height() + c.growY * dy);
        EXPECT_EQ(control(window, c.control)->geometry(), want)
            << "control " << c.control << " after growing by " << dx << "x" << dy;
    }
}

TEST(QtDialogUnits, TheMainWindowAndTheEditorGrowWithTheirWindowAndComeBack) {
    for (const int id : {102, 129, 133}) {
        SCOPED_TRACE(id);
        RecordingDialog dialog(id);
        runDialog(dialog, [&](QWidget* window) {
            const QSize start = window->size();
            std::map<int, QRect> initial;
            for (const ResizeCase& c : ResizeCases)
                if (c.layout == id)
                    initial[c.control] = control(window, c.control)->geometry();

            for (const QSize grow : {QSize(240, 160), QSize(0, 90), QSize(130, 0)}) {
                window->resize(start + grow);
                ASSERT_TRUE(testing::waitFor([&] { return window->size() == start + grow; }));
                expectControlsFollow(window, id, initial, grow.width(), grow.height());
            }
            // Back to the layout's size: every control is where the layout puts it again.
            window->resize(start);
            ASSERT_TRUE(testing::waitFor([&] { return window->size() == start; }));
            expectControlsFollow(window, id, initial, 0, 0);
            // Never smaller than the layout.
            window->resize(start / 2);
            EXPECT_EQ(window->size(), start);
        });
    }
}

TEST(QtDialogUnits, MaximizingTheMainWindowFillsTheScreenAndKeepsTheButtonsByTheRightEdge) {
    RecordingDialog dialog(102);
    runDialog(dialog, [&](QWidget* window) {
        const QRect exitBefore = control(window, 1006)->geometry();
        const QRect listBefore = control(window, 1000)->geometry();
        const int exitGap = window->width() - exitBefore.right();
        window->setWindowState(Qt::WindowMaximized);
        const QSize screen = window->screen()->availableGeometry().size();
        ASSERT_GT(screen.width(), window->minimumWidth());
        ASSERT_TRUE(testing::waitFor([&] { return window->frameGeometry().size() == screen; }));
        const QRect exitAfter = control(window, 1006)->geometry();
        EXPECT_EQ(window->width() - exitAfter.right(), exitGap);
        EXPECT_EQ(exitAfter.y(), exitBefore.y());
        EXPECT_GT(control(window, 1000)->width(), listBefore.width());
        EXPECT_GT(control(window, 1000)->height(), listBefore.height());
    });
}

TEST(QtDialogUnits, TheMainWindowHasTheShapeOfItsLayout) {
    RecordingDialog dialog(102);
    runDialog(dialog, [&](QWidget* window) {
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
        {134, "Length ratio", {1030, 1031, 1032}, 1031},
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

// Each prompt's text box has its label: on the box's line, left of it, its whole text on one
// line of its own box.
TEST(QtDialogUnits, ThePromptsLabelTheirTextBoxes) {
    struct Case {
        int layout;
        int box;
        const char* label;
    };
    const Case cases[] = {
        {131, 1008, "Find what:"},
        {132, 1013, "Entry number:"},
        {141, 1041, "Find what:"},
        {141, 1042, "Replace with:"},
    };
    for (const Case& c : cases) {
        RecordingDialog dialog(c.layout);
        runDialog(dialog, [&](QWidget* window) {
            const QLabel* label = nullptr;
            for (const QLabel* candidate : window->findChildren<QLabel*>())
                if (candidate->text() == QString::fromLatin1(c.label))
                    label = candidate;
            ASSERT_NE(label, nullptr) << c.layout << ": no label '" << c.label << "'";
            const QRect box = control(window, c.box)->geometry();
            const QRect at = label->geometry();
            EXPECT_LT(at.right(), box.left()) << c.layout;
            EXPECT_GE(at.center().y(), box.top()) << c.layout;
            EXPECT_LE(at.center().y(), box.bottom()) << c.layout;
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), at.width())
                << c.layout << ": '" << c.label << "' does not fit its box";
            EXPECT_EQ(label->focusPolicy(), Qt::NoFocus) << c.layout;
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
