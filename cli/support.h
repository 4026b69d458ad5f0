#pragma once

#include "talktable/safe_save.h"

#include "talktable/code_page.h"
#include "talktable/entry_table.h"
#include "talktable/table_inspection.h"
#include "talktable/table_layout.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace parley::tlktool {

using talktable::CodePage;
using talktable::EntryTable;

// A failure the program reports as "tlktool: <message>" and ends on.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Loads through the core's reader, with the editor's wording when the file is refused; a
// rollback journal played back on the way is told on standard error. With `layout`, also how
// the file lays out its table, from the same read.
void loadTable(const std::string& path, EntryTable& table,
               talktable::TableLayout* layout = nullptr);
// Reads the file once as loadTable does, with the same wording when it is refused, but only
// to tell about it (talktable::inspectTable): its texts need not fit in memory.
void inspectTable(const std::string& path, talktable::TableInspection& inspection, bool codePage);
// Saves through the core's writer (a new file that replaces the old one once complete).
void saveTable(const std::string& path, EntryTable& table);

// The whole file as bytes; "-" reads standard input.
[[nodiscard]] std::string readWholeFile(const std::string& path);
// "-" writes standard output; a file is saved as a table is (saveTable), so a failure leaves
// whatever was there before, and hard links, owner, mode and attributes stay.
void writeOutput(const std::string& path, std::string_view bytes);
// The two halves of a file output written in pieces through the core's safe save: opening it
// (a failure throws with the same wording as writeOutput's), and a step's result.
void openOutputFile(const std::string& path, talktable::SafeSave& save);
void checkOutputFile(const std::string& path, const talktable::FileResult& result);

// The text with A-Z as a-z, and every other byte as it is.
[[nodiscard]] std::string lowerAscii(std::string text);

// The entry number a CSV id or PO msgctxt gives: decimal digits only, no sign or spaces, and
// within 32 bits; nothing otherwise.
[[nodiscard]] std::optional<std::uint32_t> parseEntryNumber(std::string_view text) noexcept;

// The refusal of a misc name longer than an edit writes, `size` bytes in `page`.
[[nodiscard]] std::string nameTooLong(std::size_t size, CodePage page);

// "5, 7, 9" or, beyond twenty, the first twenty and "and 12 more".
[[nodiscard]] std::string entryList(const std::vector<std::uint32_t>& entries);

// Entries whose text or name the code page cannot hold, gathered for one message.
class Unencodable {
public:
    void add(std::uint32_t entry, char32_t character);
    [[nodiscard]] bool empty() const noexcept { return entries_.empty(); }
    // Throws Failure naming the code page and the entries when there are any.
    void throwIfAny(CodePage page) const;

private:
    std::vector<std::uint32_t> entries_;
    char32_t first_ = 0;
};

// Refuses an export to `format` (CSV, PO), which cannot carry a zero byte, when the texts of
// `entries` hold one; nothing when there are none.
void throwIfZeroTexts(const std::vector<std::uint32_t>& entries, std::string_view format);

// UTF-8 of a name or text in the code page; Unencodable collects a character that cannot be
// held, and text that is not UTF-8 at all is a Failure naming where() (called only then).
// The bytes live in `scratch` until its next use.
template <typename Where>
[[nodiscard]] std::string_view
encodeExactlyInto(CodePage page, std::string_view utf8, std::uint32_t entry, const Where& where,
                  Unencodable& unencodable, talktable::EncodedText& scratch) {
    talktable::encodeUtf8Exactly(page, utf8, scratch);
    if (scratch.status == talktable::EncodedText::Status::InvalidUtf8)
        throw Failure(std::string(where()) + ": not valid UTF-8 at byte " +
                      std::to_string(scratch.position));
    if (scratch.status == talktable::EncodedText::Status::Unencodable) {
        unencodable.add(entry, scratch.character);
        return {};
    }
    return scratch.bytes;
}

template <typename Where>
[[nodiscard]] std::string encodeExactly(CodePage page, std::string_view utf8, std::uint32_t entry,
                                        const Where& where, Unencodable& unencodable) {
    talktable::EncodedText scratch;
    return std::string(encodeExactlyInto(page, utf8, entry, where, unencodable, scratch));
}

// "U+0141" for messages.
[[nodiscard]] std::string codePointName(char32_t character);

// The default flags word of a record with this misc-name area: what an edit gives.
// The core's EntryRecord::refreshFlags applies the same 7/6 rule, but to the low byte of the
// word in place; this whole-word form could move there.
[[nodiscard]] std::uint32_t defaultFlags(const talktable::EntryRecord& record) noexcept;

// The record's last word: not interpreted, kept as loaded, 0 in a blank entry.
[[nodiscard]] std::uint32_t trailerOf(const talktable::EntryRecord& record) noexcept;

// The 24-byte misc-name area as 48 lower-case hexadecimal digits.
[[nodiscard]] std::string nameAreaHex(const talktable::EntryRecord& record);

} // namespace parley::tlktool
