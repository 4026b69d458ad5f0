#include "editor/find_dialog.h"

#include <array>

namespace parley::editor {
namespace {

// The search text box takes what a person types in a line; far more than any misc name or
// search needs.
constexpr std::size_t SearchTextCapacity = 1024;

} // namespace

FindDialog::FindDialog() : EditorDialog(FindLayout) {}

bool FindDialog::onInitDialog() {
    EditorDialog::onInitDialog();
    setControlText(FindTextBoxId, query_.text);
    setControlChecked(FindMatchCaseId, query_.matchCase);
    setControlChecked(FindNamesOnlyId, query_.miscNamesOnly);
    return true; // the focus goes to the search text, the first control, all of it selected
}

bool FindDialog::onCommand(int controlId, shell::Notification notification) {
    static constexpr std::array<Command<FindDialog>, 2> table{{
        {FindButtonId, shell::Notification::Clicked, &FindDialog::findCommand},
        {FindCancelId, shell::Notification::Clicked, &FindDialog::onCancel},
    }};
    return dispatchCommand(*this, table, controlId, notification);
}

void FindDialog::findCommand() {
    query_.text = controlText(FindTextBoxId, SearchTextCapacity);
    query_.matchCase = controlChecked(FindMatchCaseId);
    query_.miscNamesOnly = controlChecked(FindNamesOnlyId);
    confirmed_ = true;
    endDialog(EndCode);
}

GoToDialog::GoToDialog() : EditorDialog(GoToLayout) {}

bool GoToDialog::onInitDialog() {
    EditorDialog::onInitDialog();
    setControlNumber(GoToNumberBoxId, number_);
    return true;
}

bool GoToDialog::onCommand(int controlId, shell::Notification notification) {
    static constexpr std::array<Command<GoToDialog>, 2> table{{
        {GoToOkId, shell::Notification::Clicked, &GoToDialog::okCommand},
        {GoToCancelId, shell::Notification::Clicked, &GoToDialog::onCancel},
    }};
    return dispatchCommand(*this, table, controlId, notification);
}

void GoToDialog::okCommand() {
    number_ = controlNumber(GoToNumberBoxId);
    confirmed_ = true;
    endDialog(EndCode);
}

} // namespace parley::editor
