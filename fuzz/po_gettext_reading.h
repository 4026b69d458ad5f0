#pragma once

#include "cli/po_reader.h"

#include <string>
#include <string_view>
#include <vector>

namespace parley::fuzz {

// What libgettextpo's po_file_read makes of a PO text: the reference that tlktool's own PO
// reader is checked against. Every domain's messages, in order.
struct GettextReading {
    bool ok = false;
    std::string error;
    std::vector<tlktool::PoMessage> messages;
    std::vector<std::string> domains; // in the order they first appear
};

[[nodiscard]] GettextReading readWithGettext(std::string_view text);

// The same for tlktool's reader, collected.
[[nodiscard]] GettextReading readWithTlktool(std::string_view text);

// Empty when the two readings agree: both refuse, or both accept with the same messages
// (compared as gettext keeps them: each string up to its first zero character). Otherwise
// what differs.
[[nodiscard]] std::string readingsDiffer(const GettextReading& ours, const GettextReading& gettext);

// Reads `input` with both and answers readingsDiffer, but for what tlktool's reader does on
// purpose: it reads past a UTF-8 byte-order mark (gettext is given the text without it), and
// refuses text it names as UTF-16, UTF-32 or a compiled MO catalog.
[[nodiscard]] std::string checkPoReaderOn(std::string_view input);

} // namespace parley::fuzz
