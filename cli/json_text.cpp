/*
 * Walks the text one character at a time and appends it as a quoted JSON string, leaving what out
 * already holds in place.
 */
#include "cli/json_text.h"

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
        switch (*character) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (*character < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(*character));
                out += escape;
            } else {
                // Everything else is copied as its own UTF-8 bytes, from start to where readUtf8
                // left at.
                out.append(utf8.substr(start, at - start));
            }
        }
    }
    out.push_back('"');
}

} // namespace parley::tlktool
