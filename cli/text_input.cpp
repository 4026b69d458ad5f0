/*
 * Decides whether a document is UTF-8 text and where that text starts, from its first bytes and a
 * search for a zero byte. The checks run from the most telling reason to the most general, so
 * UTF-16 text is refused as UTF-16 and not merely as binary.
 */
#include "cli/text_input.h"

#include "cli/support.h"

#include "talktable/entry_record.h"

namespace parley::tlktool {
namespace {

// A text shorter than `start` gives a shorter piece, which compares unequal, so callers need no
// length check.
bool startsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

// The Unicode form the first bytes show, or nothing.
std::string_view unicodeForm(std::string_view d) {
    using namespace std::string_view_literals;
    if (startsWith(d, "\x00\x00\xFE\xFF"sv))
        return "UTF-32 (big-endian, with a byte-order mark)";
    // Comes before the UTF-16 mark FF FE, which is the beginning of this one and would match
    // first.
    if (startsWith(d, "\xFF\xFE\x00\x00"sv))
        return "UTF-32 (little-endian, with a byte-order mark)";
    if (startsWith(d, "\xFE\xFF"sv))
        return "UTF-16 (big-endian, with a byte-order mark)";
    if (startsWith(d, "\xFF\xFE"sv))
        return "UTF-16 (little-endian, with a byte-order mark)";
    if (d.size() < 4)
        return {};
    // ASCII characters, as every document here starts, have zero bytes in these places.
    const auto zero = [&](std::size_t i) { return d[i] == '\0'; };
    if (!zero(0) && zero(1) && zero(2) && zero(3))
        return "UTF-32 (little-endian)";
    if (zero(0) && zero(1) && zero(2) && !zero(3))
        return "UTF-32 (big-endian)";
    // For example "[{" is 5B 00 7B 00 here, while UTF-32 would give 5B 00 00 00.
    if (!zero(0) && zero(1) && !zero(2) && zero(3))
        return "UTF-16 (little-endian)";
    if (zero(0) && !zero(1) && zero(2) && !zero(3))
        return "UTF-16 (big-endian)";
    return {};
}

} // namespace

std::size_t utf8TextStart(std::string_view document, const std::string& source,
                          std::string_view format) {
    const std::string_view form = unicodeForm(document);
    if (!form.empty())
        throw Failure(source + ": the file is in " + std::string(form) + "; tlktool reads " +
                      std::string(format) + " in UTF-8 only (save it as UTF-8)");
    if (startsWith(document, std::string_view(talktable::Signature, sizeof talktable::Signature)))
        throw Failure(source + ": a talk table, not " + std::string(format) +
                      " text (import reads JSON, CSV or PO; export writes them)");
    const std::size_t zero = document.find('\0');
    if (zero != std::string_view::npos)
        throw Failure(source + ": a binary file, not " + std::string(format) +
                      " text (a zero byte at byte " + std::to_string(zero) + ")");
    // The mark is three bytes long; the caller skips it by starting at 3.
    return startsWith(document, "\xEF\xBB\xBF") ? 3 : 0;
}

} // namespace parley::tlktool
