// The dialog base without a toolkit: the shared recording shell stands in for the real one.
#include "shell/dialog.h"
#include "shell/windowing.h"
#include "tests/support/fake_shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace parley::shell {
namespace {

using testing::FakeShell;
using testing::FakeWindow;

constexpr int TestLayout = 130; // any layout the resources hold
constexpr int TextBox = 1007;   // a line edit of that layout

// A dialog with a command table of its own, as the editor's dialogs have.
class TableDialog final : public Dialog {
public:
    TableDialog() : Dialog(TestLayout) {}

    // Collects the hooks and commands in the order they ran, so a test can compare the whole
    // sequence at once.
    std::vector<std::string> ran;
    bool initAnswer = true;
    bool endInInit = false;

    void openCommand() { ran.push_back("open"); }
    void editCommand() { ran.push_back("edit"); }

protected:
    bool onInitDialog() override {
        ran.push_back("init");
        // Ending from inside the initialisation still returns initAnswer afterwards, so the base
        // has to notice the end by itself.
        if (endInInit)
            endDialog(5);
        return initAnswer;
    }
    bool onCommand(int controlId, Notification notification) override {
        // A row matches on the control and the notification together: 1001 runs openCommand when
        // clicked, but not when double-clicked.
        static constexpr std::array<Command<TableDialog>, 2> table{{
            {1001, Notification::Clicked, &TableDialog::openCommand},
            {1000, Notification::DoubleClicked, &TableDialog::editCommand},
        }};
        // Commands without a row, IdOk and IdCancel among them, are left to the dispatcher's own
        // handling, which the tests below pin down.
        return dispatchCommand(*this, table, controlId, notification);
    }
};

class DialogTest : public ::testing::Test {
protected:
    FakeShell shell;
};

TEST_F(DialogTest, ControlTextKeepsCapacityMinusOneBytes) {
    TableDialog dialog;
    std::vector<std::string> read;
    shell.run(dialog, [&](FakeWindow& window) {
        window.setControlText(TextBox, "hello");
        // The capacity counts one byte that holds no text, so 5 gives "hell" and 6 the whole
        // "hello". Capacity 0 must give nothing too, where an unsigned "capacity - 1" would wrap
        // to a huge length.
        for (std::size_t capacity : {0u, 1u, 2u, 5u, 6u, 7u, 256u})
            read.push_back(dialog.controlText(TextBox, capacity));
        dialog.endDialog(0);
    });
    EXPECT_EQ(read, (std::vector<std::string>{"", "", "h", "hell", "hello", "hello", "hello"}));
}

TEST_F(DialogTest, ControlNumberReadsAndWritesDecimal) {
    TableDialog dialog;
    std::uint32_t read = 1;
    std::string shown;
    shell.run(dialog, [&](FakeWindow& window) {
        // The largest 32-bit value would come out as -1 if it passed through a signed int on the
        // way.
        dialog.setControlNumber(TextBox, 4294967295u);
        // Read while the window is still there, since a dialog without one answers 0.
        read = dialog.controlNumber(TextBox);
        shown = window.controlText(TextBox);
        dialog.endDialog(0);
    });
    EXPECT_EQ(shown, "4294967295");
    EXPECT_EQ(read, 4294967295u);
}

TEST_F(DialogTest, CommandTableRoutesOnlyItsOwnRows) {
    TableDialog dialog;
    shell.run(dialog, [&](FakeWindow& window) {
        dialog.handleCommand(1001, Notification::Clicked);
        dialog.handleCommand(1000, Notification::DoubleClicked);
        dialog.handleCommand(1000, Notification::Clicked);       // no such row
        dialog.handleCommand(1001, Notification::DoubleClicked); // no such row
        dialog.handleCommand(1003, Notification::Clicked);       // not in the table, not 1 or 2
        EXPECT_FALSE(window.ended()) << "nothing should have ended the dialog";
    });
    EXPECT_EQ(dialog.ran, (std::vector<std::string>{"init", "open", "edit"}));
}

TEST_F(DialogTest, UnmappedOkAndCancelEndWithTheirIds) {
    // The table has no row for either id, so the click ends the dialog with the id itself as its
    // result.
    for (const int id : {IdOk, IdCancel}) {
        TableDialog dialog;
        EXPECT_EQ(shell.run(dialog,
                            [&](FakeWindow&) { dialog.handleCommand(id, Notification::Clicked); }),
                  id);
    }
}

TEST_F(DialogTest, CancelPathsEndWithTwo) {
    TableDialog dialog;
    EXPECT_EQ(shell.run(dialog, [&](FakeWindow&) { dialog.handleCancel(); }), IdCancel);

    TableDialog closed;
    // The first run wrote to the same list, so it is emptied to make sure that the entry looked
    // for comes from this run.
    shell.calls.clear();
    EXPECT_EQ(
        shell.run(closed, [&](FakeWindow&) { closed.handleSystemCommand({SystemCommandClose}); }),
        IdCancel);
    EXPECT_NE(std::find(shell.calls.begin(), shell.calls.end(),
                        "default system " + std::to_string(SystemCommandClose)),
              shell.calls.end())
        << "the base hands system commands to the window's default handling";
}

TEST_F(DialogTest, InitialisationRunsBeforeTheRunAndFocusFollowsItsAnswer) {
    TableDialog dialog;
    EXPECT_EQ(shell.run(dialog, [&](FakeWindow&) { dialog.endDialog(3); }), 3);
    // Focus is set between creating the window and running it, because onInitDialog answered true;
    // the 130 is TestLayout.
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"create 130", "focus", "exec", "end 3"}));
    EXPECT_FALSE(dialog.isRunning());

    TableDialog noFocus;
    // With the answer false, the same run must leave out the focus step and nothing else.
    noFocus.initAnswer = false;
    shell.calls.clear();
    EXPECT_EQ(shell.run(noFocus, [&](FakeWindow&) { noFocus.endDialog(4); }), 4);
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"create 130", "exec", "end 4"}));
}

TEST_F(DialogTest, InitialisationThatEndsNeverShowsTheWindow) {
    TableDialog dialog;
    // endDialog(5) is called before the window runs, so 5 must still come back as the result
    // although neither "exec" nor the body happens.
    dialog.endInInit = true;
    bool ran = false;
    EXPECT_EQ(shell.run(dialog, [&](FakeWindow&) { ran = true; }), 5);
    EXPECT_EQ(std::count(shell.calls.begin(), shell.calls.end(), "exec"), 0);
    EXPECT_FALSE(ran);
}

TEST_F(DialogTest, OperationsWithoutARunningWindowDoNothing) {
    // This dialog is never passed to run, so it has no window: reads give empty values and the
    // write is dropped before it reaches the shell.
    TableDialog dialog;
    EXPECT_EQ(dialog.controlText(TextBox, 10), "");
    EXPECT_EQ(dialog.controlNumber(TextBox), 0u);
    EXPECT_EQ(dialog.listControl(1000), nullptr);
    EXPECT_FALSE(dialog.hasSystemMenu());
    dialog.setControlText(TextBox, "x");
    EXPECT_TRUE(shell.calls.empty());
}

} // namespace
} // namespace parley::shell
