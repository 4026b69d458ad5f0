#pragma once

#include <string>
#include <string_view>

namespace parley::tlktool {

// A JSON string of UTF-8 text (a message, a path): quotes, backslashes and control characters
// escaped, and a byte that is not UTF-8 (a path may hold any) as U+FFFD, so that the document
// stays valid JSON.
void appendJsonText(std::string& out, std::string_view utf8);

} // namespace parley::tlktool
