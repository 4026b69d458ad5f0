// The commands that change entries: Edit (double-click), New and Delete.

#include "editor/entry_edit_dialog.h"
#include "editor/entry_number_dialog.h"
#include "editor/main_dialog.h"
#include "editor/out_of_memory_texts.h"
#include "editor/table_change_rows.h"

#include <cstdint>
#include <new>
#include <optional>
#include <string>

namespace parley::editor {

namespace {

constexpr unsigned DeletingTitleMilliseconds = 10;

constexpr std::string_view RowNotUpdatedText =
    "The entry was stored, but there is not enough memory to show it in the list or to keep it "
    "for Undo.";

// Asks for a number with the entry number prompt, preset to `preset`. Leaving the prompt
// without OK gives the preset back.
[[nodiscard]] std::uint32_t askNumber(std::uint32_t preset) {
    EntryNumberDialog prompt;
    prompt.setNumber(preset);
    prompt.runModal();
    return prompt.getNumber();
}

// Runs the entry editor on entry `index` and stores its result text, whichever way the editor
// was left: after cancel that is the text it was given. Answers the entry as it was before,
// or nothing when no byte of its record or text changed.
std::optional<talktable::DetachedEntry> runEntryEditor(talktable::EntryTable& table,
                                                       std::uint32_t index) {
    // The editor writes the misc name into a copy of the record, which then replaces the
    // entry's together with the result text: the same bytes as writing it in place, and the
    // entry as it was is kept whole.
    talktable::EntryRecord edited = table.entryRecord(index);
    EntryEditDialog editor;
    editor.setEntry(index, edited, table.entryText(index));
    editor.runModal();
    talktable::DetachedEntry before = table.replaceEntry(index, edited, editor.resultText());
    if (before.record() == table.entryRecord(index) && before.text() == table.entryTextBytes(index))
        return std::nullopt;
    return before;
}

[[nodiscard]] std::string deleteQuestion(std::uint32_t count) {
    return "You are about to delete the last " + std::to_string(count) + " entries. Are you sure?";
}

} // namespace

void MainDialog::editEntry(std::uint32_t index) {
    // Storing the text changes nothing when it runs out of memory, and neither does the
    // dialog before it.
    std::optional<talktable::DetachedEntry> before;
    try {
        before = runEntryEditor(table_, index);
    } catch (const std::bad_alloc&) {
        static_cast<void>(messageBox(OutOfMemoryText, "Error", shell::MessageExclamationOk));
        return;
    }
    try {
        updateEntryRow(index);
        if (before)
            recordChange(entryEdit(index, std::move(*before)));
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

    // Fill the gap with blank entries, each with a row that shows only its number, the rows in
    // one insertion; the list stays hidden meanwhile so it is drawn once.
    const std::uint32_t first = table_.entryCount();
    try {
        while (table_.entryCount() < number)
            table_.appendBlankEntry();
        insertNumberRows(first, number - first);
        showEntryList();

        table_.appendBlankEntry();
        // The entries are new whatever the editor does: one step, the edit within it.
        static_cast<void>(runEntryEditor(table_, number));
        appendEntryRow(number);
    } catch (const std::bad_alloc&) {
        // Out of memory on the way: every entry and row the command added goes again, and no
        // step is kept for it.
        if (shell::ListControl* rows = list()) {
            while (rows->rowCount() > static_cast<int>(first))
                rows->deleteRow(rows->rowCount() - 1);
        }
        while (table_.entryCount() > first)
            table_.removeLastEntry();
        showEntryList();
        static_cast<void>(messageBox(OutOfMemoryText, "Error", shell::MessageExclamationOk));
        return;
    }
    // Recorded once nothing can take the entries back any more.
    recordChange(entriesAdded(first, number));
}

void MainDialog::deleteCommand() {
    std::uint32_t count = askNumber(1);
    if (count > table_.entryCount())
        count = table_.entryCount();
    if (count == 0)
        return;

    if (count > 1 && messageBox(deleteQuestion(count), "Warning", shell::MessageExclamationYesNo) ==
                         shell::AnswerNo)
        return;

    // One entry goes without a status title or a hidden list.
    const bool many = count > 1;
    if (many) {
        setTitle("Deleting...");
        hideEntryList();
    }
    TableChangeRows rows(*this);
    std::unique_ptr<TableChange> removed;
    try {
        // The removed entries go into the step, texts and all, so that undo can put them back.
        removed = removeLastEntries(table_, rows, count);
    } catch (const std::bad_alloc&) {
        // No room for the step: nothing was removed.
        if (many) {
            showEntryList();
            setTitle(normalTitle());
        }
        static_cast<void>(messageBox(OutOfMemoryText, "Error", shell::MessageExclamationOk));
        return;
    }
    if (many) {
        showEntryList();
        startTitleTimer(DeletingTitleMilliseconds);
    }
    recordChange(std::move(removed));
}

} // namespace parley::editor
