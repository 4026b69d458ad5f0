/*
 * Shows the rows given at construction in a list and keeps the user's pick as an index into them,
 * which the caller reads through chosen() after the modal run.
 */
#include "editor/recovery_dialog.h"

#include <utility>

namespace parley::editor {

RecoverDialog::RecoverDialog(std::vector<Row> rows)
    : EditorDialog(RecoverLayout), rows_(std::move(rows)) {}

bool RecoverDialog::onInitDialog() {
    EditorDialog::onInitDialog();
    shell::ListControl* list = listControl(RecoverListId);
    if (list == nullptr)
        return true;
    list->insertColumn(0, "File", 260);
    list->insertColumn(1, "Time", 110);
    list->insertColumn(2, "Changes", 60);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // restoreCommand uses the selected list row as an index into rows_, so the list must stay
        // in the order of insertion.
        const int row = list->insertRow(static_cast<int>(i), rows_[i][0]);
        list->setCellText(row, 1, rows_[i][1]);
        list->setCellText(row, 2, rows_[i][2]);
    }
    list->selectRow(0);
    return false; // the list has the focus, on the newest copy
}

bool RecoverDialog::onCommand(int controlId, shell::Notification notification) {
    static constexpr std::array<Command<RecoverDialog>, 3> table{{
        {RecoverRestoreId, shell::Notification::Clicked, &RecoverDialog::restoreCommand},
        {RecoverListId, shell::Notification::DoubleClicked, &RecoverDialog::restoreCommand},
        {RecoverCancelId, shell::Notification::Clicked, &RecoverDialog::onCancel},
    }};
    return dispatchCommand(*this, table, controlId, notification);
}

void RecoverDialog::restoreCommand() {
    const shell::ListControl* list = listControl(RecoverListId);
    const int row = list != nullptr ? list->nextSelectedRow(-1) : -1;
    // With no list or no selected row, row is -1 and chosen_ stays empty; the dialog still ends,
    // with the same result as choosing none.
    if (row >= 0 && static_cast<std::size_t>(row) < rows_.size())
        chosen_ = static_cast<std::size_t>(row);
    endDialog(EndCode);
}

} // namespace parley::editor
