// The dialog base without a toolkit: a recording window stands in for the real one.
#include "shell/dialog.h"
#include "shell/windowing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace parley::shell {
namespace {

constexpr int TestLayout = 130; // any layout the resources hold

struct WindowLog {
    std::vector<std::string> calls;
    std::map<int, std::string> texts;
    int ended = -1;
    // What exec() does while "running": the test's stand-in for the user.
    std::function<void()> whileRunning;
};

class RecordingWindow final : public DialogWindow {
public:
    explicit RecordingWindow(WindowLog& log) : log_(log) {}

    int exec() override {
        log_.calls.push_back("exec");
        if (log_.whileRunning)
            log_.whileRunning();
        return log_.ended;
    }
    void end(int code) override {
        log_.calls.push_back("end " + std::to_string(code));
        log_.ended = code;
    }
    void focusFirstControl() override { log_.calls.push_back("focus"); }
    std::string controlText(int id) const override {
        const auto it = log_.texts.find(id);
        return it != log_.texts.end() ? it->second : std::string();
    }
    void setControlText(int id, std::string_view text) override { log_.texts[id] = text; }
    void setTitle(std::string_view) override {}
    std::string title() const override { return {}; }
    void showControl(int, bool) override {}
    bool controlVisible(int) const override { return true; }
    int messageBox(std::string_view, std::string_view, unsigned) override { return AnswerOk; }
    void startTimer(int, unsigned) override {}
    void stopTimer(int) override {}
    std::optional<std::string> fileDialog(FileDialogMode, std::string_view, std::string_view,
                                          FileDialogStart) override {
        return std::nullopt;
    }
    ListControl* listControl(int) override { return nullptr; }
    bool controlChecked(int) const override { return false; }
    void setControlChecked(int, bool) override {}
    void addShortcut(std::string_view, int) override {}
    bool hasSystemMenu() const override { return true; }
    void acceptDroppedFiles(bool) override {}
    bool setTextCodePage(unsigned) override { return true; }
    void appendSystemMenuSeparator(unsigned) override {}
    void appendSystemMenuItem(unsigned, std::string_view, unsigned, MenuCheck) override {}
    void appendSystemSubmenu(unsigned, std::string_view, unsigned) override {}
    void setSystemMenuItemEnabled(unsigned, bool) override {}
    void setSystemMenuItemChecked(unsigned, bool) override {}
    void setSystemMenuItemText(unsigned, std::string_view) override {}
    void setIcons(int) override {}
    void defaultSystemCommand(unsigned command) override {
        log_.calls.push_back("default system " + std::to_string(command));
    }

private:
    WindowLog& log_;
};

class RecordingWindowing final : public Windowing {
public:
    std::unique_ptr<DialogWindow> createDialogWindow(Dialog&, const resources::DialogLayout&,
                                                     DialogWindow*) override {
        log.calls.push_back("create");
        return std::make_unique<RecordingWindow>(log);
    }
    WindowLog log;
};

class WindowingFixture : public ::testing::Test {
protected:
    void SetUp() override { Windowing::install(&windowing); }
    void TearDown() override { Windowing::install(nullptr); }
    RecordingWindowing windowing;
    WindowLog& log = windowing.log;
};

// A dialog with a command table of its own, as the editor's dialogs have.
class TableDialog final : public Dialog {
public:
    TableDialog() : Dialog(TestLayout) {}

    std::vector<std::string> ran;
    bool initAnswer = true;
    bool endInInit = false;

    void openCommand() { ran.push_back("open"); }
    void editCommand() { ran.push_back("edit"); }

protected:
    bool onInitDialog() override {
        ran.push_back("init");
        if (endInInit)
            endDialog(5);
        return initAnswer;
    }
    bool onCommand(int controlId, Notification notification) override {
        static constexpr std::array<Command<TableDialog>, 2> table{{
            {1001, Notification::Clicked, &TableDialog::openCommand},
            {1000, Notification::DoubleClicked, &TableDialog::editCommand},
        }};
        return dispatchCommand(*this, table, controlId, notification);
    }
};

TEST_F(WindowingFixture, ControlTextKeepsCapacityMinusOneBytes) {
    TableDialog dialog;
    log.texts[1007] = "hello";
    std::vector<std::string> read;
    log.whileRunning = [&] {
        for (std::size_t capacity : {0u, 1u, 2u, 5u, 6u, 7u, 256u})
            read.push_back(dialog.controlText(1007, capacity));
        dialog.endDialog(0);
    };
    dialog.runModal();
    EXPECT_EQ(read, (std::vector<std::string>{"", "", "h", "hell", "hello", "hello", "hello"}));
}

TEST_F(WindowingFixture, ControlNumberReadsAndWritesDecimal) {
    TableDialog dialog;
    std::uint32_t read = 1;
    log.whileRunning = [&] {
        dialog.setControlNumber(1007, 4294967295u);
        read = dialog.controlNumber(1007);
        dialog.endDialog(0);
    };
    dialog.runModal();
    EXPECT_EQ(log.texts[1007], "4294967295");
    EXPECT_EQ(read, 4294967295u);
}

TEST_F(WindowingFixture, CommandTableRoutesOnlyItsOwnRows) {
    TableDialog dialog;
    log.whileRunning = [&] {
        dialog.handleCommand(1001, Notification::Clicked);
        dialog.handleCommand(1000, Notification::DoubleClicked);
        dialog.handleCommand(1000, Notification::Clicked);       // no such row
        dialog.handleCommand(1001, Notification::DoubleClicked); // no such row
        dialog.handleCommand(1003, Notification::Clicked);       // not in the table, not 1 or 2
    };
    dialog.runModal();
    EXPECT_EQ(dialog.ran, (std::vector<std::string>{"init", "open", "edit"}));
    EXPECT_EQ(log.ended, -1) << "nothing should have ended the dialog";
}

TEST_F(WindowingFixture, UnmappedOkAndCancelEndWithTheirIds) {
    for (const int id : {IdOk, IdCancel}) {
        TableDialog dialog;
        log = {};
        log.whileRunning = [&] { dialog.handleCommand(id, Notification::Clicked); };
        EXPECT_EQ(dialog.runModal(), id);
    }
}

TEST_F(WindowingFixture, CancelPathsEndWithTwo) {
    TableDialog dialog;
    log.whileRunning = [&] { dialog.handleCancel(); };
    EXPECT_EQ(dialog.runModal(), IdCancel);

    TableDialog closed;
    log = {};
    log.whileRunning = [&] { closed.handleSystemCommand({SystemCommandClose}); };
    closed.runModal();
    EXPECT_EQ(log.calls.back(), "default system " + std::to_string(SystemCommandClose))
        << "the base hands system commands to the window's default handling";
}

TEST_F(WindowingFixture, InitialisationRunsBeforeTheRunAndFocusFollowsItsAnswer) {
    TableDialog dialog;
    log.whileRunning = [&] { dialog.endDialog(3); };
    EXPECT_EQ(dialog.runModal(), 3);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"create", "focus", "exec", "end 3"}));
    EXPECT_FALSE(dialog.isRunning());

    TableDialog noFocus;
    noFocus.initAnswer = false;
    log = {};
    log.whileRunning = [&] { noFocus.endDialog(4); };
    EXPECT_EQ(noFocus.runModal(), 4);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"create", "exec", "end 4"}));
}

TEST_F(WindowingFixture, InitialisationThatEndsNeverShowsTheWindow) {
    TableDialog dialog;
    dialog.endInInit = true;
    EXPECT_EQ(dialog.runModal(), 5);
    EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "exec"), 0);
}

TEST_F(WindowingFixture, OperationsWithoutARunningWindowDoNothing) {
    TableDialog dialog;
    EXPECT_EQ(dialog.controlText(1007, 10), "");
    EXPECT_EQ(dialog.controlNumber(1007), 0u);
    EXPECT_EQ(dialog.listControl(1000), nullptr);
    EXPECT_FALSE(dialog.hasSystemMenu());
    dialog.setControlText(1007, "x");
    EXPECT_TRUE(log.calls.empty());
}

} // namespace
} // namespace parley::shell
