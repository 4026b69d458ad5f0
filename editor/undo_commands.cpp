// Undo and Redo, and the history of changes they work on.

#include "editor/main_dialog.h"
#include "editor/table_change_rows.h"

#include <string>
#include <utility>

namespace parley::editor {
namespace {

// "&Undo edit of entry 7\tCtrl+Z"; without a step, "&Undo\tCtrl+Z" (greyed).
std::string menuText(std::string_view verb, const std::string& step, std::string_view keys) {
    std::string text(verb);
    if (!step.empty())
        text += " " + step;
    if (!keys.empty())
        text += "\t" + std::string(keys);
    return text;
}

constexpr std::string_view UndoKeys = "Ctrl+Z";
// Redo shows no key in its item; both of its keys are the window's own.
constexpr std::string_view RedoKeys[] = {"Ctrl+Y", "Ctrl+Shift+Z"};

} // namespace

void MainDialog::appendHistoryMenuItems() {
    appendSystemMenuSeparator();
    appendSystemMenuItem(menuText("&Undo", {}, UndoKeys), UndoMenuCommand);
    appendSystemMenuItem(menuText("&Redo", {}, {}), RedoMenuCommand);
    for (const std::string_view keys : RedoKeys)
        addShortcut(keys, RedoKeyId);
    showHistoryInMenu();
}

void MainDialog::showHistoryInMenu() {
    setSystemMenuItemText(UndoMenuCommand, menuText("&Undo", history_.undoName(), UndoKeys));
    setSystemMenuItemEnabled(UndoMenuCommand, history_.canUndo());
    setSystemMenuItemText(RedoMenuCommand, menuText("&Redo", history_.redoName(), {}));
    setSystemMenuItemEnabled(RedoMenuCommand, history_.canRedo());
}

bool MainDialog::runHistoryMenuCommand(unsigned command) {
    if (command == UndoMenuCommand)
        undoCommand();
    else if (command == RedoMenuCommand)
        redoCommand();
    else
        return false;
    return true;
}

void MainDialog::undoCommand() {
    TableChangeRows rows(*this);
    if (history_.undo(table_, rows))
        showHistoryInMenu();
}

void MainDialog::redoCommand() {
    TableChangeRows rows(*this);
    if (history_.redo(table_, rows))
        showHistoryInMenu();
}

void MainDialog::recordChange(std::unique_ptr<TableChange> change) {
    history_.record(std::move(change));
    showHistoryInMenu();
}

void MainDialog::forgetHistory() {
    history_.clear();
    showHistoryInMenu();
}

} // namespace parley::editor
