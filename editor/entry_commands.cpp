// The commands that change entries: Edit (double-click), New and Delete.

#include "editor/entry_edit_dialog.h"
#include "editor/entry_number_dialog.h"
#include "editor/main_dialog.h"
#include "editor/out_of_memory_texts.h"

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
// With an original open, the text is checked against the original's as it is typed: `page` is
// the table's code page, `maxRatio` the length ratio the user set.
std::optional<talktable::DetachedEntry>
runEntryEditor(talktable::EntryTable& table, std::uint32_t index, const OriginalTable& original,
               talktable::CodePage page, std::optional<double> maxRatio) {
    // The editor writes the misc name into a copy of the record, which then replaces the
    // entry's together with the result text: the same bytes as writing it in place, and the
    // entry as it was is kept whole.
    talktable::EntryRecord edited = table.entryRecord(index);
    EntryEditDialog editor =
        original.isOpen() ? EntryEditDialog(original.miscNameUtf8(index), original.textUtf8(index))
                          : EntryEditDialog();
    editor.setEntry(index, edited, table.entryText(index));
    if (index < original.entryCount())
        editor.checkAgainstOriginal(std::string(original.textBytes(index)), original.codePage(),
                                    page, maxRatio);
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
        before = runEntryEditor(document_.table(), index, original_, codePage(), lengthRatio_);
    } catch (const std::bad_alloc&) {
        static_cast<void>(messageBox(OutOfMemoryText, "Error", shell::MessageExclamationOk));
        return;
    }
    try {
        entryList_.updateEntryRow(index);
        if (before)
            recordChange(entryEdit(index, std::move(*before)));
    } catch (const std::bad_alloc&) {
        // The entry stands; the row, or the step that would have kept it for Undo, found no
        // room, so no step may be trusted to make the table its file's again.
        if (before)
            document_.changeNotKept();
        static_cast<void>(messageBox(RowNotUpdatedText, "Error", shell::MessageExclamationOk));
    }
}

void MainDialog::editCommand() {
    if (const std::optional<std::uint32_t> row = entryList_.selectedRow())
        editEntry(*row);
}

void MainDialog::newCommand() {
    talktable::EntryTable& table = document_.table();
    const std::uint32_t number = askNumber(table.entryCount());
    if (number >= talktable::MaxEntries) {
        messageBox("Maximum entry number exceeded", "120000 limit", shell::MessageExclamationOk);
        return;
    }

    entryList_.hideEntryList();
    if (number < table.entryCount()) {
        entryList_.showEntryList();
        editEntry(number);
        return;
    }

    // Fill the gap with blank entries, each with a row that shows only its number, the rows in
    // one insertion; the list stays hidden meanwhile so it is drawn once.
    const std::uint32_t first = table.entryCount();
    try {
        while (table.entryCount() < number)
            table.appendBlankEntry();
        entryList_.insertNumberRows(first, number - first);
        entryList_.showEntryList();

        table.appendBlankEntry();
        // The entries are new whatever the editor does: one step, the edit within it.
        static_cast<void>(runEntryEditor(table, number, original_, codePage(), lengthRatio_));
        entryList_.appendEntryRow(number);
        // The new row comes into view, selected; the focus stays where it is.
        entryList_.selectEntryRow(number);
    } catch (const std::bad_alloc&) {
        // Out of memory on the way: every entry and row the command added goes again, and no
        // step is kept for it.
        entryList_.deleteRowsFrom(first);
        while (table.entryCount() > first)
            table.removeLastEntry();
        entryList_.showEntryList();
        static_cast<void>(messageBox(OutOfMemoryText, "Error", shell::MessageExclamationOk));
        return;
    }
    // Recorded once nothing can take the entries back any more.
    recordChange(entriesAdded(first, number));
}

void MainDialog::deleteCommand() {
    talktable::EntryTable& table = document_.table();
    std::uint32_t count = askNumber(1);
    if (count > table.entryCount())
        count = table.entryCount();
    if (count == 0)
        return;

    if (count > 1 && messageBox(deleteQuestion(count), "Warning", shell::MessageExclamationYesNo) ==
                         shell::AnswerNo)
        return;

    // One entry goes without a status title or a hidden list.
    const bool many = count > 1;
    if (many) {
        setTitle("Deleting...");
        entryList_.hideEntryList();
    }
    std::unique_ptr<TableChange> removed;
    try {
        // The removed entries go into the step, texts and all, so that undo can put them back.
        removed = removeLastEntries(table, entryList_, count);
    } catch (const std::bad_alloc&) {
        // No room for the step: nothing was removed.
        if (many) {
            entryList_.showEntryList();
            setTitle(normalTitle());
        }
        static_cast<void>(messageBox(OutOfMemoryText, "Error", shell::MessageExclamationOk));
        return;
    }
    if (many) {
        entryList_.showEntryList();
        startTitleTimer(DeletingTitleMilliseconds);
    }
    recordChange(std::move(removed));
}

} // namespace parley::editor
