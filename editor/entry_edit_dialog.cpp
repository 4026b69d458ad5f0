#include "editor/entry_edit_dialog.h"

#include "editor/line_breaks.h"

#include <algorithm>
#include <array>
#include <string>

namespace parley::editor {

EntryEditDialog::EntryEditDialog() : EditorDialog(EntryEditLayout) {}

EntryEditDialog::EntryEditDialog(std::string originalMiscName, std::string originalText)
    : EditorDialog(EntryEditOriginalLayout),
      original_(std::in_place, std::move(originalMiscName), std::move(originalText)) {}

void EntryEditDialog::setEntry(std::uint32_t entryNumber, talktable::EntryRecord& record,
                               const char* text) {
    entryNumber_ = entryNumber;
    record_ = &record;
    resultText_ = text != nullptr ? std::string(text) : std::string();
}

bool EntryEditDialog::onInitDialog() {
    if (record_ != nullptr)
        setControlText(MiscNameBoxId, record_->miscName());
    setTitle("Entry #" + std::to_string(entryNumber_));

    // Until OK, resultText_ is the given text. A loaded text may expand beyond the usual
    // read limit; it is shown whole and the limit grows so that OK does not cut it.
    const std::string expanded = expandLineFeeds(resultText_);
    textReadCapacity_ = std::max(TextReadCapacity, expanded.size() + 1);
    setControlText(EntryTextBoxId, expanded);
    if (original_) {
        setControlTextUtf8(OriginalMiscNameBoxId, original_->first);
        setControlTextUtf8(OriginalTextBoxId, expandLineFeeds(original_->second));
    }
    return true;
}

bool EntryEditDialog::onCommand(int controlId, shell::Notification notification) {
    static constexpr std::array<Command<EntryEditDialog>, 2> table{{
        {EntryEditOkId, shell::Notification::Clicked, &EntryEditDialog::okCommand},
        {EntryEditCancelId, shell::Notification::Clicked, &EntryEditDialog::onCancel},
    }};
    return dispatchCommand(*this, table, controlId, notification);
}

void EntryEditDialog::okCommand() {
    // What the code page cannot hold would become '?': asked before, never silently.
    const shell::UnholdableText nameMarks = unholdableText(MiscNameBoxId);
    const shell::UnholdableText textMarks = unholdableText(EntryTextBoxId);
    if (const std::size_t count = nameMarks.count + textMarks.count; count > 0) {
        const std::string question =
            (textMarks.codePage.empty() ? nameMarks.codePage : textMarks.codePage) +
            " cannot hold " +
            (count == 1 ? std::string("1 character") : std::to_string(count) + " characters") +
            " of this entry (underlined). Store " + (count == 1 ? "it" : "each of them") +
            " as \"?\"?";
        if (messageBox(question, "Editor", shell::MessageExclamationYesNo) != shell::AnswerYes)
            return; // back to the boxes, as they are
    }
    resultText_ = collapseLineBreaks(controlText(EntryTextBoxId, textReadCapacity_));
    const std::string name = controlText(MiscNameBoxId, MiscNameReadCapacity);
    if (record_ != nullptr)
        record_->setMiscName(name);
    endDialog(EndCode);
}

} // namespace parley::editor
