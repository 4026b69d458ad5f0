/*
 * Writes a talk table as CSV and reads such CSV back into one. Export decodes names and texts from
 * the code page to UTF-8 and quotes them where needed. Import first splits the whole document into
 * rows, then checks and encodes each row into a list of changes, and only then grows and edits the
 * table. A bad row therefore throws while the table is still as it was passed in.
 */
#include "cli/csv_format.h"

#include <optional>
#include <vector>

namespace parley::tlktool {
namespace {

// Looking at single bytes is enough in UTF-8: none of these four can occur inside a longer
// character.
bool needsQuotes(std::string_view field) {
    return field.find_first_of(",\"\r\n") != std::string_view::npos;
}

// A quote inside a quoted field is doubled, so say "hi" is written as "say ""hi""".
void appendField(std::string& out, std::string_view field) {
    if (!needsQuotes(field)) {
        out += field;
        return;
    }
    out.push_back('"');
    for (const char c : field) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

// Quoted line breaks let a row span several lines, so its starting line is kept for messages.
struct Row {
    std::size_t line = 0; // where the row starts, from 1
    std::vector<std::string> fields;
};

// Splits the document into rows of fields; a record ends at CR LF, or at a lone LF as many
// tools write. Inside quotes every byte is kept as it is.
std::vector<Row> parseCsv(std::string_view text, const std::string& source) {
    std::vector<Row> rows;
    std::size_t at = 0;
    std::size_t line = 1;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        at = 3; // a byte order mark that spreadsheets put first
    // A line break at the very end starts no further row, while a last row without one is still
    // kept.
    while (at < text.size()) {
        Row row;
        row.line = line;
        std::string field;
        // One pass per field. After a comma the loop runs again even at the end of the document,
        // so "a," gives two fields, the second empty.
        for (;;) {
            if (at < text.size() && text[at] == '"') {
                // An unclosed quote runs to the end of the document, so the message names the line
                // where it opened.
                const std::size_t opened = line;
                ++at;
                for (;;) {
                    if (at >= text.size())
                        throw Failure(source + ": line " + std::to_string(opened) +
                                      ": a quoted field is not closed");
                    const char c = text[at++];
                    if (c == '"') {
                        // Two quotes in a row stand for one; a single quote closes the field.
                        if (at < text.size() && text[at] == '"') {
                            field.push_back('"');
                            ++at;
                            continue;
                        }
                        break;
                    }
                    // Only LF is counted, so a CR LF inside quotes adds one line, not two.
                    if (c == '\n')
                        ++line;
                    field.push_back(c);
                }
                if (at < text.size() && text[at] != ',' && text[at] != '\r' && text[at] != '\n')
                    throw Failure(source + ": line " + std::to_string(line) +
                                  ": text after the closing quote of a field");
            } else {
                while (at < text.size() && text[at] != ',' && text[at] != '\r' &&
                       text[at] != '\n') {
                    if (text[at] == '"')
                        throw Failure(source + ": line " + std::to_string(line) +
                                      ": a quote inside a field that does not start with one");
                    field.push_back(text[at++]);
                }
            }
            row.fields.push_back(std::move(field));
            // A moved-from string has no specified content, so it is emptied before the next
            // field.
            field.clear();
            if (at < text.size() && text[at] == ',') {
                ++at;
                continue;
            }
            if (at < text.size() && text[at] == '\r') {
                if (at + 1 >= text.size() || text[at + 1] != '\n')
                    throw Failure(source + ": line " + std::to_string(line) +
                                  ": a carriage return outside quotes that does not end the row");
                ++at;
            }
            if (at < text.size() && text[at] == '\n') {
                ++at;
                ++line;
            }
            break;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

std::string exportCsv(const EntryTable& table, const TextExportOptions& options) {
    std::string out = "id,name,text\r\n";
    std::vector<std::uint32_t> zeroTexts;
    for (std::uint32_t i = 0; i < table.entryCount(); ++i) {
        const std::string_view text = table.entryTextBytes(i);
        if (text.find('\0') != std::string_view::npos) {
            // Zero texts are gathered rather than thrown at once, so that one failure can cover
            // them all. When they are skipped, the ids written simply have gaps.
            if (!options.skipZeroTexts)
                zeroTexts.push_back(i);
            continue;
        }
        out += std::to_string(i);
        out.push_back(',');
        appendField(out, talktable::decodeToUtf8(options.page, table.miscNameText(i)));
        out.push_back(',');
        appendField(out, talktable::decodeToUtf8(options.page, text));
        out += "\r\n";
    }
    throwIfZeroTexts(zeroTexts, "CSV");
    return out;
}

void importCsv(std::string_view document, const std::string& source, CodePage page,
               EntryTable& table, std::vector<bool>* written) {
    const std::vector<Row> rows = parseCsv(document, source);
    // The emptiness test must come first, as front() needs a row.
    if (rows.empty() || rows.front().fields != std::vector<std::string>{"id", "name", "text"})
        throw Failure(source + ": line 1: the header row is not \"id,name,text\"");

    struct Change {
        std::uint32_t id;
        std::string name;
        std::string text;
    };
    std::vector<Change> changes;
    // Indexed by id; 0 means not seen yet, which works because lines count from 1. The range check
    // below must precede any use of it.
    std::vector<std::size_t> lineOfId(talktable::MaxEntries, 0);
    Unencodable unencodable;
    const std::uint32_t baseCount = table.entryCount();
    std::uint32_t end = baseCount;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const Row& row = rows[r];
        // Built only for a message: most rows never need it.
        const auto where = [&] { return source + ": line " + std::to_string(row.line); };
        // A line holding only "" parses the same way and is skipped too.
        if (row.fields.size() == 1 && row.fields[0].empty())
            continue; // a blank line
        if (row.fields.size() != 3)
            throw Failure(where() + ": " + std::to_string(row.fields.size()) +
                          " fields where id,name,text are 3");
        const std::string& idText = row.fields[0];
        const std::optional<std::uint32_t> parsed = parseEntryNumber(idText);
        if (!parsed)
            throw Failure(where() + ": the id \"" + idText + "\" is not an entry number");
        const std::uint32_t id = *parsed;
        if (id >= talktable::MaxEntries)
            throw Failure(where() + ": the id " + idText + " is beyond " +
                          std::to_string(talktable::MaxEntries - 1));
        if (lineOfId[id] != 0)
            throw Failure(where() + ": the id " + idText + " is already on line " +
                          std::to_string(lineOfId[id]));
        lineOfId[id] = row.line;
        // Characters the page cannot hold are collected in unencodable across all rows, and braces
        // guarantee that the name is encoded before the text.
        Change change{
            id,
            encodeExactly(
                page, row.fields[1], id, [&] { return where() + ": name"; }, unencodable),
            encodeExactly(
                page, row.fields[2], id, [&] { return where() + ": text"; }, unencodable)};
        if (change.name.find('\0') != std::string::npos ||
            change.text.find('\0') != std::string::npos)
            throw Failure(where() + ": a zero character, which a name or text cannot hold here");
        // A loaded name may be longer than an edit writes; it passes only unchanged.
        const bool nameUnchanged = id < baseCount && table.miscNameText(id) == change.name;
        if (change.name.size() > talktable::EntryRecord::MaxMiscNameLength && !nameUnchanged)
            throw Failure(where() + ": " + nameTooLong(change.name.size(), page));
        // The table must reach the highest id. With 3 base entries and a row for id 5, end becomes
        // 6, and entries 3 and 4 stay blank unless rows fill them.
        end = std::max(end, id + 1);
        changes.push_back(std::move(change));
    }
    // Last check before the table is touched; changes may be incomplete if anything was collected.
    unencodable.throwIfAny(page);

    while (table.entryCount() < end)
        table.appendBlankEntry();
    if (written != nullptr) {
        // Sized after the table has grown, so every id in changes is in range. Rows that change
        // nothing are marked as well.
        written->assign(table.entryCount(), false);
        for (const Change& change : changes)
            (*written)[change.id] = true;
    }
    for (const Change& change : changes) {
        // An entry the row leaves as it was keeps every byte, flags included.
        if (table.miscNameText(change.id) == change.name &&
            table.entryTextBytes(change.id) == change.text)
            continue;
        // An overlong loaded name got through only because it is unchanged, so it must not be
        // passed to setMiscName when just the text differs.
        if (table.miscNameText(change.id) != change.name)
            table.setMiscName(change.id, change.name);
        table.setEntryText(change.id, change.text);
    }
}

} // namespace parley::tlktool
