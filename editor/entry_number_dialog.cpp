/*
 * Carries one number through a modal prompt: number_ fills the field when the dialog starts and
 * only OK overwrites it, so a preset must be set before the dialog runs.
 */
#include "editor/entry_number_dialog.h"

#include <array>

namespace parley::editor {

EntryNumberDialog::EntryNumberDialog() : EditorDialog(EntryNumberLayout) {}

bool EntryNumberDialog::onInitDialog() {
    EditorDialog::onInitDialog();
    setControlNumber(EntryNumberBoxId, number_);
    return true; // the focus goes to the number field, the first control
}

bool EntryNumberDialog::onCommand(int controlId, shell::Notification notification) {
    static constexpr std::array<Command<EntryNumberDialog>, 1> table{{
        {EntryNumberOkId, shell::Notification::Clicked, &EntryNumberDialog::okCommand},
    }};
    return dispatchCommand(*this, table, controlId, notification);
}

void EntryNumberDialog::okCommand() {
    // Stored before the dialog ends, so that getNumber gives the caller the typed value.
    number_ = controlNumber(EntryNumberBoxId);
    endDialog(EndCode);
}

} // namespace parley::editor
