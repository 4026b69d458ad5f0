/*
 * Turns a talk table into a gettext template and reads a translated PO file back into the table.
 * The two directions meet in msgctxt, the entry number, and in the X-Talk-Table-Encoding header
 * field, by which the import decodes the original bytes as the export did before it compares
 * msgids. Reading goes through libgettextpo, whose callbacks find the current read through a
 * thread-local pointer. Changes are gathered first and written only after the whole file has
 * passed the checks, so a refused file leaves the table as it was.
 */
#include "cli/po_format.h"

#include <gettext-po.h>

#include <cerrno>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace parley::tlktool {
namespace {

// Bytes from 0x80 up pass unchanged, so the caller has to hand in UTF-8 already for the exported
// header's charset to be true.
void appendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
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
            if (byte < 0x20 || byte == 0x7F) {
                // Three digits each time, so that a digit following in the text is not drawn into
                // the escape. Byte 0x1B (27) becomes \033: 27 >> 6 is 0, (27 >> 3) & 7 is 3, 27 &
                // 7 is 3. The array has no closing zero, hence the explicit size.
                const char octal[] = {'\\', static_cast<char>('0' + (byte >> 6)),
                                      static_cast<char>('0' + ((byte >> 3) & 7)),
                                      static_cast<char>('0' + (byte & 7))};
                out.append(octal, sizeof octal);
            } else {
                out.push_back(c);
            }
        }
    }
}

// A PO string; text of several lines is written one line per string, as gettext's tools do.
void appendPoString(std::string& out, std::string_view keyword, std::string_view text) {
    out += keyword;
    const std::size_t firstBreak = text.find('\n');
    // A text whose only line feed is its last byte still counts as one line: in "a\n" the break is
    // at 1, and 1 + 1 equals the size. An empty text has no break and gives an empty string here.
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
        // The line feed stays with the piece it ends: "a\nb" is cut into 0 to 2 and 2 to 3. A text
        // that ends in a line feed gets no empty last piece.
        const std::size_t to = lineBreak == std::string_view::npos ? text.size() : lineBreak + 1;
        out += '"';
        appendEscaped(out, text.substr(from, to - from));
        out += "\"\n";
        from = to;
    }
}

// libgettextpo reports through callbacks; a fatal one must not return, so it jumps back to
// the one place that reads the file. Only plain data lives between the two.
struct ReadErrors {
    std::jmp_buf fatal;
    // The first report above a warning; later ones do not replace it. Empty means no error so far.
    std::string first;
};
// Set only while po_file_read runs. The callbacks get no user pointer, so this is how they find
// their read; being per thread, it keeps parallel reads apart.
thread_local ReadErrors* currentErrors = nullptr;

void note(int severity, const char* filename, std::size_t line, const char* text) {
    if (currentErrors == nullptr)
        return;
    // Warnings leave no trace, so a file that causes nothing worse is still accepted.
    if (severity != PO_SEVERITY_WARNING && currentErrors->first.empty()) {
        std::string message;
        if (filename != nullptr)
            message += filename;
        if (line != static_cast<std::size_t>(-1) && line != 0)
            message += ": line " + std::to_string(line);
        message += std::string(message.empty() ? "" : ": ") + (text != nullptr ? text : "");
        currentErrors->first = message;
    }
    // The jump runs no destructors, so it has to come after the block that owns `message` has
    // closed.
    if (severity == PO_SEVERITY_FATAL_ERROR)
        std::longjmp(currentErrors->fatal, 1);
}

void onError(int severity, po_message_t, const char* filename, std::size_t line, std::size_t, int,
             const char* text) {
    note(severity, filename, line, text);
}

// A report about two places in the input is cut down to the first one.
void onError2(int severity, po_message_t, const char* filename1, std::size_t line1, std::size_t,
              int, const char* text1, po_message_t, const char*, std::size_t, std::size_t, int,
              const char*) {
    note(severity, filename1, line1, text1);
}

const po_xerror_handler Handler = {onError, onError2};

// Returns null, with errors.first set, when the file cannot be read or has errors.
po_file_t readPoFile(const char* path, ReadErrors& errors) {
    currentErrors = &errors;
    // Returns 0 when called directly and 1 when note() jumps back, with errors.first already
    // filled. The pointer must be reset on this way out too, or it would outlive `errors`.
    if (setjmp(errors.fatal) != 0) {
        currentErrors = nullptr;
        return nullptr; // libgettextpo gave up; what it held is lost
    }
    // Cleared so that a value left by some earlier call is not given as the reason why the file
    // did not open.
    errno = 0;
    po_file_t file = po_file_read(path, &Handler);
    // Saved at once, before building a message can change errno.
    const int error = errno;
    currentErrors = nullptr;
    if (file == nullptr && errors.first.empty())
        errors.first = std::string("Cannot open file ") + path +
                       (error != 0 ? std::string(": ") + std::strerror(error) : std::string());
    // A file may come back although errors were reported; it is freed and refused as a whole
    // rather than imported in part.
    if (file != nullptr && !errors.first.empty()) {
        po_file_free(file);
        file = nullptr;
    }
    return file;
}

// po_file_t is itself a pointer type, so importPo declares its unique_ptr on the type behind it
// and this operator receives the handle itself.
struct PoFileDeleter {
    void operator()(po_file_t file) const noexcept { po_file_free(file); }
};
struct IteratorDeleter {
    void operator()(po_message_iterator_t iterator) const noexcept {
        po_message_iterator_free(iterator);
    }
};

} // namespace

std::string exportPo(const EntryTable& table, const TextExportOptions& options) {
    std::string out;
    out += "# Talk table texts for translation, one message per entry with a text.\n"
           "# msgctxt is the entry number; the comment above it is the entry's misc name.\n"
           "msgid \"\"\n"
           "msgstr \"\"\n"
           "\"MIME-Version: 1.0\\n\"\n"
           "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
           "\"Content-Transfer-Encoding: 8bit\\n\"\n"
           "\"X-Talk-Table-Encoding: ";
    out += talktable::codePageName(options.page);
    out += "\\n\"\n";
    std::vector<std::uint32_t> zeroTexts;
    for (std::uint32_t i = 0; i < table.entryCount(); ++i) {
        const std::string_view text = table.entryTextBytes(i);
        if (text.empty())
            continue;
        // libgettextpo hands strings out as C strings, which end at a zero byte, so such a text
        // could not come back whole. The entry numbers are collected so that one error can cover
        // them all.
        if (text.find('\0') != std::string_view::npos) {
            if (!options.skipZeroTexts)
                zeroTexts.push_back(i);
            continue;
        }
        out += '\n';
        const std::string_view name = table.miscNameText(i);
        if (!name.empty()) {
            out += "#. ";
            // Escaping keeps a name with a line feed on its comment line; the rest of it would
            // otherwise be read as PO syntax.
            appendEscaped(out, talktable::decodeToUtf8(options.page, name));
            out += '\n';
        }
        out += "msgctxt \"" + std::to_string(i) + "\"\n";
        appendPoString(out, "msgid", talktable::decodeToUtf8(options.page, text));
        out += "msgstr \"\"\n";
    }
    throwIfZeroTexts(zeroTexts, "PO");
    return out;
}

PoImported importPo(const std::string& path, CodePage page, EntryTable& table) {
    ReadErrors errors;
    std::unique_ptr<std::remove_pointer_t<po_file_t>, PoFileDeleter> file(
        readPoFile(path.c_str(), errors));
    if (!file)
        throw Failure(errors.first.empty() ? "Cannot read " + path : errors.first);

    // Texts are compared and encoded as UTF-8: a file in another character set is refused
    // rather than read wrong. The msgids are compared with the original as the export
    // decoded it, which its header names; the translations go into `page`.
    CodePage originalPage = page;
    // The header comes as a copy of its own, which the caller frees.
    const std::unique_ptr<char, decltype(&std::free)> headerCopy(
        const_cast<char*>(po_file_domain_header(file.get(), nullptr)), &std::free);
    if (const char* header = headerCopy.get(); header != nullptr) {
        if (char* exported = po_header_field(header, "X-Talk-Table-Encoding");
            exported != nullptr) {
            const std::optional<CodePage> named = talktable::codePageByName(exported);
            // Copied so that the C string can be freed before the throw below, which still needs
            // the name.
            const std::string name = exported;
            std::free(exported);
            if (!named)
                throw Failure(path + ": unknown X-Talk-Table-Encoding \"" + name + "\"");
            originalPage = *named;
        }
        if (char* type = po_header_field(header, "Content-Type"); type != nullptr) {
            const std::string value = lowerAscii(type);
            std::free(type);
            const std::size_t at = value.find("charset=");
            if (at != std::string::npos) {
                // Takes the text up to the next ';'. When there is none, find gives npos, and npos
                // - at - 8 is still larger than what is left, so substr takes the rest.
                const std::string charset = value.substr(at + 8, value.find(';', at) - at - 8);
                // ASCII is a subset of UTF-8. "charset" is the lower-cased CHARSET placeholder
                // that a gettext template carries until someone fills it in.
                if (charset != "utf-8" && charset != "ascii" && charset != "us-ascii" &&
                    charset != "charset")
                    throw Failure(path + ": the file is in " + charset +
                                  "; convert it to UTF-8 first (msgconv --to-code=UTF-8)");
            }
        }
    }

    // Declared after `file`, so the iterator is freed before the file it walks.
    std::unique_ptr<std::remove_pointer_t<po_message_iterator_t>, IteratorDeleter> messages(
        po_message_iterator(file.get(), nullptr));
    std::vector<std::uint32_t> stale;
    // The 1-based position of the message that named each entry; 0 means none has yet, which is
    // why `number` is raised before it is stored.
    std::vector<std::size_t> seen(table.entryCount(), 0);
    std::vector<bool> translated(table.entryCount(), false);
    struct Change {
        std::uint32_t entry;
        std::string text;
    };
    std::vector<Change> changes;
    Unencodable unencodable;
    std::size_t number = 0;
    while (po_message_t message = po_next_message(messages.get())) {
        ++number;
        if (po_message_is_obsolete(message))
            continue;
        const char* context = po_message_msgctxt(message);
        const std::string_view msgid = po_message_msgid(message);
        if (context == nullptr) {
            if (msgid.empty())
                continue; // the header
            throw Failure(path + ": the message \"" + std::string(msgid.substr(0, 40)) +
                          "\" has no msgctxt with its entry number");
        }
        const std::string_view idText = context;
        const std::optional<std::uint32_t> parsed = parseEntryNumber(idText);
        if (!parsed)
            throw Failure(path + ": msgctxt \"" + std::string(idText) +
                          "\" is not an entry number");
        const std::uint32_t entry = *parsed;
        // Has to come before `entry` is used as an index into `seen` and `translated`.
        if (entry >= table.entryCount())
            throw Failure(path + ": msgctxt " + std::string(idText) + " names no entry of the " +
                          std::to_string(table.entryCount()) + " in the original");
        if (seen[entry] != 0)
            throw Failure(path + ": entry " + std::string(idText) + " appears twice");
        seen[entry] = number;
        if (po_message_msgid_plural(message) != nullptr)
            throw Failure(path + ": entry " + std::string(idText) + " has plural forms");
        const std::string_view msgstr = po_message_msgstr(message);
        // Tested before the msgstr is looked at, so an untranslated or fuzzy message must match
        // the original as well. Mismatches are collected, and the error after the loop lists them
        // together.
        if (msgid != talktable::decodeToUtf8(originalPage, table.entryTextBytes(entry))) {
            stale.push_back(entry);
            continue;
        }
        if (msgstr.empty() || po_message_is_fuzzy(message))
            continue;
        // Set even when the encoded bytes turn out equal to the original: it records that a msgstr
        // was used, not that the text changed.
        translated[entry] = true;
        std::string bytes = encodeExactly(
            page, msgstr, entry, [&] { return path + ": entry " + std::string(idText); },
            unencodable);
        if (bytes != table.entryTextBytes(entry))
            changes.push_back({entry, std::move(bytes)});
    }
    if (!stale.empty())
        throw Failure(path + ": the msgid of " + (stale.size() == 1 ? "entry " : "entries ") +
                      entryList(stale) + " is not the original's text in " +
                      std::string(talktable::codePageName(originalPage)) +
                      " (a translation of another version of the table?)");
    unencodable.throwIfAny(page);
    for (const Change& change : changes)
        table.setEntryText(change.entry, change.text);
    return {originalPage, std::move(translated)};
}

} // namespace parley::tlktool
