#include "cli/csv_format.h"

#include "cli/text_input.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <vector>

namespace parley::tlktool {
namespace {

// --- writing ---------------------------------------------------------------------------

// What a spreadsheet reads as the start of a formula, and the guard itself, so that a cell
// that starts with one is still told apart from a guarded one.
bool needsGuard(std::string_view field) {
    return !field.empty() &&
           std::string_view("=+-@\t\r'").find(field.front()) != std::string_view::npos;
}

// The field's bytes in the code page, as UTF-8, quoted where RFC 4180 needs it. The characters
// that decide quoting and the guard are ASCII, the same byte in every code page, so they are
// looked for in the bytes; the text is decoded in slices, never whole.
void appendField(ChunkedOutput& out, CodePage page, std::string_view field, bool guard) {
    const bool quote = field.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quote)
        out.push_back('"');
    if (guard && needsGuard(field))
        out.push_back('\'');
    constexpr std::size_t Slice = std::size_t{1} << 15;
    for (std::size_t at = 0; at < field.size(); at += Slice) {
        const std::string decoded = talktable::decodeToUtf8(page, field.substr(at, Slice));
        if (!quote) {
            out.append(decoded);
            continue;
        }
        std::size_t from = 0;
        for (std::size_t q = decoded.find('"'); q != std::string::npos;
             q = decoded.find('"', q + 1)) {
            out.append(decoded.data() + from, q + 1 - from);
            out.push_back('"');
            from = q + 1;
        }
        out.append(decoded.data() + from, decoded.size() - from);
    }
    if (quote)
        out.push_back('"');
}

// --- reading ---------------------------------------------------------------------------

// Splits the document into rows of fields; a record ends at CR LF, or at a lone LF as many
// tools write. Inside quotes every byte is kept as it is. A field is a view into the document,
// or, where doubled quotes had to be undone, into a copy kept until the next row.
class CsvParser {
public:
    CsvParser(std::string_view text, std::size_t start, const std::string& source, char delimiter)
        : text_(text), at_(start), source_(source), delimiter_(delimiter) {}

    // The next row into `fields`; false at the end of the document.
    bool next(std::vector<std::string_view>& fields) {
        fields.clear();
        if (at_ >= text_.size())
            return false;
        rowLine_ = line_;
        const std::size_t n = text_.size();
        for (;;) {
            const std::size_t column = fields.size() + 1;
            if (at_ < n && text_[at_] == '"')
                fields.push_back(quotedField(column));
            else
                fields.push_back(plainField(column));
            if (at_ < n && text_[at_] == delimiter_) {
                ++at_;
                continue;
            }
            if (at_ < n && text_[at_] == '\r') {
                if (at_ + 1 >= n || text_[at_ + 1] != '\n')
                    fail(line_, column,
                         "a carriage return outside quotes that does not end the row");
                ++at_;
            }
            if (at_ < n && text_[at_] == '\n') {
                ++at_;
                ++line_;
            }
            return true;
        }
    }

    [[nodiscard]] std::size_t rowLine() const noexcept { return rowLine_; }

    [[noreturn]] void fail(std::size_t line, std::size_t column, const std::string& what) const {
        throw Failure(source_ + ": line " + std::to_string(line) + ", column " +
                      std::to_string(column) + ": " + what);
    }

private:
    std::string_view plainField(std::size_t column) {
        const std::size_t from = at_;
        const std::size_t n = text_.size();
        while (at_ < n) {
            const char c = text_[at_];
            if (c == delimiter_ || c == '\r' || c == '\n')
                break;
            if (c == '"')
                fail(line_, column, "a quote inside a field that does not start with one");
            ++at_;
        }
        return text_.substr(from, at_ - from);
    }

    std::string_view quotedField(std::size_t column) {
        const std::size_t opened = line_;
        const std::size_t from = ++at_;
        std::string* copy = nullptr;
        std::string_view field;
        for (;;) {
            const std::size_t quote = text_.find('"', at_);
            if (quote == std::string_view::npos)
                fail(opened, column, "a quoted field is not closed");
            line_ += static_cast<std::size_t>(
                std::count(text_.begin() + static_cast<std::ptrdiff_t>(at_),
                           text_.begin() + static_cast<std::ptrdiff_t>(quote), '\n'));
            if (quote + 1 < text_.size() && text_[quote + 1] == '"') {
                if (copy == nullptr) {
                    copy = &scratch(column);
                    copy->assign(text_.substr(from, quote + 1 - from));
                } else {
                    copy->append(text_.substr(at_, quote + 1 - at_));
                }
                at_ = quote + 2;
                continue;
            }
            if (copy != nullptr) {
                copy->append(text_.substr(at_, quote - at_));
                field = *copy;
            } else {
                field = text_.substr(from, quote - from);
            }
            at_ = quote + 1;
            break;
        }
        if (at_ < text_.size() && text_[at_] != delimiter_ && text_[at_] != '\r' &&
            text_[at_] != '\n')
            fail(line_, column, "text after the closing quote of a field");
        return field;
    }

    // A deque: the strings stay where they are while more are added, and so do the views.
    std::string& scratch(std::size_t column) {
        while (scratch_.size() < column)
            scratch_.emplace_back();
        return scratch_[column - 1];
    }

    std::string_view text_;
    std::size_t at_;
    std::size_t line_ = 1;
    std::size_t rowLine_ = 1;
    const std::string& source_;
    char delimiter_;
    std::deque<std::string> scratch_;
};

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::string columnName(std::string_view field) {
    return lowerAscii(std::string(trimmed(field)));
}

constexpr char Delimiters[] = {',', ';', '\t'};

// The delimiter of the sheet: the first that splits the header row into cells that include
// "id" and "text"; where none does, the one the header row holds most of (for the message).
char delimiterOf(std::string_view document, std::size_t start, const std::string& source) {
    const std::string_view header =
        document.substr(start, document.find('\n', start) - std::min(start, document.size()));
    std::vector<std::string_view> fields;
    for (const char delimiter : Delimiters) {
        // The fields may lie in the parser's copies: they are looked at while it lives.
        CsvParser parser(header, 0, source, delimiter);
        try {
            if (!parser.next(fields))
                continue;
        } catch (const Failure&) {
            continue;
        }
        bool id = false, text = false;
        for (const std::string_view field : fields) {
            const std::string name = columnName(field);
            id = id || name == "id";
            text = text || name == "text";
        }
        if (id && text)
            return delimiter;
    }
    char most = ',';
    std::ptrdiff_t mostCount = 0;
    for (const char delimiter : Delimiters) {
        const std::ptrdiff_t count = std::count(header.begin(), header.end(), delimiter);
        if (count > mostCount) {
            most = delimiter;
            mostCount = count;
        }
    }
    return most;
}

std::string quotedList(const std::vector<std::string>& names) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "\"" : i + 1 == names.size() ? " and \"" : ", \"") + names[i] + "\"";
    return list;
}

constexpr std::size_t NoColumn = static_cast<std::size_t>(-1);

struct Columns {
    std::size_t id = NoColumn;
    std::size_t name = NoColumn;
    std::size_t text = NoColumn;
    std::size_t count = 0;
};

Columns readHeader(CsvParser& parser, const std::vector<std::string_view>& fields,
                   const CsvReading& reading, const std::string& source) {
    Columns columns;
    columns.count = fields.size();
    std::vector<std::string> ignored;
    std::vector<std::string> names;
    for (std::size_t c = 0; c < fields.size(); ++c) {
        const std::string name = columnName(fields[c]);
        std::size_t* slot = name == "id"     ? &columns.id
                            : name == "name" ? &columns.name
                            : name == "text" ? &columns.text
                                             : nullptr;
        names.push_back(std::string(trimmed(fields[c])));
        if (slot == nullptr) {
            ignored.push_back(names.back());
            continue;
        }
        if (*slot != NoColumn)
            parser.fail(1, c + 1,
                        "a second \"" + name + "\" column (the first is column " +
                            std::to_string(*slot + 1) + ")");
        *slot = c;
    }
    std::vector<std::string> missing;
    if (columns.id == NoColumn)
        missing.push_back("id");
    if (columns.text == NoColumn)
        missing.push_back("text");
    if (!missing.empty())
        throw Failure(source + ": line 1: the header row has no " + quotedList(missing) +
                      (missing.size() == 1 ? " column" : " columns") + " (it has " +
                      (names.empty() || (names.size() == 1 && names[0].empty())
                           ? std::string("none")
                           : quotedList(names)) +
                      "; a sheet needs id and text, name is optional)");
    if (!ignored.empty() && reading.note)
        reading.note(source + ": ignoring the " + (ignored.size() == 1 ? "column " : "columns ") +
                     quotedList(ignored) + " (tlktool reads id, name and text)");
    return columns;
}

} // namespace

void exportCsv(const EntryTable& table, const TextExportOptions& options, OutputSink& sink) {
    std::vector<std::uint32_t> zeroTexts;
    if (!options.skipZeroTexts) {
        for (std::uint32_t i = 0; i < table.entryCount(); ++i)
            if (table.entryTextBytes(i).find('\0') != std::string_view::npos)
                zeroTexts.push_back(i);
        throwIfZeroTexts(zeroTexts, "CSV");
    }
    ChunkedOutput out(sink);
    out += "id,name,text\r\n";
    for (std::uint32_t i = 0; i < table.entryCount(); ++i) {
        const std::string_view text = table.entryTextBytes(i);
        if (text.find('\0') != std::string_view::npos)
            continue;
        out += std::to_string(i);
        out.push_back(',');
        appendField(out, options.page, table.miscNameText(i), options.formulaGuard);
        out.push_back(',');
        appendField(out, options.page, text, options.formulaGuard);
        out += "\r\n";
    }
    out.finish();
}

std::string exportCsv(const EntryTable& table, const TextExportOptions& options) {
    StringSink sink;
    exportCsv(table, options, sink);
    return sink.take();
}

void importCsv(std::string_view document, const std::string& source, CodePage page,
               EntryTable& table, const CsvReading& reading, std::vector<bool>* written) {
    const std::size_t start = utf8TextStart(document, source, "CSV");
    const char delimiter =
        reading.delimiter != '\0' ? reading.delimiter : delimiterOf(document, start, source);
    CsvParser parser(document, start, source, delimiter);
    std::vector<std::string_view> fields;
    parser.next(fields);
    const Columns columns = readHeader(parser, fields, reading, source);

    // The rows' names and texts, encoded, one after another: nothing changes in the table
    // until every row has been read well.
    struct Change {
        std::uint32_t id;
        std::size_t nameAt, nameSize;
        std::size_t textAt, textSize;
    };
    std::vector<Change> changes;
    std::string encoded;
    // Grown to the largest id seen, not to the table's capacity: most sheets are small.
    std::vector<std::size_t> lineOfId;
    Unencodable unencodable;
    talktable::EncodedText scratch;
    const std::uint32_t baseCount = table.entryCount();
    std::uint32_t end = baseCount;
    const auto cell = [&](std::size_t column) {
        std::string_view field = fields[column];
        if (reading.formulaGuard && !field.empty() && field.front() == '\'')
            field.remove_prefix(1);
        return field;
    };
    while (parser.next(fields)) {
        const std::size_t line = parser.rowLine();
        // Built only for a message: most rows never need it.
        const auto where = [&](std::size_t column, std::string_view name) {
            return source + ": line " + std::to_string(line) + ", column " +
                   std::to_string(column + 1) + " (" + std::string(name) + ")";
        };
        if (fields.size() == 1 && fields[0].empty())
            continue; // a blank line
        if (fields.size() != columns.count)
            throw Failure(source + ": line " + std::to_string(line) + ": " +
                          std::to_string(fields.size()) + " fields where the header row has " +
                          std::to_string(columns.count));
        const std::string_view idText = cell(columns.id);
        const std::optional<std::uint32_t> parsed = parseEntryNumber(idText);
        if (!parsed)
            throw Failure(where(columns.id, "id") + ": the id \"" + std::string(idText) +
                          "\" is not an entry number");
        const std::uint32_t id = *parsed;
        if (id >= talktable::MaxEntries)
            throw Failure(where(columns.id, "id") + ": the id " + std::string(idText) +
                          " is beyond " + std::to_string(talktable::MaxEntries - 1));
        if (id >= lineOfId.size())
            lineOfId.resize(std::max<std::size_t>(id + 1, 2 * lineOfId.size()), 0);
        if (lineOfId[id] != 0)
            throw Failure(where(columns.id, "id") + ": the id " + std::string(idText) +
                          " is already on line " + std::to_string(lineOfId[id]));
        lineOfId[id] = line;
        Change change{id, 0, 0, 0, 0};
        if (columns.name != NoColumn) {
            const std::string_view name = encodeExactlyInto(
                page, cell(columns.name), id, [&] { return where(columns.name, "name"); },
                unencodable, scratch);
            // A loaded name may be longer than an edit writes; it passes only unchanged.
            const bool nameUnchanged = id < baseCount && table.miscNameText(id) == name;
            if (name.size() > talktable::EntryRecord::MaxMiscNameLength && !nameUnchanged)
                throw Failure(where(columns.name, "name") + ": " + nameTooLong(name.size(), page));
            change.nameAt = encoded.size();
            change.nameSize = name.size();
            encoded += name;
        }
        const std::string_view text = encodeExactlyInto(
            page, cell(columns.text), id, [&] { return where(columns.text, "text"); }, unencodable,
            scratch);
        change.textAt = encoded.size();
        change.textSize = text.size();
        encoded += text;
        end = std::max(end, id + 1);
        changes.push_back(change);
    }
    unencodable.throwIfAny(page);

    while (table.entryCount() < end)
        table.appendBlankEntry();
    if (written != nullptr) {
        written->assign(table.entryCount(), false);
        for (const Change& change : changes)
            (*written)[change.id] = true;
    }
    for (const Change& change : changes) {
        const std::string_view text(encoded.data() + change.textAt, change.textSize);
        const std::string_view name =
            columns.name != NoColumn
                ? std::string_view(encoded.data() + change.nameAt, change.nameSize)
                : table.miscNameText(change.id);
        // An entry the row leaves as it was keeps every byte, flags included.
        if (table.miscNameText(change.id) == name && table.entryTextBytes(change.id) == text)
            continue;
        if (table.miscNameText(change.id) != name)
            table.setMiscName(change.id, name);
        table.setEntryText(change.id, text);
    }
}

} // namespace parley::tlktool
