// The commands that change entries: Edit (double-click), New and Delete.

#include "editor/entry_edit_dialog.h"
#include "editor/entry_number_dialog.h"
#include "editor/main_dialog.h"

#include <cstdint>
#include <new>
#include <string>

namespace parley::editor {

namespace {

constexpr unsigned DeletingTitleMilliseconds = 10;

// Allocates nothing, so that it can be shown when nothing else could be.
constexpr std::string_view OutOfMemoryText =
    "There is not enough memory for this change; the table is as it was before it.";
constexpr std::string_view RowNotUpdatedText =
    "The entry was stored, but there is not enough memory to show it in the list.";

// Asks for a number with the entry number prompt, preset to `preset`. Leaving the prompt
// without OK gives the preset back.
[[nodiscard]] std::uint32_t askNumber(std::uint32_t preset) {
    EntryNumberDialog prompt;
    prompt.setNumber(preset);
    prompt.runModal();
    return prompt.getNumber();
}

// Runs the entry editor on entry `index` and stores its result text, whichever way the editor
// was left: after cancel that is the text it was given.
void runEntryEditor(talktable::EntryTable& table, std::uint32_t index) {
    EntryEditDialog editor;
    editor.setEntry(index, table.entryRecord(index), table.entryText(index));
    editor.runModal();
    table.setEntryText(index, editor.resultText());
}

[[nodiscard]] std::string deleteQuestion(std::uint32_t count) {
    return "You are about to delete the last " + std::to_string(count) + " entries. Are you sure?";
}

} // namespace

void MainDialog::editEntry(std::uint32_t index) {
    // Storing the text changes nothing when it runs out of memory, and neither does the
    // dialog before it.
    try {
        runEntryEditor(table_, index);
    } catch (const std::bad_alloc&) {
        static_cast<void>(messageBox(OutOfMemoryText, "Error", shell::MessageExclamationOk));
        return;
    }
    try {
        updateEntryRow(index);
    } catch (const std::bad_alloc&) {
        static_cast<void>(messageBox(RowNotUpdatedText, "Error", shell::MessageExclamationOk));
    }
}

void MainDialog::editCommand() {
    if (const std::optional<std::uint32_t> row = selectedRow())
        editEntry(*row);
}

void MainDialog::newCommand() {
    const std::uint32_t number = askNumber(table_.entryCount());
    if (number >= talktable::MaxEntries) {
        messageBox("Maximum entry number exceeded", "120000 limit", shell::MessageExclamationOk);
        return;
    }

    hideEntryList();
    if (number < table_.entryCount()) {
        showEntryList();
        editEntry(number);
        return;
    }

    // Fill the gap with blank entries, each with a row that shows only its number; the list
    // stays hidden meanwhile so it is not redrawn per row.
    const std::uint32_t countBefore = table_.entryCount();
    try {
        while (table_.entryCount() < number) {
            const std::uint32_t blank = table_.entryCount();
            table_.appendBlankEntry();
            insertNumberRow(blank);
        }
        showEntryList();

        table_.appendBlankEntry();
        runEntryEditor(table_, number);
        appendEntryRow(number);
    } catch (const std::bad_alloc&) {
        // Out of memory on the way: every entry and row the command added goes again.
        if (shell::ListControl* rows = list()) {
            while (rows->rowCount() > static_cast<int>(countBefore))
                rows->deleteRow(rows->rowCount() - 1);
        }
        while (table_.entryCount() > countBefore)
            table_.removeLastEntry();
        showEntryList();
        static_cast<void>(messageBox(OutOfMemoryText, "Error", shell::MessageExclamationOk));
    }
}

void MainDialog::deleteCommand() {
    std::uint32_t count = askNumber(1);
    if (count > table_.entryCount())
        count = table_.entryCount();
    if (count == 0)
        return;

    if (count == 1) {
        table_.removeLastEntry();
        deleteEntryRow(table_.entryCount());
        return;
    }

    if (messageBox(deleteQuestion(count), "Warning", shell::MessageExclamationYesNo) ==
        shell::AnswerNo)
        return;

    setTitle("Deleting...");
    hideEntryList();
    for (std::uint32_t removed = 0; removed < count; ++removed) {
        table_.removeLastEntry();
        deleteEntryRow(table_.entryCount());
    }
    showEntryList();
    startTitleTimer(DeletingTitleMilliseconds);
}

} // namespace parley::editor
