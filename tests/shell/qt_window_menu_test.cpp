// The window menu ("system menu") of each dialog.
#include "tests/shell/test_dialog.h"
#include "tests/support/gui_harness.h"

#include <QAbstractItemView>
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
    // The items are appended in init, so they are already in the menu when the callback below
    // looks at it.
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
        // The first action is the menu's own Close. The appended separator and item follow it
        // directly, which makes three.
        ASSERT_EQ(actions.size(), 3);
        EXPECT_EQ(actions[0]->text(), QStringLiteral("&Close"));
        EXPECT_TRUE(actions[1]->isSeparator());
        EXPECT_EQ(actions[2]->text(), QStringLiteral("&About..."));
        actions[2]->trigger();
        // Comparing the whole list shows both that the number arrived unchanged and that it
        // arrived once.
        EXPECT_EQ(dialog.systemCommands, std::vector<unsigned>{AboutCommand});
        EXPECT_TRUE(window->isVisible()) << "a command the dialog handles itself ends nothing";
    });
}

TEST(QtWindowMenu, CloseRunsTheCancelOperation) {
    RecordingDialog dialog(MainLayout);
    // Nothing in the callback ends the dialog except the Close action, so the result is kept and
    // checked after runDialog returns. The choice is first recorded as a system command, then
    // default handling turns it into one cancel, and that gives IdCancel.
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
        // These calls go straight to the handler without the menu. Neither number is the close
        // command, so the window must stay open and no cancel may be counted.
        dialog.handleSystemCommand({0xF010}); // move
        dialog.handleSystemCommand({AboutCommand});
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(dialog.cancels, 0);
        // Windows uses the low four bits of a system command number for itself, so a close command
        // with one of them set must still count as close.
        dialog.handleSystemCommand({SystemCommandClose | 0x2}); // close from the title bar
        EXPECT_EQ(dialog.cancels, 1);
    });
}

TEST(QtWindowMenu, OpensWithAltSpaceAndWithARightClickOnTheBackground) {
    RecordingDialog dialog(MainLayout);
    runDialog(dialog, [&](QWidget* window) {
        QMenu* menu = windowMenu(window);
        ASSERT_NE(menu, nullptr);
        // The key goes to the control that has the focus, not to the window, so this also shows
        // that the control lets Alt+Space through.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space, Qt::AltModifier);
        EXPECT_TRUE(testing::waitFor([menu] { return menu->isVisible(); }, 2000));
        // The menu is hidden after each opening, because the next check would otherwise see the
        // old opening.
        menu->hide();

        // A right click on a button is the button's, not the window's.
        QWidget* exitButton = control(window, 1006);
        // The same point is needed twice: the event takes it in the button's own coordinates and
        // on the screen. geometry() is relative to the parent, so the window maps it to the
        // screen.
        const QPoint onButton = exitButton->geometry().center();
        QContextMenuEvent onControl(QContextMenuEvent::Mouse, exitButton->rect().center(),
                                    window->mapToGlobal(onButton));
        QApplication::sendEvent(exitButton, &onControl);
        EXPECT_FALSE(menu->isVisible());

        // Between the list and the buttons there is only the window's background.
        const QPoint background(control(window, 1000)->geometry().right() + 2,
                                window->height() / 2);
        // Makes sure that the point, two pixels right of the list and halfway down, really hits no
        // control. If the layout changes and something lies there, the test stops here instead of
        // clicking on it.
        ASSERT_EQ(window->childAt(background), nullptr);
        // The click is given to the native window rather than to a widget, so it takes Qt's whole
        // input path, where a right click also produces a context-menu event. A click simulated on
        // the widget would bring only the press and the release.
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, background);
        EXPECT_TRUE(testing::waitFor([menu] { return menu->isVisible(); }, 2000));
        menu->hide();
    });
}

TEST(QtWindowMenu, EveryLayoutHasOne) {
    for (const int layout : {100, 102, 129, 130}) {
        RecordingDialog dialog(layout);
        // Starts as false and is checked outside the callback, so a layout whose callback did not
        // run fails too.
        bool has = false;
        runDialog(dialog, [&](QWidget* window) {
            has = dialog.hasSystemMenu() && windowMenu(window) != nullptr;
        });
        EXPECT_TRUE(has) << "layout " << layout;
    }
}

// Gives w the focus and presses a key there, as a person would.
void pressOn(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // ASSERT macros need a function that returns void, and they leave only this helper, not the
    // test that called it.
    ASSERT_NE(w, nullptr);
    w->setFocus(Qt::OtherFocusReason);
    // The focus may arrive only after some events, and window keys depend on which window is
    // active, so the key is held back until the focus is really there.
    ASSERT_TRUE(testing::waitFor([w] { return QApplication::focusWidget() == w; }, 2000));
    QTest::keyClick(w, key, modifiers);
}

// Shift+F10 and the Menu key, pressed on a control that has no use for them, open the window
// menu: below the list's selected row while it is on screen, else at the window's corner.
TEST(QtWindowMenu, OpensWithShiftF10AndTheMenuKeyAtTheSelectedRow) {
    struct Case {
        const char* what;
        int focused;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // Row 0 has a second meaning in the loop below: it is selected and then scrolled out of
        // view.
        int selected; // -1: none
    };
    const Case cases[] = {
        {"Shift+F10 on Exit, no row", 1006, Qt::Key_F10, Qt::ShiftModifier, -1},
        {"the Menu key on Open..., no row", 1001, Qt::Key_Menu, {}, -1},
        {"Shift+F10 in the list, row 3", 1000, Qt::Key_F10, Qt::ShiftModifier, 3},
        {"the Menu key on Save, row 5", 1003, Qt::Key_Menu, {}, 5},
        {"the Menu key, the row scrolled away", 1000, Qt::Key_Menu, {}, 0},
    };
    for (const Case& c : cases) {
        // Each case gets a new dialog, so no selection, scroll position or open menu carries over
        // from the one before.
        RecordingDialog dialog(MainLayout);
        runDialog(dialog, [&](QWidget* window) {
            QMenu* menu = windowMenu(window);
            ASSERT_NE(menu, nullptr);
            ListControl* list = dialog.listControl(1000);
            auto* view = control<QAbstractItemView>(window, 1000);
            ASSERT_NE(list, nullptr);
            list->insertColumn(0, "ID", 50);
            // 200 rows are meant to be more than the list can show, so that scrolling to the
            // bottom takes row 0 off the screen.
            for (int row = 0; row < 200; ++row)
                list->insertRow(row, std::to_string(row));
            // The window's corner is the expected place unless a selected row turns out to be in
            // view further down.
            QPoint expected = window->mapToGlobal(QPoint(0, 0));
            if (c.selected >= 0) {
                list->selectRow(c.selected);
                if (c.selected == 0) // out of sight: the menu goes to the corner
                    view->scrollToBottom();
                // Lets the view finish its pending layout and scrolling before the row's rectangle
                // is read.
                QApplication::processEvents();
                // visualRect() answers in the viewport's coordinates, so the viewport, not the
                // view or the window, must map the point to the screen. A row that is only partly
                // in view still counts as on screen.
                const QRect row = view->visualRect(view->model()->index(c.selected, 0));
                if (view->viewport()->rect().intersects(row))
                    expected = view->viewport()->mapToGlobal(row.bottomLeft());
            }
            pressOn(control(window, c.focused), c.key, c.modifiers);
            ASSERT_TRUE(testing::waitFor([menu] { return menu->isVisible(); }, 2000)) << c.what;
            EXPECT_EQ(menu->pos(), expected) << c.what;
            // Opening the menu is not a choice from it, so no system command may have been
            // recorded yet.
            EXPECT_TRUE(dialog.systemCommands.empty()) << c.what;
            menu->hide();
        });
    }
}

// Where the window system follows the Menu key with a context-menu request of its own, that
// request opens the menu too, and once it is open, no second time.
TEST(QtWindowMenu, OpensOnceForTheWindowSystemsKeyboardContextMenuRequest) {
    RecordingDialog dialog(MainLayout);
    runDialog(dialog, [&](QWidget* window) {
        QMenu* menu = windowMenu(window);
        ASSERT_NE(menu, nullptr);
        QWidget* save = control(window, 1003);
        // The request carries the middle of the Save button as its position, yet the menu must
        // open at the window's corner, since no row is selected: for a keyboard request the
        // position given is not what counts.
        QContextMenuEvent request(QContextMenuEvent::Keyboard, save->rect().center(),
                                  save->mapToGlobal(save->rect().center()));
        QApplication::sendEvent(save, &request);
        ASSERT_TRUE(testing::waitFor([menu] { return menu->isVisible(); }, 2000));
        EXPECT_EQ(menu->pos(), window->mapToGlobal(QPoint(0, 0)));
        // Moving the open menu by five pixels each way leaves a mark: if the second request opened
        // it anew, it would jump back to the corner and the positions would differ.
        menu->move(menu->pos() + QPoint(5, 5));
        const QPoint moved = menu->pos();
        QContextMenuEvent again(QContextMenuEvent::Keyboard, save->rect().center(),
                                save->mapToGlobal(save->rect().center()));
        QApplication::sendEvent(save, &again);
        // Gives an opening put off to the event loop the chance to happen before the position is
        // compared.
        QApplication::processEvents();
        EXPECT_EQ(menu->pos(), moved) << "not opened anew";
        menu->hide();
    });
}

constexpr unsigned FindItem = 200;

TEST(QtWindowMenu, AnItemsKeyChoosesItFromAnyControlWhileItIsEnabled) {
    RecordingDialog dialog(MainLayout);
    dialog.init = [](RecordingDialog& d) {
        // The part after the tab is the item's key and the part before it the label. Both stay in
        // the text that is shown.
        d.appendSystemMenuItem("&Find...\tCtrl+F", FindItem);
        return true;
    };
    runDialog(dialog, [&](QWidget* window) {
        // The pointer is kept through the whole test: later changes of text and state must reach
        // this same action, not a new one in its place.
        QAction* item = windowMenu(window)->actions().constLast();
        EXPECT_EQ(item->text(), QStringLiteral("&Find...\tCtrl+F")) << "shown as given";
        for (const int focused : {1000, 1006, 1003}) {
            // Emptied before each press, so the comparison shows that this one press sent exactly
            // one command.
            dialog.systemCommands.clear();
            pressOn(control(window, focused), Qt::Key_F, Qt::ControlModifier);
            EXPECT_EQ(dialog.systemCommands, std::vector<unsigned>{FindItem})
                << "focus on control " << focused;
        }
        EXPECT_TRUE(dialog.commands.empty()) << "a menu key is no click";

        dialog.systemCommands.clear();
        dialog.setSystemMenuItemEnabled(FindItem, false);
        EXPECT_FALSE(item->isEnabled());
        pressOn(control(window, 1000), Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(dialog.systemCommands.empty()) << "a greyed item's key does nothing";

        dialog.setSystemMenuItemEnabled(FindItem, true);
        // One call changes the label and the key together, so both halves are tested: the old key
        // must fall silent and the new one must work.
        dialog.setSystemMenuItemText(FindItem, "&Search\tCtrl+K");
        EXPECT_EQ(item->text(), QStringLiteral("&Search\tCtrl+K"));
        pressOn(control(window, 1000), Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(dialog.systemCommands.empty()) << "the old key is gone with the old text";
        pressOn(control(window, 1000), Qt::Key_K, Qt::ControlModifier);
        EXPECT_EQ(dialog.systemCommands, std::vector<unsigned>{FindItem});

        dialog.systemCommands.clear();
        dialog.setSystemMenuItemText(FindItem, "&Search");
        pressOn(control(window, 1000), Qt::Key_K, Qt::ControlModifier);
        EXPECT_TRUE(dialog.systemCommands.empty()) << "a text without a key takes the key away";
    });
}

TEST(QtWindowMenu, SubmenusHoldCheckItemsThatTheProgramSets) {
    // The number names the submenu. It is passed as the last argument of each call that puts
    // something inside it, and calls without it add to the top level.
    constexpr unsigned Encoding = 900;
    RecordingDialog dialog(MainLayout);
    dialog.init = [](RecordingDialog& d) {
        d.appendSystemMenuItem("&Plain", 300);
        d.appendSystemSubmenu("Text &encoding", Encoding);
        d.appendSystemMenuCheckItem("Western", 901, true, Encoding);
        d.appendSystemMenuSeparator(Encoding);
        d.appendSystemMenuCheckItem("Greek", 902, false, Encoding);
        d.appendSystemMenuItem("Nowhere", 903, 12345); // no such submenu
        d.appendSystemMenuSeparator();
        d.appendSystemMenuItem("&About...", AboutCommand);
        return true;
    };
    runDialog(dialog, [&](QWidget* window) {
        const QList<QAction*> top = windowMenu(window)->actions();
        // Five entries: Close, Plain, the submenu, the separator and About. The item for submenu
        // 12345 appears neither here nor among the submenu's three, so an unknown submenu number
        // drops the item.
        ASSERT_EQ(top.size(), 5);
        EXPECT_EQ(top[1]->text(), QStringLiteral("&Plain"));
        EXPECT_FALSE(top[1]->isCheckable());
        EXPECT_EQ(top[2]->text(), QStringLiteral("Text &encoding"));
        EXPECT_TRUE(top[3]->isSeparator());
        EXPECT_EQ(top[4]->text(), QStringLiteral("&About...")) << "appended last, stays last";
        QMenu* encoding = top[2]->menu();
        ASSERT_NE(encoding, nullptr);
        const QList<QAction*> choices = encoding->actions();
        ASSERT_EQ(choices.size(), 3);
        EXPECT_TRUE(choices[0]->isCheckable() && choices[0]->isChecked());
        EXPECT_TRUE(choices[1]->isSeparator());
        EXPECT_TRUE(choices[2]->isCheckable() && !choices[2]->isChecked());

        choices[2]->trigger();
        EXPECT_EQ(dialog.systemCommands, std::vector<unsigned>{902});
        // Qt flips the mark of a checkable action by itself when it is triggered, so the marks are
        // compared only after the program has set both.
        dialog.setSystemMenuItemChecked(901, false);
        dialog.setSystemMenuItemChecked(902, true);
        EXPECT_FALSE(choices[0]->isChecked());
        EXPECT_TRUE(choices[2]->isChecked());
        dialog.setSystemMenuItemChecked(300, true);
        EXPECT_FALSE(top[1]->isChecked()) << "a plain item takes no check mark";
    });
}

TEST(QtWindowMenu, WindowKeysActOnlyWhileTheirWindowIsActive) {
    RecordingDialog main(MainLayout);
    main.init = [](RecordingDialog& d) {
        d.appendSystemMenuItem("&Find...\tCtrl+F", FindItem);
        d.addShortcut("Ctrl+Shift+S", 1002);
        // 1234 is simply the number the command must arrive with. The text on the next line names
        // no key, and 1003 is missing from the commands expected below, so such a shortcut has no
        // effect.
        d.addShortcut("F2", 1234);
        d.addShortcut("no such key", 1003);
        // Qt treats a key that two active shortcuts claim as ambiguous and triggers neither, so
        // this line silences the menu item's key as well as command 1005.
        d.addShortcut("Ctrl+F", 1005); // the menu item's key already
        return true;
    };
    runDialog(main, [&](QWidget* window) {
        pressOn(control(window, 1000), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        pressOn(control(window, 1004), Qt::Key_F2, Qt::NoModifier);
        using Seen = RecordingDialog::CommandSeen;
        // The list is compared after both presses, so it also shows their order. The two presses
        // start from different controls, since the keys belong to the window and not to one
        // control.
        EXPECT_EQ(main.commands,
                  (std::vector<Seen>{{1002, Notification::Clicked}, {1234, Notification::Clicked}}))
            << "a window key runs the command table as a click";
        main.commands.clear();
        pressOn(control(window, 1000), Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(main.commands.empty()) << "a key given twice does nothing";
        EXPECT_TRUE(main.systemCommands.empty());

        // Another dialog on top: the main window's keys are not its.
        RecordingDialog other(130);
        // This dialog runs inside the main one's callback, so the main window is still open below
        // it, with its keys in place, but not active. The new dialog is given no keys of its own,
        // so a command recorded in either dialog would mean that a key of the main window had
        // acted.
        runDialog(other, [&](QWidget* otherWindow) {
            QWidget* box = control(otherWindow, 1007);
            pressOn(box, Qt::Key_F, Qt::ControlModifier);
            pressOn(box, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
            pressOn(box, Qt::Key_F2, Qt::NoModifier);
        });
        EXPECT_TRUE(main.commands.empty());
        EXPECT_TRUE(main.systemCommands.empty());
        EXPECT_TRUE(other.commands.empty());
        EXPECT_TRUE(other.systemCommands.empty());
    });
}

} // namespace
} // namespace parley::shell
