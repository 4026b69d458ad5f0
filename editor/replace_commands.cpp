// Replace: its prompt, and its two buttons' work on the table, each change one undo step.

#include "editor/main_dialog.h"
#include "editor/out_of_memory_texts.h"
#include "editor/replace_change.h"
#include "editor/replace_dialog.h"

#include <cstddef>
#include <new>
#include <optional>
#include <string>

namespace parley::editor {
namespace {

constexpr std::string_view Caption = "Replace";
// A message lists at most this many of the entries left unchanged.
constexpr std::size_t ListedRefusals = 20;

// Only a count of 1 takes the singular; 0 gives "0 entries".
std::string entriesText(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " entry" : " entries");
}

std::string refusalText(ReplaceRefusal refusal, talktable::CodePage page) {
    switch (refusal) {
    case ReplaceRefusal::Unholdable:
        return "a character " + std::string(talktable::codePageName(page)) + " cannot hold";
    case ReplaceRefusal::TextTooLong:
        return "text over " + std::to_string(MaxReplacedTextBytes) + " bytes";
    case ReplaceRefusal::MiscNameTooLong:
        return "misc name over " + std::to_string(MaxReplacedMiscNameBytes) + " bytes";
    case ReplaceRefusal::ZeroByte:
        return "a zero byte";
    }
    // Reached only by a value that no case names; the entry's line then ends after its colon.
    return {};
}

// "Not replaced in 2 entries, whose result the table cannot take:\n  entry 7: ...".
std::string refusalsText(const std::vector<RefusedEntry>& refused, talktable::CodePage page) {
    std::string text =
        "Not replaced in " + entriesText(refused.size()) + ", whose result the table cannot take:";
    // The refusals come in entry order, so the lowest indexes are the ones listed. With 23
    // refused, 20 get a line and the last line reads "and 3 entries more".
    for (std::size_t i = 0; i < refused.size() && i < ListedRefusals; ++i)
        text += "\nentry " + std::to_string(refused[i].index) + ": " +
                refusalText(refused[i].refusal, page);
    if (refused.size() > ListedRefusals)
        text += "\nand " + entriesText(refused.size() - ListedRefusals) + " more";
    return text;
}

std::string cannotFindText(const ReplaceQuery& query, talktable::CodePage page) {
    // The search text is held in the table's code page, so it is decoded to UTF-8 for the message.
    return "Cannot find \"" + talktable::decodeToUtf8(page, query.findText) + "\"";
}

// An expression that does not compile, or the failure of one on an entry.
std::string expressionErrorText(const std::string& error,
                                std::optional<std::uint32_t> entry = std::nullopt) {
    std::string text = "The regular expression ";
    text += entry ? "failed on entry " + std::to_string(*entry) + ": " : "is not valid: ";
    return text + error + ". Nothing was replaced.";
}

} // namespace

// Each button reads the query from the dialog when it is pressed, so edits between two presses
// count. The query is kept once the modal run ends, whether or not anything was replaced, and
// fills the prompt the next time.
void MainDialog::replaceCommand() {
    ReplaceDialog prompt(
        [this](ReplaceDialog& dialog) { replaceInSelected(dialog, dialog.query()); },
        [this](ReplaceDialog& dialog) { replaceInAll(dialog, dialog.query()); });
    prompt.setQuery(lastReplace_);
    prompt.runModal();
    lastReplace_ = prompt.query();
}

// Replaces in the selected entry if it holds a match, then selects the next entry that does. With
// a selection that does not match, or none, a press only moves on, so the user sees an entry
// before the following press changes it.
void MainDialog::replaceInSelected(shell::Dialog& prompt, const ReplaceQuery& query) {
    if (query.findText.empty())
        return;
    const TextReplacer replacer(query, codePage());
    // An expression that does not compile ends the command before the table is touched.
    if (!replacer.valid()) {
        static_cast<void>(prompt.messageBox(expressionErrorText(replacer.error()), Caption,
                                            shell::MessageExclamationOk));
        return;
    }
    talktable::EntryTable& table = document_.table();
    const std::optional<std::uint32_t> selected = entryList_.selectedRow();
    // The index is checked against the table first, because the match test reads that entry's name
    // and text.
    if (selected && *selected < table.entryCount() &&
        replacer.matches(table.miscNameText(*selected), table.entryTextBytes(*selected))) {
        ReplaceResult result;
        try {
            // Passing the index limits the work to this one entry. When memory runs out the table
            // is as it was, so there is nothing to record and the selection stays.
            result = replaceInTable(table, entryList_, replacer, *selected);
        } catch (const std::bad_alloc&) {
            static_cast<void>(
                prompt.messageBox(OutOfMemoryText, "Error", shell::MessageExclamationOk));
            return;
        }
        // The failed expression has changed nothing, and returning here keeps the selection on the
        // entry it failed on.
        if (result.failedEntry) {
            static_cast<void>(
                prompt.messageBox(expressionErrorText(result.error, result.failedEntry), Caption,
                                  shell::MessageExclamationOk));
            return;
        }
        // A refusal does not stop the command: the entry keeps its content and the search still
        // goes on to the next match.
        if (!result.refused.empty())
            static_cast<void>(prompt.messageBox(refusalsText(result.refused, codePage()), Caption,
                                                shell::MessageExclamationOk));
        // The table already holds the change; the step is what lets it be undone. It is null when
        // the entry was refused or its matches gave the same bytes again.
        if (result.step)
            recordChange(std::move(result.step));
    }
    // Then on to the next entry that holds a match, as Find next goes.
    const std::optional<std::uint32_t> next = findReplaceEntry(table, replacer, selected);
    // This message can also follow a replacement that succeeded, when no further match is found;
    // that change stays recorded.
    if (!next) {
        static_cast<void>(prompt.messageBox(cannotFindText(query, codePage()), Caption,
                                            shell::MessageExclamationOk));
        return;
    }
    entryList_.selectEntryRow(*next);
}

// Runs over the whole table whatever is selected, and records all changed entries as one step, so
// a single undo brings them all back. The selection plays no part in where it starts.
void MainDialog::replaceInAll(shell::Dialog& prompt, const ReplaceQuery& query) {
    if (query.findText.empty())
        return;
    const TextReplacer replacer(query, codePage());
    if (!replacer.valid()) {
        static_cast<void>(prompt.messageBox(expressionErrorText(replacer.error()), Caption,
                                            shell::MessageExclamationOk));
        return;
    }
    ReplaceResult result;
    try {
        result = replaceInTable(document_.table(), entryList_, replacer);
    } catch (const std::bad_alloc&) {
        static_cast<void>(prompt.messageBox(OutOfMemoryText, "Error", shell::MessageExclamationOk));
        return;
    }
    // A failure on any entry takes back the changes made to the entries before it, so no step
    // exists and no count is reported.
    if (result.failedEntry) {
        static_cast<void>(prompt.messageBox(expressionErrorText(result.error, result.failedEntry),
                                            Caption, shell::MessageExclamationOk));
        return;
    }
    // All three must be empty before the text counts as not found. If every match gave the same
    // bytes again, the user reads "Replaced in 0 entries." instead, since the text was there.
    if (!result.step && result.refused.empty() && result.unchanged == 0) {
        static_cast<void>(prompt.messageBox(cannotFindText(query, codePage()), Caption,
                                            shell::MessageExclamationOk));
        return;
    }
    const std::uint32_t changed = result.changed;
    if (result.step)
        recordChange(std::move(result.step));
    std::string text = "Replaced in " + entriesText(changed) + ".";
    // With 3 entries changed and 2 refused, the message says "Replaced in 3 entries.", then a
    // blank line and the two refusals with their reasons. Entries whose bytes stayed the same are
    // not mentioned.
    if (!result.refused.empty())
        text += "\n\n" + refusalsText(result.refused, codePage());
    static_cast<void>(prompt.messageBox(text, Caption, shell::MessageExclamationOk));
}

} // namespace parley::editor
