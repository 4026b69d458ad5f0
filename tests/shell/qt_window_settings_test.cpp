// What the main window restores from its settings on the toolkit: the size (never below the
// layout's), the maximised state, column widths as if set by hand, and hidden menu items.
#include "tests/shell/main_list.h"
#include "tests/support/gui_harness.h"

#include "shell/qt/window_menu.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>

#include <gtest/gtest.h>

#include <optional>

namespace parley::shell {
namespace {

using testdialogs::ListId;
using testdialogs::MainLayout;
using testdialogs::RecordingDialog;
using testdialogs::withList;

// Each column plays one part: 2 gets its width from code, 0 from a drag and 1 from neither, so the
// checks on 1 show that the mark of one column does not spread to another.
TEST(QtWindowSettings, ColumnWidthsSetLikeByHandStayAndAreReportedSo) {
    withList([](RecordingDialog& dialog, ListControl& list, QTableView& view) {
        QWidget* window = testing::dialogWidget(dialog);
        EXPECT_EQ(list.columnWidthSetByHand(0), std::nullopt);
        EXPECT_EQ(list.columnWidthSetByHand(2), std::nullopt) << "the stretching one too";
        list.setColumnWidth(2, 250);
        EXPECT_EQ(list.columnWidthSetByHand(2), 250);
        EXPECT_EQ(view.horizontalHeader()->sectionSize(2), 250);
        // Column 2 is the stretching one and would take up the 300 extra pixels if setting its
        // width had left it stretching. The events are processed first so that the new layout is
        // in place when the width is read.
        window->resize(window->size() + QSize(300, 0));
        QApplication::processEvents();
        EXPECT_EQ(list.columnWidth(2), 250) << "kept as a width set by hand is";

        // A drag of a divider is reported as set by hand.
        view.horizontalHeader()->resizeSection(0, 77);
        EXPECT_EQ(list.columnWidthSetByHand(0), 77);
        EXPECT_EQ(list.columnWidthSetByHand(1), std::nullopt);
        list.setColumnWidth(7, 10); // no such column: nothing
        list.setColumnWidth(1, 0);  // no width: nothing
        EXPECT_EQ(list.columnWidthSetByHand(1), std::nullopt);
    });
}

TEST(QtWindowSettings, TheWindowTakesItsSizeNeverBelowTheSmallestAndItsMaximisedState) {
    const struct {
        const char* what;
        WindowPlacement placement;
        bool larger; // the size given, else the smallest
    } cases[] = {
        {"larger", {{1100, 700}, false}, true},
        {"too small", {{100, 50}, false}, false},
        {"maximised", {{1100, 700}, true}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingDialog dialog(MainLayout);
        QSize smallest;
        dialog.init = [&](RecordingDialog& d) {
            // Read from the window before the placement is applied, so the expected size follows
            // the layout: for the 100 by 50 case it is this minimum that must come back.
            smallest = testing::dialogWidget(d)->minimumSize();
            d.setWindowPlacement(c.placement);
            return true;
        };
        testing::runDialog(dialog, [&](QWidget* window) {
            const WindowPlacement now = dialog.windowPlacement();
            const QSize expected = c.larger ? QSize(1100, 700) : smallest;
            // In the maximised case too the normal size must be 1100 by 700: the placement reports
            // the size to return to, not the one filling the screen.
            EXPECT_EQ(QSize(now.normalSize.width, now.normalSize.height), expected);
            EXPECT_EQ(window->isMaximized(), c.placement.maximised);
            EXPECT_EQ(now.maximised, c.placement.maximised);
            dialog.endDialog(0);
        });
    }
    EXPECT_TRUE(testing::noTopLevelWidgetsLeft());
}

TEST(QtWindowSettings, AHiddenMenuItemIsNotInTheMenuNorIsItsKeyPressed) {
    RecordingDialog dialog(MainLayout);
    dialog.init = [](RecordingDialog& d) {
        d.appendSystemMenuItem("&Shown", 0x700);
        d.appendSystemMenuItem("&Hidden\tCtrl+K", 0x710);
        d.setSystemMenuItemShown(0x710, false);
        return true;
    };
    testing::runDialog(dialog, [&](QWidget* window) {
        auto* menu = window->findChild<QMenu*>(QString::fromLatin1(qt::WindowMenu::ObjectName));
        ASSERT_NE(menu, nullptr);
        // Empty means that no such item was found, false that it was found hidden; a plain bool
        // would mix up the two.
        std::optional<bool> hiddenVisible;
        for (QAction* action : menu->actions())
            if (action->text().startsWith(QStringLiteral("&Hidden")))
                hiddenVisible = action->isVisible();
        ASSERT_TRUE(hiddenVisible.has_value()) << "the item is in the menu, hidden";
        EXPECT_FALSE(*hiddenVisible);
        testing::pressKey(window, window, Qt::Key_K, Qt::ControlModifier);
        // Gives a command that was wrongly sent the time to arrive; without this an empty list
        // might only mean that it is still on its way.
        QApplication::processEvents();
        EXPECT_TRUE(dialog.systemCommands.empty());
        dialog.setSystemMenuItemShown(0x710, true);
        // The same key must work once the item is shown, which proves that hiding it, and not a
        // wrong key, kept the first press silent.
        testing::pressKey(window, window, Qt::Key_K, Qt::ControlModifier);
        EXPECT_TRUE(testing::waitFor([&] { return !dialog.systemCommands.empty(); }));
        dialog.endDialog(0);
    });
}

} // namespace
} // namespace parley::shell
