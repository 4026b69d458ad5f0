// Undo and Redo, and the history of changes they work on.

#include "editor/main_dialog.h"
#include "editor/out_of_memory_texts.h"

#include <new>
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

constexpr std::string_view UndoVerb = "&Undo";
// D, for R is the recent files' key in the same menu.
constexpr std::string_view RedoVerb = "Re&do";
constexpr std::string_view UndoKeys = "Ctrl+Z";
// Redo shows no key in its item; both of its keys are the window's own.
constexpr std::string_view RedoKeys[] = {"Ctrl+Y", "Ctrl+Shift+Z"};

} // namespace

void MainDialog::appendHistoryMenuItems() {
    appendSystemMenuSeparator();
    appendSystemMenuItem(menuText(UndoVerb, {}, UndoKeys), UndoMenuCommand);
    appendSystemMenuItem(menuText(RedoVerb, {}, {}), RedoMenuCommand);
    for (const std::string_view keys : RedoKeys)
        addShortcut(keys, RedoKeyId);
    showHistoryInMenu();
}

void MainDialog::showHistoryInMenu() {
    const EditHistory& history = document_.history();
    setSystemMenuItemText(UndoMenuCommand, menuText(UndoVerb, history.undoName(), UndoKeys));
    setSystemMenuItemEnabled(UndoMenuCommand, history.canUndo());
    setSystemMenuItemText(RedoMenuCommand, menuText(RedoVerb, history.redoName(), {}));
    setSystemMenuItemEnabled(RedoMenuCommand, history.canRedo());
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
    try {
        if (document_.undo(entryList_))
            showHistoryInMenu();
    } catch (const std::bad_alloc&) {
        // A step that finds no room changes nothing and stays where it was.
        static_cast<void>(messageBox(OutOfMemoryText, "Error", shell::MessageExclamationOk));
    }
}

void MainDialog::redoCommand() {
    try {
        if (document_.redo(entryList_))
            showHistoryInMenu();
    } catch (const std::bad_alloc&) {
        static_cast<void>(messageBox(OutOfMemoryText, "Error", shell::MessageExclamationOk));
    }
}

void MainDialog::forgetHistory() {
    document_.forgetHistory();
    showHistoryInMenu();
}

void MainDialog::recordChange(std::unique_ptr<TableChange> change) {
    try {
        document_.record(std::move(change));
    } catch (const std::bad_alloc&) {
        // The change stands; only Undo will not know of it.
        static_cast<void>(messageBox(NotKeptForUndoText, "Error", shell::MessageExclamationOk));
    }
    showHistoryInMenu();
}

} // namespace parley::editor
