#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace parley::tlktool {

// One message of a PO file as gettext's own reader sees it. The strings are the unescaped
// bytes; unlike gettext, a zero character stays in them, so that the caller can refuse it.
struct PoMessage {
    std::string domain = "messages"; // unless a domain directive named another
    bool hasContext = false;
    std::string context;
    std::string msgid;
    bool hasPlural = false;
    std::string msgidPlural;
    std::vector<std::string> msgstr; // one, or one per plural form
    bool fuzzy = false;
    bool obsolete = false;
    // The "#." lines before the message, each without "#." and one space, each ended by a line
    // feed (as libgettextpo gives them).
    std::string extractedComments;
    std::size_t line = 0; // of the msgid keyword
    std::size_t msgstrLine = 0;
};

struct PoReadResult {
    bool ok = true;
    std::string error; // "line N: what", the first error; the file is refused on any
    std::size_t messages = 0;
};

// Reads PO text as libgettextpo 0.21's po_file_read does: the same grammar, escapes, line
// continuations, obsolete (#~) and previous (#|) entries, duplicate and plural-index checks,
// and, from the header's charset on, the same check of UTF-8 (or ASCII) outside comments.
// It stops at the first error, where gettext goes on to count more. `onMessage` sees each
// message once it is complete; the object is reused for the next one. A UTF-8 byte-order
// mark at the start is skipped (gettext calls it a syntax error); text in UTF-16 or UTF-32
// and binary files are named as such.
[[nodiscard]] PoReadResult readPo(std::string_view text,
                                  const std::function<void(const PoMessage&)>& onMessage);

} // namespace parley::tlktool
