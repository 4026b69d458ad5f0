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

} // namespace parley::fuzz
