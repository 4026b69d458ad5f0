#include "cli/po_format.h"

#include "cli/backslash_escape.h"
#include "cli/po_reader.h"

#include <ctime>
#include <optional>
#include <vector>

namespace parley::tlktool {
namespace {

constexpr std::size_t PieceSize = 64 * 1024;

void appendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (const std::string_view escape = backslashEscape(byte); !escape.empty()) {
            out += escape;
        } else if (byte < 0x20 || byte == 0x7F) {
            const char octal[] = {'\\', static_cast<char>('0' + (byte >> 6)),
                                  static_cast<char>('0' + ((byte >> 3) & 7)),
                                  static_cast<char>('0' + (byte & 7))};
            out.append(octal, sizeof octal);
        } else {
            out.push_back(c);
        }
    }
}

// A PO string; text of several lines is written one line per string, as gettext's tools do.
void appendPoString(std::string& out, std::string_view keyword, std::string_view text) {
    out += keyword;
    const std::size_t firstBreak = text.find('\n');
    if (firstBreak == std::string_view::npos || firstBreak + 1 == text.size()) {
        out += " \"";
        appendEscaped(out, text);
        out += "\"\n";
        return;
    }
    out += " \"\"\n";
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t lineBreak = text.find('\n', from);
        const std::size_t to = lineBreak == std::string_view::npos ? text.size() : lineBreak + 1;
        out += '"';
        appendEscaped(out, text.substr(from, to - from));
        out += "\"\n";
        from = to;
    }
}

// True when the text has line breaks and every one is CR LF: no lone CR, no lone LF.
bool everyBreakIsCrLf(std::string_view text) {
    bool any = false;
    for (std::size_t at = text.find_first_of("\r\n"); at != std::string_view::npos;
         at = text.find_first_of("\r\n", at + 2)) {
        if (text[at] != '\r' || at + 1 == text.size() || text[at + 1] != '\n')
            return false;
        any = true;
    }
    return any;
}

void crLfToLf(std::string& text) {
    std::size_t to = 0;
    for (std::size_t from = 0; from < text.size(); ++from)
        if (!(text[from] == '\r' && from + 1 < text.size() && text[from + 1] == '\n'))
            text[to++] = text[from];
    text.resize(to);
}

// Every line feed that has no CR before it gets one.
void lfToCrLf(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
}

bool isAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// The text as the export wrote its msgid.
void exportedForm(CodePage page, std::string_view bytes, bool crLf, std::string& out) {
    if (isAscii(bytes))
        out.assign(bytes);
    else
        out = talktable::decodeToUtf8(page, bytes);
    if (crLf)
        crLfToLf(out);
}

// A header value on one line: control bytes and bytes that are not UTF-8 become '_'.
std::string headerValue(std::string_view text) {
    std::string value;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t from = at;
        if (const std::optional<char32_t> c = talktable::readUtf8(text, at);
            c && *c >= 0x20 && *c != 0x7F) {
            value.append(text.substr(from, at - from));
        } else {
            value += '_';
            at = c ? at : from + 1;
        }
    }
    return value;
}

std::string utcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M+0000", &parts);
    return text;
}

// A header field's value as gettext's po_header_field finds it: the line that starts with
// "Name:", without the blanks after the colon.
std::optional<std::string> headerField(std::string_view header, std::string_view name) {
    std::size_t at = 0;
    while (at < header.size()) {
        std::size_t end = header.find('\n', at);
        if (end == std::string_view::npos)
            end = header.size();
        const std::string_view line = header.substr(at, end - at);
        if (line.size() > name.size() && line.substr(0, name.size()) == name &&
            line[name.size()] == ':') {
            std::string_view value = line.substr(name.size() + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
                value.remove_prefix(1);
            return std::string(value);
        }
        at = end + 1;
    }
    return std::nullopt;
}

bool marked(std::string_view extractedComments) {
    std::size_t at = 0;
    while (at < extractedComments.size()) {
        std::size_t end = extractedComments.find('\n', at);
        if (end == std::string_view::npos)
            end = extractedComments.size();
        std::string_view line = extractedComments.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1); // a PO file saved with CR LF line ends
        if (line == CrLfMarker)
            return true;
        at = end + 1;
    }
    return false;
}

} // namespace

std::string poProjectOf(const std::string& path) {
    std::string name =
        path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    if (const std::size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name.empty() || name == "-" ? "talk-table" : name;
}

void writePo(const EntryTable& table, const TextExportOptions& options, const PoHeader& header,
             const std::function<void(std::string_view)>& write) {
    // The zero texts are refused before anything goes out.
    std::vector<std::uint32_t> zeroTexts;
    if (!options.skipZeroTexts)
        for (std::uint32_t i = 0; i < table.entryCount(); ++i)
            if (table.entryTextBytes(i).find('\0') != std::string_view::npos)
                zeroTexts.push_back(i);
    throwIfZeroTexts(zeroTexts, "PO");

    const std::string date = header.date.empty() ? utcNow() : header.date;
    std::string out;
    out += "# Talk table texts for translation, one message per entry with a text.\n"
           "# msgctxt is the entry number; the comment above it is the entry's misc name.\n"
           "# \"";
    out += CrLfMarker;
    out += "\" marks a text whose line breaks are CR LF in the table.\n"
           "msgid \"\"\n"
           "msgstr \"\"\n"
           "\"Project-Id-Version: ";
    appendEscaped(out, headerValue(header.project.empty() ? "talk-table" : header.project));
    out += "\\n\"\n\"POT-Creation-Date: " + date + "\\n\"\n\"PO-Revision-Date: " + date +
           "\\n\"\n\"Last-Translator: \\n\"\n\"Language-Team: \\n\"\n\"Language: ";
    appendEscaped(out, headerValue(header.language));
    out += "\\n\"\n"
           "\"MIME-Version: 1.0\\n\"\n"
           "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
           "\"Content-Transfer-Encoding: 8bit\\n\"\n"
           "\"X-Talk-Table-Encoding: ";
    out += talktable::codePageName(options.page);
    out += "\\n\"\n";
    std::string text;
    for (std::uint32_t i = 0; i < table.entryCount(); ++i) {
        const std::string_view bytes = table.entryTextBytes(i);
        if (bytes.empty() || bytes.find('\0') != std::string_view::npos)
            continue;
        out += '\n';
        const std::string_view name = table.miscNameText(i);
        if (!name.empty()) {
            out += "#. ";
            appendEscaped(out, talktable::decodeToUtf8(options.page, name));
            out += '\n';
        }
        const bool crLf = everyBreakIsCrLf(bytes);
        if (crLf) {
            out += "#. ";
            out += CrLfMarker;
            out += '\n';
        }
        out += "msgctxt \"" + std::to_string(i) + "\"\n";
        exportedForm(options.page, bytes, crLf, text);
        appendPoString(out, "msgid", text);
        out += "msgstr \"\"\n";
        if (out.size() >= PieceSize) {
            write(out);
            out.clear();
        }
    }
    if (!out.empty())
        write(out);
}

std::string exportPo(const EntryTable& table, const TextExportOptions& options,
                     const PoHeader& header) {
    std::string whole;
    writePo(table, options, header, [&whole](std::string_view piece) { whole += piece; });
    return whole;
}

std::string exportPo(const EntryTable& table, const TextExportOptions& options) {
    return exportPo(table, options, PoHeader{});
}

PoImported importPo(const std::string& path, CodePage page, EntryTable& table) {
    return importPoText(readWholeFile(path), path, page, table);
}

PoImported importPoText(std::string_view text, const std::string& source, CodePage page,
                        EntryTable& table) {
    // Texts are compared and encoded as UTF-8: a file in another character set is refused
    // rather than read wrong. The msgids are compared with the original as the export
    // decoded it, which its header names; the translations go into `page`.
    CodePage originalPage = page;
    bool headerSeen = false;
    bool messageSeen = false;
    std::vector<std::uint32_t> stale;
    std::vector<std::uint32_t> lineOf(table.entryCount(), 0);
    // The new texts in one arena, applied once the whole file is known to be good.
    struct Change {
        std::uint32_t entry;
        std::size_t offset;
        std::size_t size;
    };
    std::vector<Change> changes;
    // Per entry, whether a msgstr was written into it (even one of the original's own bytes).
    std::vector<bool> translated(table.entryCount(), false);
    std::string arena;
    Unencodable unencodable;
    std::string expected;
    std::string withCrLf;
    talktable::EncodedText scratch;

    auto at = [&](std::size_t line) { return source + ": line " + std::to_string(line); };
    auto takeHeader = [&](const PoMessage& m) {
        if (messageSeen)
            throw Failure(at(m.line) + ": the header (msgid \"\") comes after the first message");
        headerSeen = true;
        const std::string_view header = m.msgstr[0];
        if (const std::optional<std::string> exported =
                headerField(header, "X-Talk-Table-Encoding")) {
            const std::optional<CodePage> named = talktable::codePageByName(*exported);
            if (!named)
                throw Failure(source + ": unknown X-Talk-Table-Encoding \"" + *exported + "\"");
            originalPage = *named;
        }
        if (const std::optional<std::string> type = headerField(header, "Content-Type")) {
            const std::string value = lowerAscii(*type);
            const std::size_t charsetAt = value.find("charset=");
            if (charsetAt != std::string::npos) {
                const std::string charset =
                    value.substr(charsetAt + 8, value.find(';', charsetAt) - charsetAt - 8);
                if (charset != "utf-8" && charset != "ascii" && charset != "us-ascii" &&
                    charset != "charset")
                    throw Failure(source + ": the file is in " + charset +
                                  "; convert it to UTF-8 first (msgconv --to-code=UTF-8)");
            }
        }
    };

    const PoReadResult read = readPo(text, [&](const PoMessage& m) {
        if (m.obsolete)
            return;
        if (m.domain != "messages")
            throw Failure(at(m.line) + ": a message of the domain \"" + m.domain +
                          "\"; tlktool reads the default domain only");
        if (!m.hasContext) {
            if (m.msgid.empty() && !headerSeen) {
                takeHeader(m);
                return;
            }
            throw Failure(source + ": the message \"" + m.msgid.substr(0, 40) +
                          "\" has no msgctxt with its entry number");
        }
        messageSeen = true;
        const std::string& idText = m.context;
        const std::optional<std::uint32_t> parsed = parseEntryNumber(idText);
        if (!parsed)
            throw Failure(source + ": msgctxt \"" + idText + "\" is not an entry number");
        const std::uint32_t entry = *parsed;
        if (entry >= table.entryCount())
            throw Failure(source + ": msgctxt " + idText + " names no entry of the " +
                          std::to_string(table.entryCount()) + " in the original");
        if (lineOf[entry] != 0)
            throw Failure(source + ": entry " + idText + " appears twice (lines " +
                          std::to_string(lineOf[entry]) + " and " + std::to_string(m.line) + ")");
        lineOf[entry] = static_cast<std::uint32_t>(m.line);
        if (m.hasPlural)
            throw Failure(source + ": entry " + idText + " has plural forms");
        const std::string& msgstr = m.msgstr[0];
        if (msgstr.find('\0') != std::string::npos)
            throw Failure(at(m.msgstrLine) + ": entry " + idText +
                          ": the msgstr holds a zero character, which a text cannot hold here");
        const std::string_view original = table.entryTextBytes(entry);
        const bool crLf = marked(m.extractedComments);
        // A marked message comes from a text whose every break is CR LF, and no other.
        if (crLf && !everyBreakIsCrLf(original)) {
            stale.push_back(entry);
            return;
        }
        // An ASCII text is its own UTF-8: compared without a copy.
        bool same = false;
        if (!crLf && isAscii(original)) {
            same = m.msgid == original;
        } else {
            exportedForm(originalPage, original, crLf, expected);
            same = m.msgid == expected;
        }
        if (!same) {
            stale.push_back(entry);
            return;
        }
        if (msgstr.empty() || m.fuzzy)
            return;
        std::string_view translation = msgstr;
        if (crLf) {
            lfToCrLf(msgstr, withCrLf);
            translation = withCrLf;
        }
        translated[entry] = true;
        const std::string_view bytes = encodeExactlyInto(
            page, translation, entry, [&] { return source + ": entry " + idText; }, unencodable,
            scratch);
        if (bytes != original && unencodable.empty()) {
            changes.push_back({entry, arena.size(), bytes.size()});
            arena += bytes;
        }
    });
    if (!read.ok)
        throw Failure(source + ": " + read.error);
    if (!stale.empty())
        throw Failure(source + ": the msgid of " + (stale.size() == 1 ? "entry " : "entries ") +
                      entryList(stale) + " is not the original's text in " +
                      std::string(talktable::codePageName(originalPage)) +
                      " (a translation of another version of the table?)");
    unencodable.throwIfAny(page);
    for (const Change& change : changes)
        table.setEntryText(change.entry,
                           std::string_view(arena).substr(change.offset, change.size));
    return {originalPage, std::move(translated)};
}

} // namespace parley::tlktool
