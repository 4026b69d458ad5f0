#pragma once

#include <string_view>

class QWidget;

namespace parley::shell::qt {

// A modal message box owned by owner. style: button set in the low four bits (0 OK,
// 1 OK/Cancel, 3 Yes/No/Cancel, 4 Yes/No), icon in the next four (0x10 stop, 0x20 question,
// 0x30 exclamation, 0x40 information). Answers 1 OK, 2 Cancel, 6 Yes, 7 No; Esc and the close
// box give the answer of No (Yes/No) or Cancel, else OK.
int runMessageBox(QWidget* owner, std::string_view text, std::string_view caption, unsigned style);

} // namespace parley::shell::qt
