#include "editor/entry_edit_dialog.h"

#include "editor/line_breaks.h"

#include <algorithm>
#include <array>
#include <string>

namespace parley::editor {

std::string originalCheckNotes(const talktable::CodedEntry& original,
                               const talktable::CodedEntry& text, std::optional<double> maxRatio) {
    using talktable::CheckKind;
    std::string notes;
    for (const talktable::CheckFinding& finding :
         talktable::checkTranslation(original, text, {maxRatio, std::nullopt})) {
        if (finding.kind != CheckKind::Placeholders && finding.kind != CheckKind::LineBreaks &&
            finding.kind != CheckKind::Ratio)
            continue; // the others are the list's states and the misc name box's own business
        if (!notes.empty())
            notes += "\n";
        std::string line = finding.message;
        if (!line.empty() && line.front() >= 'a' && line.front() <= 'z')
            line.front() = static_cast<char>(line.front() - 'a' + 'A');
        notes += line;
    }
    return notes;
}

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

void EntryEditDialog::checkAgainstOriginal(std::string originalText,
                                           talktable::CodePage originalPage,
                                           talktable::CodePage tablePage,
                                           std::optional<double> maxRatio) {
    if (original_)
        checks_.emplace(Checks{std::move(originalText), originalPage, tablePage, maxRatio, {}});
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
    if (checks_) {
        checks_->shown.clear();
        showChecks();
        watchTextChanges(EntryTextBoxId);
    }
    return true;
}

bool EntryEditDialog::onCommand(int controlId, shell::Notification notification) {
    static constexpr std::array<Command<EntryEditDialog>, 3> table{{
        {EntryEditOkId, shell::Notification::Clicked, &EntryEditDialog::okCommand},
        {EntryEditCancelId, shell::Notification::Clicked, &EntryEditDialog::onCancel},
        {EntryTextBoxId, shell::Notification::Changed, &EntryEditDialog::showChecks},
    }};
    return dispatchCommand(*this, table, controlId, notification);
}

void EntryEditDialog::showChecks() {
    if (!checks_ || !original_)
        return;
    // The text as OK would store it, so that the checks see what the table will hold. Each
    // keystroke reads and checks the whole text once: a few passes over at most 64 KiB, both
    // sides as code-page bytes, one byte a character, nothing decoded.
    const std::string text = collapseLineBreaks(controlText(EntryTextBoxId, textReadCapacity_));
    std::string notes = originalCheckNotes({{}, checks_->originalText, checks_->originalPage},
                                           {{}, text, checks_->tablePage}, checks_->maxRatio);
    if (notes == checks_->shown)
        return;
    checks_->shown = std::move(notes);
    setControlTextUtf8(OriginalChecksBoxId, checks_->shown);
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
