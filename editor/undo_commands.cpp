// Undo and Redo, and the history of changes they work on.

#include "editor/main_dialog.h"
#include "editor/table_change_rows.h"

#include <utility>

namespace parley::editor {

void MainDialog::undoCommand() {
    TableChangeRows rows(*this);
    static_cast<void>(history_.undo(table_, rows));
}

void MainDialog::redoCommand() {
    TableChangeRows rows(*this);
    static_cast<void>(history_.redo(table_, rows));
}

void MainDialog::recordChange(std::unique_ptr<TableChange> change) {
    history_.record(std::move(change));
}

void MainDialog::forgetHistory() {
    history_.clear();
}

} // namespace parley::editor
