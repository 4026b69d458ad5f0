/*
 * Fills the Replace prompt's controls from a stored query and reads them back when a button is
 * pressed. A query set before the dialog opens reaches the controls in onInitDialog. Each of the
 * two replace buttons then copies the controls into query_ and calls its action with the dialog
 * itself, so the action finds the fresh values through query(). Closing reads nothing, so changes
 * made after the last press do not reach query_.
 */
#include "editor/replace_dialog.h"

#include <array>
#include <utility>

namespace parley::editor {
namespace {

// As Find's text box: far more than any misc name or search needs.
constexpr std::size_t SearchTextCapacity = 1024;

} // namespace

ReplaceDialog::ReplaceDialog(Action replace, Action replaceAll)
    : EditorDialog(ReplaceLayout), replace_(std::move(replace)),
      replaceAll_(std::move(replaceAll)) {}

bool ReplaceDialog::onInitDialog() {
    EditorDialog::onInitDialog();
    setControlText(ReplaceFindBoxId, query_.findText);
    setControlText(ReplaceWithBoxId, query_.replaceText);
    setControlChecked(ReplaceMatchCaseId, query_.matchCase);
    setControlChecked(ReplaceNamesOnlyId, query_.miscNamesOnly);
    setControlChecked(ReplaceWholeWordsId, query_.wholeWords);
    setControlChecked(ReplaceRegexId, query_.regularExpression);
    return true; // the focus goes to the search text, the first control
}

bool ReplaceDialog::onCommand(int controlId, shell::Notification notification) {
    static constexpr std::array<Command<ReplaceDialog>, 3> table{{
        {ReplaceButtonId, shell::Notification::Clicked, &ReplaceDialog::replaceCommand},
        {ReplaceAllButtonId, shell::Notification::Clicked, &ReplaceDialog::replaceAllCommand},
        {ReplaceCloseId, shell::Notification::Clicked, &ReplaceDialog::onCancel},
    }};
    return dispatchCommand(*this, table, controlId, notification);
}

// Overwrites all six fields, so nothing of the preset or of an earlier press survives.
void ReplaceDialog::readQuery() {
    query_.findText = controlText(ReplaceFindBoxId, SearchTextCapacity);
    query_.replaceText = controlText(ReplaceWithBoxId, SearchTextCapacity);
    query_.matchCase = controlChecked(ReplaceMatchCaseId);
    query_.miscNamesOnly = controlChecked(ReplaceNamesOnlyId);
    query_.wholeWords = controlChecked(ReplaceWholeWordsId);
    query_.regularExpression = controlChecked(ReplaceRegexId);
}

void ReplaceDialog::replaceCommand() {
    readQuery();
    // Calling an empty std::function throws, so a dialog built without this action just reads its
    // controls.
    if (replace_)
        replace_(*this);
}

void ReplaceDialog::replaceAllCommand() {
    readQuery();
    if (replaceAll_)
        replaceAll_(*this);
}

} // namespace parley::editor
