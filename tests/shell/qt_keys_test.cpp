// Enter, Esc, the close box, Tab and the first focus, with real key events.
#include "tests/shell/test_dialog.h"
#include "tests/support/gui_harness.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <string>

#include <gtest/gtest.h>

namespace parley::shell {
namespace {

using testdialogs::RecordingDialog;
using testing::control;
using testing::runDialog;

using Seen = RecordingDialog::CommandSeen;

// Layout 129: multi-line box 1003 (takes line breaks), OK 1004 (default), Cancel 1005, line
// box 1002. Layout 102: Exit 1006 (default), list 1000, then the other buttons.
constexpr int EditorLayout = 129;
constexpr int MainLayout = 102;

// Waits up to 2000 ms because Qt gives a widget the focus only once its window is active, which
// can come after setFocus() returns. A timeout is reported as a failure but does not stop the
// test.
void focusAndWait(QWidget* w) {
    ASSERT_NE(w, nullptr);
    w->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(testing::waitFor([w] { return QApplication::focusWidget() == w; }, 2000));
}

// One key press on one focused control. expected holds the commands recorded over the whole run,
// in order; an empty list means that the key must press no button.
struct EnterCase {
    const char* name;
    int layout;
    int focusedControl;
    Qt::Key key;
    std::vector<Seen> expected;
};

TEST(QtKeys, EnterPressesTheFocusedButtonElseTheDefaultOne) {
    const EnterCase cases[] = {
        {"line box: default OK",
         EditorLayout,
         1002,
         Qt::Key_Return,
         {{1004, Notification::Clicked}}},
        {"keypad Enter in a line box",
         EditorLayout,
         1002,
         Qt::Key_Enter,
         {{1004, Notification::Clicked}}},
        {"focused Cancel button",
         EditorLayout,
         1005,
         Qt::Key_Return,
         {{1005, Notification::Clicked}}},
        {"focused default button",
         EditorLayout,
         1004,
         Qt::Key_Return,
         {{1004, Notification::Clicked}}},
        {"multi-line box takes it", EditorLayout, 1003, Qt::Key_Return, {}},
        {"list: default Exit", MainLayout, 1000, Qt::Key_Return, {{1006, Notification::Clicked}}},
        {"focused Open button", MainLayout, 1001, Qt::Key_Return, {{1001, Notification::Clicked}}},
    };
    for (const EnterCase& c : cases) {
        // A new dialog for each case, so that commands and cancels hold nothing from the case
        // before.
        RecordingDialog dialog(c.layout);
        runDialog(dialog, [&](QWidget* window) {
            QWidget* target = control(window, c.focusedControl);
            focusAndWait(target);
            QTest::keyClick(target, c.key);
        });
        // Compared after the run has ended. The multi-line case expects no command although the
        // closing cancel has happened by then, so that cancel must not show up as a command.
        EXPECT_EQ(dialog.commands, c.expected) << c.name;
        EXPECT_EQ(dialog.cancels, 1) << c.name << ": only the harness's closing cancels";
    }
}

TEST(QtKeys, EnterInTheMultiLineBoxInsertsALineBreak) {
    RecordingDialog dialog(EditorLayout);
    runDialog(dialog, [&](QWidget* window) {
        auto* box = control<QPlainTextEdit>(window, 1003);
        focusAndWait(box);
        QTest::keyClicks(box, "ab");
        QTest::keyClick(box, Qt::Key_Return);
        // Qt holds the break as a single newline, while controlText gives it as CR LF: three key
        // presses come back as four characters.
        EXPECT_EQ(dialog.controlText(1003, 100), "ab\r\n");
    });
    // The box used up the Enter, so the default button 1004 was not pressed as well.
    EXPECT_TRUE(dialog.commands.empty());
}

// Ctrl+Enter in a box that takes line breaks presses the default button and writes nothing in
// the box; with any other modifier, or anywhere else, Enter with Ctrl does what it did.
TEST(QtKeys, CtrlEnterInTheMultiLineBoxPressesTheDefaultButton) {
    struct Case {
        const char* name;
        int layout;
        int focusedControl;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<Seen> expected;
    };
    // The keypad case also carries KeypadModifier, which Qt sets for keypad keys. That flag must
    // not count as another modifier, whereas Shift must: Ctrl+Shift+Return presses nothing.
    const Case cases[] = {
        {"Ctrl+Return in the text box",
         EditorLayout,
         1003,
         Qt::Key_Return,
         Qt::ControlModifier,
         {{1004, Notification::Clicked}}},
        {"Ctrl+keypad Enter in the text box",
         EditorLayout,
         1003,
         Qt::Key_Enter,
         Qt::ControlModifier | Qt::KeypadModifier,
         {{1004, Notification::Clicked}}},
        {"Ctrl+Shift+Return in the text box",
         EditorLayout,
         1003,
         Qt::Key_Return,
         Qt::ControlModifier | Qt::ShiftModifier,
         {}},
        {"Alt+Return in the text box", EditorLayout, 1003, Qt::Key_Return, Qt::AltModifier, {}},
        {"Ctrl+Return in the line box",
         EditorLayout,
         1002,
         Qt::Key_Return,
         Qt::ControlModifier,
         {}},
        {"Ctrl+Return on Cancel", EditorLayout, 1005, Qt::Key_Return, Qt::ControlModifier, {}},
        {"Ctrl+Return in the main list: never Exit",
         MainLayout,
         1000,
         Qt::Key_Return,
         Qt::ControlModifier,
         {}},
    };
    for (const Case& c : cases) {
        RecordingDialog dialog(c.layout);
        std::string textAfter;
        runDialog(dialog, [&](QWidget* window) {
            // Only the editor layout has a text box under id 1003; in the main layout that id is
            // one of the buttons.
            if (c.layout == EditorLayout)
                dialog.setControlText(1003, "ab");
            QWidget* target = control(window, c.focusedControl);
            focusAndWait(target);
            QTest::keyClick(target, c.key, c.modifiers);
            // Read inside the body, while the dialog is still running and its controls exist.
            if (c.layout == EditorLayout)
                textAfter = dialog.controlText(1003, 100);
        });
        EXPECT_EQ(dialog.commands, c.expected) << c.name;
        // Limits the text check to the cases where the key was pressed in the text box and went to
        // the default button. The Shift and Alt cases check the commands alone.
        if (c.layout == EditorLayout && c.focusedControl == 1003 && !c.expected.empty()) {
            EXPECT_EQ(textAfter, "ab") << c.name << ": no line break written";
        }
    }
}

TEST(QtKeys, EnterOnTheDialogItselfPressesTheDefaultButton) {
    RecordingDialog dialog(MainLayout);
    // The key goes to the window itself and not to a focused control, so the default button has to
    // be found without one.
    runDialog(dialog, [&](QWidget* window) { QTest::keyClick(window, Qt::Key_Return); });
    EXPECT_EQ(dialog.commands, (std::vector<Seen>{{1006, Notification::Clicked}}));
}

TEST(QtKeys, EscRunsTheCancelOperationFromEveryKindOfControl) {
    for (const int id : {1002, 1003, 1004, 1005}) {
        RecordingDialog dialog(EditorLayout);
        // Cancelling is now counted but does not end the dialog, which separates Esc calling the
        // cancel operation from Esc closing the window.
        dialog.cancelEnds = false;
        int cancelsDuringBody = -1;
        bool stillOpen = false;
        runDialog(dialog, [&](QWidget* window) {
            QWidget* target = control(window, id);
            focusAndWait(target);
            QTest::keyClick(target, Qt::Key_Escape);
            // Taken before the body returns, because the harness's own cancel at the end would
            // raise the count to 2.
            cancelsDuringBody = dialog.cancels;
            stillOpen = window->isVisible();
            // Lets the harness's cancel end the dialog after the body; left false, that cancel
            // would be refused too.
            dialog.cancelEnds = true;
        });
        EXPECT_EQ(cancelsDuringBody, 1) << "control " << id;
        EXPECT_TRUE(stillOpen) << "control " << id << ": Esc must not end the dialog by itself";
        EXPECT_TRUE(dialog.commands.empty()) << "control " << id;
    }
    // Here cancelling ends the dialog as usual. One cancel in all means that Esc ended the run and
    // the harness did not have to cancel again.
    RecordingDialog list(MainLayout);
    const int code = runDialog(list, [&](QWidget* window) {
        QWidget* view = control(window, 1000);
        focusAndWait(view);
        QTest::keyClick(view, Qt::Key_Escape);
    });
    EXPECT_EQ(code, IdCancel);
    EXPECT_EQ(list.cancels, 1);
}

TEST(QtKeys, TheCloseBoxRunsTheCancelOperation) {
    RecordingDialog refusing(EditorLayout);
    refusing.cancelEnds = false;
    runDialog(refusing, [&](QWidget* window) {
        window->windowHandle()->close(); // what the window manager's close box does
        EXPECT_EQ(refusing.cancels, 1);
        EXPECT_TRUE(window->isVisible()) << "the close box must not end the dialog by itself";
        // The second way to close, through the widget and not its native window, must reach the
        // same cancel operation and bring the count to 2.
        window->close();
        EXPECT_EQ(refusing.cancels, 2);
        refusing.cancelEnds = true;
    });

    // With cancelling allowed, the close box ends the run by itself, again with a single cancel.
    RecordingDialog plain(EditorLayout);
    int code = runDialog(plain, [](QWidget* window) { window->windowHandle()->close(); });
    EXPECT_EQ(code, IdCancel);
    EXPECT_EQ(plain.cancels, 1);
}

TEST(QtKeys, TabVisitsTheControlsInLayoutOrder) {
    struct OrderCase {
        int layout;
        std::vector<int> order;
    };
    // Each order ends with the id it began with, which shows that Tab wraps round from the last
    // control to the first.
    const OrderCase cases[] = {
        {MainLayout, {1006, 1000, 1001, 1002, 1003, 1004, 1005, 1006}},
        {EditorLayout, {1003, 1004, 1005, 1002, 1003}},
        {130, {1007, 1004, 1007}},
    };
    for (const OrderCase& c : cases) {
        RecordingDialog dialog(c.layout);
        std::vector<int> visited;
        runDialog(dialog, [&](QWidget* window) {
            // The focus is noted before each Tab, so the first entry is the control focused on
            // opening. Layout 130 gives 1007, Tab, 1004, Tab, 1007; where the last Tab leads is
            // not noted.
            for (std::size_t i = 0; i < c.order.size(); ++i) {
                QWidget* focused = QApplication::focusWidget();
                const QString name = focused != nullptr ? focused->objectName() : QString();
                // Control widgets are named "control-<id>", and the prefix is 8 characters long:
                // "control-1007" gives 1007. With no focus, or on another widget, -1 is noted and
                // the comparison fails.
                visited.push_back(name.startsWith(QStringLiteral("control-")) ? name.mid(8).toInt()
                                                                              : -1);
                QTest::keyClick(focused != nullptr ? focused : window, Qt::Key_Tab);
            }
        });
        EXPECT_EQ(visited, c.order) << "layout " << c.layout;
    }
}

TEST(QtKeys, TheFirstFocusableControlHasTheFocusAfterInitialisation) {
    const std::pair<int, int> cases[] = {
        {MainLayout, 1006}, {EditorLayout, 1003}, {130, 1007}, {100, 1}};
    for (const auto& [layout, first] : cases) {
        RecordingDialog dialog(layout);
        // Both pointers are set in the body and afterwards compared only as addresses, since the
        // widgets may not outlive the run.
        QWidget* focused = nullptr;
        QWidget* expected = nullptr;
        runDialog(dialog, [&](QWidget* window) {
            expected = control(window, first);
            // The result can be ignored: after a timeout, focused holds some other widget or null,
            // and the comparison below reports it.
            testing::waitFor([&] { return QApplication::focusWidget() == expected; }, 2000);
            focused = QApplication::focusWidget();
        });
        // Needed beside the next check, which would also pass if the control were not found and
        // nothing had the focus.
        EXPECT_NE(expected, nullptr) << "layout " << layout;
        EXPECT_EQ(focused, expected) << "layout " << layout;
    }
}

TEST(QtKeys, InitialisationRunsBeforeTheWindowShows) {
    RecordingDialog dialog(130);
    // Starts as true so that the test fails if init is never called.
    bool visibleDuringInit = true;
    std::string textSeen;
    dialog.init = [&](RecordingDialog& d) {
        visibleDuringInit = testing::dialogWidget(d)->isVisible();
        // Set before the window shows, so the text is already there when the box gets its first
        // focus and Qt selects its contents.
        d.setControlText(1007, "42");
        return true;
    };
    QString selected;
    runDialog(dialog, [&](QWidget* window) {
        textSeen = dialog.controlText(1007, 10);
        selected = control<QLineEdit>(window, 1007)->selectedText();
    });
    EXPECT_FALSE(visibleDuringInit);
    EXPECT_EQ(textSeen, "42");
    EXPECT_EQ(selected, QStringLiteral("42")) << "a box focused on opening has its text selected, "
                                                 "so that typing replaces it";
}

} // namespace
} // namespace parley::shell
