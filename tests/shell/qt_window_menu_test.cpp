// The window menu ("system menu") of each dialog.
#include "tests/shell/test_dialog.h"
#include "tests/support/gui_harness.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace parley::shell {
namespace {

using testdialogs::RecordingDialog;
using testing::control;
using testing::runDialog;
using testing::windowMenu;

constexpr int MainLayout = 102;
constexpr unsigned AboutCommand = 16;

TEST(QtWindowMenu, EndsWithWhatTheProgramAppended) {
    RecordingDialog dialog(MainLayout);
    dialog.init = [](RecordingDialog& d) {
        EXPECT_TRUE(d.hasSystemMenu());
        d.appendSystemMenuSeparator();
        d.appendSystemMenuItem("&About...", AboutCommand);
        return true;
    };
    runDialog(dialog, [&](QWidget* window) {
        QMenu* menu = windowMenu(window);
        ASSERT_NE(menu, nullptr);
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), 3);
        EXPECT_EQ(actions[0]->text(), QStringLiteral("&Close"));
        EXPECT_TRUE(actions[1]->isSeparator());
        EXPECT_EQ(actions[2]->text(), QStringLiteral("&About..."));
        actions[2]->trigger();
        EXPECT_EQ(dialog.systemCommands, std::vector<unsigned>{AboutCommand});
        EXPECT_TRUE(window->isVisible()) << "a command the dialog handles itself ends nothing";
    });
}

TEST(QtWindowMenu, CloseRunsTheCancelOperation) {
    RecordingDialog dialog(MainLayout);
    const int code = runDialog(dialog, [&](QWidget* window) {
        QMenu* menu = windowMenu(window);
        ASSERT_NE(menu, nullptr);
        menu->actions().constFirst()->trigger();
    });
    EXPECT_EQ(code, IdCancel);
    EXPECT_EQ(dialog.systemCommands, std::vector<unsigned>{SystemCommandClose});
    EXPECT_EQ(dialog.cancels, 1);
}

TEST(QtWindowMenu, DefaultHandlingIgnoresOtherCommandsAndKeepsTheLowBitsOutOfClose) {
    RecordingDialog dialog(MainLayout);
    runDialog(dialog, [&](QWidget* window) {
        dialog.handleSystemCommand({0xF010}); // move
        dialog.handleSystemCommand({AboutCommand});
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(dialog.cancels, 0);
        dialog.handleSystemCommand({SystemCommandClose | 0x2}); // close from the title bar
        EXPECT_EQ(dialog.cancels, 1);
    });
}

TEST(QtWindowMenu, OpensWithAltSpaceAndWithARightClickOnTheBackground) {
    RecordingDialog dialog(MainLayout);
    runDialog(dialog, [&](QWidget* window) {
        QMenu* menu = windowMenu(window);
        ASSERT_NE(menu, nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space, Qt::AltModifier);
        EXPECT_TRUE(testing::waitFor([menu] { return menu->isVisible(); }, 2000));
        menu->hide();

        // A right click on a button is the button's, not the window's.
        QWidget* exitButton = control(window, 1006);
        const QPoint onButton = exitButton->geometry().center();
        QContextMenuEvent onControl(QContextMenuEvent::Mouse, exitButton->rect().center(),
                                    window->mapToGlobal(onButton));
        QApplication::sendEvent(exitButton, &onControl);
        EXPECT_FALSE(menu->isVisible());

        // Between the list and the buttons there is only the window's background.
        const QPoint background(control(window, 1000)->geometry().right() + 2,
                                window->height() / 2);
        ASSERT_EQ(window->childAt(background), nullptr);
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, background);
        EXPECT_TRUE(testing::waitFor([menu] { return menu->isVisible(); }, 2000));
        menu->hide();
    });
}

TEST(QtWindowMenu, EveryLayoutHasOne) {
    for (const int layout : {100, 102, 129, 130}) {
        RecordingDialog dialog(layout);
        bool has = false;
        runDialog(dialog, [&](QWidget* window) {
            has = dialog.hasSystemMenu() && windowMenu(window) != nullptr;
        });
        EXPECT_TRUE(has) << "layout " << layout;
    }
}

} // namespace
} // namespace parley::shell
