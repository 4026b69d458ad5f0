#pragma once

// The windowing interface without a toolkit, for tests of the editor's commands: windows that
// keep what the program sets on them, a list control that records its operations, and answers
// queued in advance for every message box, file dialog and nested dialog. An ask with no
// answer queued fails the test and is answered as a person leaving it would (No, Cancel).

#include "shell/dialog.h"
#include "shell/list_control.h"
#include "shell/windowing.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace parley::testing {

// A list control that holds its rows and records every operation ("insertSourceRows 0 3",
// "deleteRow 2", "selectRow 5", ...), and its window's showing and hiding it ("show", "hide").
class RecordingListControl final : public shell::ListControl {
public:
    std::vector<std::string> log;

    void insertColumn(int index, std::string_view heading, int widthPixels) override;
    void deleteColumn(int index) override;
    void setCellSource(const shell::ListCellSource* source) override;
    void deleteAllRows() override;
    int insertRow(int index, std::string_view firstCell) override;
    int insertSourceRows(int index, int count, shell::ListColumns columns) override;
    void setCellText(int row, int column, std::string_view text) override;
    void showSourceCells(int row, shell::ListColumns columns) override;
    void deleteRow(int index) override;
    void selectRow(int row) override;
    [[nodiscard]] int nextSelectedRow(int from) const override;
    [[nodiscard]] int rowCount() const override { return static_cast<int>(rows_.size()); }
    [[nodiscard]] int columnCount() const override { return static_cast<int>(columns_.size()); }
    [[nodiscard]] std::string cellText(int row, int column) const override;
    [[nodiscard]] std::string columnHeading(int column) const override;
    [[nodiscard]] int columnWidth(int column) const override;
    void setColumnWidth(int column, int widthPixels) override;
    [[nodiscard]] std::optional<int> columnWidthSetByHand(int column) const override;

    // -1 for none.
    [[nodiscard]] int selectedRow() const noexcept { return selected_; }
    // The source's note on a cell, as a tooltip shows it; empty for none.
    [[nodiscard]] std::string cellNote(int row, int column) const;
    // All rows as "cell0|cell1|cell2".
    [[nodiscard]] std::vector<std::string> rowTexts() const;

private:
    static constexpr int MaxColumns = 8;
    struct Row {
        std::array<std::optional<std::string>, MaxColumns> held;
        shell::ListColumns fromSource = 0;
    };
    struct Column {
        std::string heading;
        int width;
        bool byHand = false;
    };

    std::vector<Row> rows_;
    std::vector<Column> columns_;
    const shell::ListCellSource* source_ = nullptr;
    int selected_ = -1;
};

class FakeShell;

// One window of a running dialog: what the program set on it, readable by the test.
class FakeWindow final : public shell::DialogWindow {
public:
    struct MenuItem {
        std::string text;
        unsigned submenu;
        bool enabled = true;
        shell::MenuCheck check = shell::MenuCheck::None;
        bool shown = true;
    };

    FakeWindow(FakeShell& shell, shell::Dialog& dialog, const resources::DialogLayout& layout);

    [[nodiscard]] shell::Dialog& dialog() const noexcept { return dialog_; }
    [[nodiscard]] int layoutId() const noexcept { return layout_.id; }

    // What a person does: a click (or double-click) on a control, Esc or the close box, a key
    // of the window (a shortcut, or the key of an enabled window-menu item), a menu command.
    void click(int controlId);
    void doubleClick(int controlId);
    // Typing in an edit box: its whole text becomes `text`, and the dialog hears of the change
    // when it watches the box.
    void type(int controlId, std::string_view text);
    void cancel();
    // The window as a person leaves it (size and maximised state).
    void place(const shell::WindowPlacement& placement) { placement_ = placement; }
    // false when no shortcut nor enabled, shown item has the key.
    bool pressKey(std::string_view keys);
    void chooseMenuItem(unsigned command);
    // Runs the timer's event if it is pending; false when it is not.
    bool fireTimer(int timerId);

    [[nodiscard]] RecordingListControl* list(int id);
    [[nodiscard]] const std::map<unsigned, MenuItem>& menuItems() const noexcept { return menu_; }
    [[nodiscard]] const MenuItem* menuItem(unsigned command) const;
    [[nodiscard]] bool timerPending(int timerId) const { return timers_.contains(timerId); }
    [[nodiscard]] unsigned timerDelay(int timerId) const;
    [[nodiscard]] bool ended() const noexcept { return ended_; }
    // The code given to end().
    [[nodiscard]] int code() const noexcept { return code_; }
    [[nodiscard]] unsigned codePage() const noexcept { return codePage_; }
    // Every title the window showed, in order.
    [[nodiscard]] const std::vector<std::string>& titles() const noexcept { return titles_; }

    int exec() override;
    void end(int code) override;
    void focusFirstControl() override;
    std::string controlText(int id) const override;
    void setControlText(int id, std::string_view text) override;
    // Kept as given, read back through controlText().
    void setControlTextUtf8(int id, std::string_view utf8) override { setControlText(id, utf8); }
    void watchTextChanges(int id) override { watched_.insert(id); }
    void setTitle(std::string_view title) override;
    std::string title() const override { return title_; }
    void showControl(int id, bool show) override;
    bool controlVisible(int id) const override { return !hidden_.contains(id); }
    int messageBox(std::string_view text, std::string_view caption, unsigned style,
                   std::string_view informativeText) override;
    void startTimer(int timerId, unsigned milliseconds) override;
    void stopTimer(int timerId) override { timers_.erase(timerId); }
    std::optional<std::string> fileDialog(shell::FileDialogMode mode,
                                          std::string_view defaultExtension,
                                          std::string_view filter,
                                          shell::FileDialogStart start) override;
    shell::ListControl* listControl(int id) override { return list(id); }
    bool controlChecked(int id) const override { return checked_.contains(id); }
    void setControlChecked(int id, bool checked) override;
    void addShortcut(std::string_view keys, int controlId) override;
    bool hasSystemMenu() const override;
    void appendSystemMenuSeparator(unsigned) override {}
    void appendSystemMenuItem(unsigned submenu, std::string_view text, unsigned command,
                              shell::MenuCheck check) override;
    void appendSystemSubmenu(unsigned, std::string_view, unsigned) override {}
    void setSystemMenuItemEnabled(unsigned command, bool enabled) override;
    void setSystemMenuItemChecked(unsigned command, bool checked) override;
    void setSystemMenuItemText(unsigned command, std::string_view text) override;
    void setIcons(int) override {}
    void acceptDroppedFiles(bool accept) override { acceptsDrops_ = accept; }
    bool setTextCodePage(unsigned windowsCodePage) override;
    void defaultSystemCommand(unsigned command) override;
    void setSystemMenuItemShown(unsigned command, bool shown) override;
    shell::WindowPlacement windowPlacement() const override { return placement_; }
    void setWindowPlacement(const shell::WindowPlacement& placement) override {
        placement_ = placement;
    }

private:
    FakeShell& shell_;
    shell::Dialog& dialog_;
    const resources::DialogLayout& layout_;
    std::map<int, std::string> texts_;
    std::set<int> hidden_;
    std::set<int> checked_;
    std::set<int> watched_;
    std::map<int, unsigned> timers_;
    std::map<int, std::unique_ptr<RecordingListControl>> lists_;
    std::map<unsigned, MenuItem> menu_;
    std::map<std::string, int, std::less<>> shortcuts_;
    std::string title_;
    std::vector<std::string> titles_;
    unsigned codePage_ = 1252;
    shell::WindowPlacement placement_;
    bool acceptsDrops_ = false;
    bool ended_ = false;
    int code_ = 0;
};

// A message box as the program asked it.
struct MessageSeen {
    std::string text;
    std::string caption;
    unsigned style;
    std::string windowTitle; // the asking window's title while it showed
    std::string informativeText;
};

// A file dialog as the program asked it.
struct FileDialogSeen {
    shell::FileDialogMode mode;
    std::string folder;
    std::string fileName;
    std::vector<std::string> history;
};

// The windowing layer of a test: installed while it lives. The main window's run calls the
// test's body once the window shows, then ends the run if the body did not.
class FakeShell final : public shell::Windowing {
public:
    // A nested dialog's answer: what the person does in its window (set texts, click OK).
    using DialogAnswer = std::function<void(FakeWindow&)>;

    FakeShell();
    ~FakeShell() override;
    FakeShell(const FakeShell&) = delete;
    FakeShell& operator=(const FakeShell&) = delete;

    // Runs `main` modally, made the main dialog so that the dialogs it opens are owned by it,
    // with `body` while it runs. Answers runModal()'s code.
    int run(shell::Dialog& main, const std::function<void(FakeWindow&)>& body);
    // The main window while it runs, else nullptr.
    [[nodiscard]] FakeWindow* mainWindow() const noexcept { return main_; }

    // Answers, used in the order queued.
    void answerMessage(int answer) { messageAnswers_.push_back(answer); }
    void answerFileDialog(std::optional<std::string> path) {
        fileAnswers_.push_back(std::move(path));
    }
    void answerDialog(int layoutId, DialogAnswer answer) {
        dialogAnswers_.push_back({layoutId, std::move(answer)});
    }
    // Whether every queued answer was used.
    [[nodiscard]] bool allAnswered() const noexcept;

    // The windows' life: "create <layout>", "focus", "exec", "end <code>", "default system <n>".
    std::vector<std::string> calls;
    std::vector<MessageSeen> messages;
    std::vector<FileDialogSeen> fileDialogs;
    // The layouts of the nested dialogs run, in order.
    std::vector<int> dialogsRun;

    std::unique_ptr<shell::DialogWindow> createDialogWindow(shell::Dialog& dialog,
                                                            const resources::DialogLayout& layout,
                                                            shell::DialogWindow* owner) override;

private:
    friend class FakeWindow;
    int runWindow(FakeWindow& window);
    int nextMessageAnswer(const MessageSeen& seen);
    std::optional<std::string> nextFileAnswer();

    struct QueuedDialog {
        int layoutId;
        DialogAnswer answer;
    };
    std::deque<int> messageAnswers_;
    std::deque<std::optional<std::string>> fileAnswers_;
    std::deque<QueuedDialog> dialogAnswers_;
    FakeWindow* main_ = nullptr;
    std::function<void(FakeWindow&)> mainBody_;
};

} // namespace parley::testing
