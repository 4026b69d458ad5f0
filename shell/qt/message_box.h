#pragma once

#include <string_view>

class QWidget;

namespace parley::shell::qt {

// A modal message box owned by owner, with the exclamation icon. style: MessageExclamationOk
// (answers AnswerOk) or MessageExclamationYesNo (AnswerYes or AnswerNo; Esc and the close box
// answer No).
int runMessageBox(QWidget* owner, std::string_view text, std::string_view caption, unsigned style);

} // namespace parley::shell::qt
