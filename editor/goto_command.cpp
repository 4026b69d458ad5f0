// Go to entry: selects and shows the row of a number the user gives.

#include "editor/find_dialog.h"
#include "editor/main_dialog.h"

#include <string>

namespace parley::editor {

void MainDialog::goToCommand() {
    GoToDialog prompt;
    prompt.setNumber(entryList_.selectedRow().value_or(0));
    prompt.runModal();
    if (!prompt.confirmed())
        return;
    const std::uint32_t number = prompt.number();
    const std::uint32_t count = document_.table().entryCount();
    if (number >= count) {
        messageBox("There is no entry " + std::to_string(number) + "; the table has " +
                       std::to_string(count) + " entries.",
                   "Go to entry", shell::MessageExclamationOk);
        return;
    }
    entryList_.selectEntryRow(number);
}

} // namespace parley::editor
