#include "cli/json_text.h"

#include "cli/backslash_escape.h"
#include "talktable/code_page.h"

#include <cstdio>

namespace parley::tlktool {

void appendJsonText(std::string& out, std::string_view utf8) {
    out.push_back('"');
    std::size_t at = 0;
    while (at < utf8.size()) {
        const std::size_t start = at;
        const std::optional<char32_t> character = talktable::readUtf8(utf8, at);
        if (!character) {
            out += "\\ufffd";
            ++at;
            continue;
        }
        if (const std::string_view escape = backslashEscape(*character); !escape.empty()) {
            out += escape;
        } else if (*character < 0x20) {
            char unicode[8];
            std::snprintf(unicode, sizeof unicode, "\\u%04x", static_cast<unsigned>(*character));
            out += unicode;
        } else {
            out.append(utf8.substr(start, at - start));
        }
    }
    out.push_back('"');
}

} // namespace parley::tlktool
