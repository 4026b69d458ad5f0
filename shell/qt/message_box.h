#pragma once

#include <string_view>

class QWidget;

namespace parley::shell::qt {

// A modal message box owned by owner, with the exclamation icon. style: MessageExclamationOk
// (answers AnswerOk) or MessageExclamationYesNo (AnswerYes or AnswerNo; Esc and the close box
// answer No). informativeText, when not empty, stands beneath the text as the box's details.
int runMessageBox(QWidget* owner, std::string_view text, std::string_view caption, unsigned style,
                  std::string_view informativeText = {});

} // namespace parley::shell::qt
