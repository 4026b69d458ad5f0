#include "cli/json_format.h"

#include "cli/plain_run.h"
#include "cli/text_input.h"
#include "cli/text_views.h"

#include <simdjson.h>

#include <algorithm>
#include <cstring>

namespace parley::tlktool {
namespace {

using talktable::EntryRecord;

constexpr char Hex[] = "0123456789abcdef";

template <typename Out> void appendUnicodeEscape(Out& out, char32_t character) {
    char escape[6] = {'\\', 'u'};
    for (int i = 0; i < 4; ++i)
        escape[2 + i] = Hex[(character >> (12 - 4 * i)) & 0xF];
    out.append(escape, sizeof escape);
}

// A JSON string of the bytes as the code page reads them. Controls (C0, DEL, C1) and the
// private-use stand-ins of undefined bytes are escaped, so the file stays plain to read.
template <typename Out> void appendJsonString(Out& out, CodePage page, std::string_view bytes) {
    out.push_back('"');
    std::size_t plainFrom = 0;
    std::string utf8;
    for (std::size_t i = 0; (i = plainRunEnd(bytes, i, true)) < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        out.append(bytes.data() + plainFrom, i - plainFrom);
        plainFrom = i + 1;
        switch (byte) {
        case '"':
            out += "\\\"";
            continue;
        case '\\':
            out += "\\\\";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '\r':
            out += "\\r";
            continue;
        case '\t':
            out += "\\t";
            continue;
        default:
            break;
        }
        const char32_t character = talktable::decodeByte(page, byte);
        if (character < 0xA0 || (character >= 0xE000 && character < 0xF900)) {
            appendUnicodeEscape(out, character);
        } else {
            utf8.clear();
            talktable::appendUtf8(utf8, character);
            out += utf8;
        }
    }
    out.append(bytes.data() + plainFrom, bytes.size() - plainFrom);
    out.push_back('"');
}

// --- reading ---------------------------------------------------------------------------

class JsonReader {
public:
    JsonReader(std::string_view document, const std::string& source)
        : source_(source), document_(document) {}

    [[noreturn]] void fail(const std::string& what) const { throw Failure(source_ + ": " + what); }

    // The document is read as it goes, so a syntax error is found only where the reading
    // gets to: the message names the line of the last place read well.
    void mark(simdjson::ondemand::document& doc) noexcept {
        const char* at = nullptr;
        if (doc.current_location().get(at) == simdjson::SUCCESS && inside(at))
            lastGood_ = at;
    }

    [[nodiscard]] bool inside(const char* at) const noexcept {
        return at != nullptr && at >= document_.data() && at <= document_.data() + document_.size();
    }

    [[noreturn]] void failAt(simdjson::error_code error, simdjson::ondemand::document& doc) const {
        failIfTextFollows(error);
        const char* at = nullptr;
        if (doc.current_location().get(at) != simdjson::SUCCESS || !inside(at))
            at = lastGood_;
        std::string where;
        if (inside(at))
            where = "line " + std::to_string(lineAt(at)) + ": ";
        fail(where + "not valid JSON (" + simdjson::error_message(error) + ")");
    }

    // The parser takes a document whose last bracket does not close its first one for a
    // document that ended early, also when it is whole and text follows it: that is said as
    // it is.
    void failIfTextFollows(simdjson::error_code error) const {
        if (error != simdjson::INCOMPLETE_ARRAY_OR_OBJECT)
            return;
        const std::size_t end = endOfFirstValue();
        const std::size_t after = document_.find_first_not_of(" \t\r\n", end);
        if (end != 0 && after != std::string_view::npos)
            fail("line " + std::to_string(lineAt(document_.data() + after)) +
                 ": text follows the JSON document");
    }

    // Where the first object or array ends (after its closing bracket); 0 when it does not.
    [[nodiscard]] std::size_t endOfFirstValue() const noexcept {
        std::size_t at = document_.find_first_not_of(" \t\r\n");
        if (at == std::string_view::npos || (document_[at] != '{' && document_[at] != '['))
            return 0;
        std::size_t depth = 0;
        for (; at < document_.size(); ++at) {
            const char c = document_[at];
            if (c == '"') {
                for (++at; at < document_.size() && document_[at] != '"'; ++at)
                    if (document_[at] == '\\')
                        ++at;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return at + 1;
            }
        }
        return 0;
    }

    [[nodiscard]] std::size_t lineAt(const char* at) const {
        return 1 + static_cast<std::size_t>(std::count(document_.data(), at, '\n'));
    }

private:
    const std::string& source_;
    std::string_view document_;
    const char* lastGood_ = nullptr;
};

template <typename T>
T take(simdjson::simdjson_result<T> result, const JsonReader& reader,
       simdjson::ondemand::document& doc) {
    T value;
    if (const auto error = std::move(result).get(value); error)
        reader.failAt(error, doc);
    return value;
}

// Names a field for a message, built only when one is needed.
struct Label {
    std::optional<std::uint32_t> entry;
    std::string_view field;

    [[nodiscard]] std::string entryText() const { return "entry " + std::to_string(*entry); }
    [[nodiscard]] std::string str() const {
        return (entry ? entryText() + ": " : std::string()) + "\"" + std::string(field) + "\"";
    }
};

std::uint32_t asUint32(simdjson::ondemand::value value, const JsonReader& reader,
                       simdjson::ondemand::document& doc, const Label& label) {
    std::uint64_t number = 0;
    if (const auto error = value.get_uint64().get(number); error) {
        if (error == simdjson::INCORRECT_TYPE || error == simdjson::NUMBER_ERROR)
            reader.fail(label.str() + " is not a whole number from 0 to 4294967295");
        reader.failAt(error, doc);
    }
    if (number > 0xFFFFFFFFu)
        reader.fail(label.str() + " is " + std::to_string(number) + ", beyond 4294967295");
    return static_cast<std::uint32_t>(number);
}

std::string_view asString(simdjson::ondemand::value value, const JsonReader& reader,
                          simdjson::ondemand::document& doc, const Label& label) {
    std::string_view text;
    if (const auto error = value.get_string().get(text); error) {
        if (error == simdjson::INCORRECT_TYPE)
            reader.fail(label.str() + " is not a string");
        reader.failAt(error, doc);
    }
    return text;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

struct EntryFields {
    std::optional<std::uint32_t> id;
    std::string_view name; // in the import's scratch buffers
    std::string_view text;
    std::optional<std::uint32_t> flags;
    std::optional<std::uint32_t> trailer;
    std::optional<std::array<std::uint8_t, EntryRecord::MiscNameSize>> area;
};

template <typename Out>
void appendJsonEntry(Out& out, const EntryTable& table, std::uint32_t i, CodePage page) {
    const EntryRecord& record = table.entryRecord(i);
    out += "{\"id\": ";
    out += std::to_string(i);
    out += ", \"name\": ";
    appendJsonString(out, page, record.miscName());
    out += ", \"text\": ";
    appendJsonString(out, page, table.entryTextBytes(i));
    if (record.flags() != defaultFlags(record))
        out += ", \"flags\": " + std::to_string(record.flags());
    if (trailerOf(record) != 0)
        out += ", \"trailer\": " + std::to_string(trailerOf(record));
    if (!nameAreaAsWritten(record))
        out += ", \"nameArea\": \"" + nameAreaHex(record) + "\"";
    out += "}";
}

} // namespace

void exportJson(const EntryTable& table, CodePage page, OutputSink& sink) {
    ChunkedOutput out(sink);
    out += "{\n  \"format\": \"";
    out += JsonFormatName;
    out += "\",\n  \"version\": " + std::to_string(JsonFormatVersion) + ",\n  \"encoding\": \"";
    out += talktable::codePageName(page);
    out += "\",\n  \"entries\": [";
    for (std::uint32_t i = 0; i < table.entryCount(); ++i) {
        out += i == 0 ? "\n    " : ",\n    ";
        appendJsonEntry(out, table, i, page);
    }
    out += table.entryCount() > 0 ? "\n  ]\n}\n" : "]\n}\n";
    out.finish();
}

std::string exportJson(const EntryTable& table, CodePage page) {
    StringSink sink;
    exportJson(table, page, sink);
    return sink.take();
}

std::string jsonEntry(const EntryTable& table, std::uint32_t i, CodePage page) {
    std::string out;
    appendJsonEntry(out, table, i, page);
    return out;
}

std::string jsonString(CodePage page, std::string_view bytes) {
    std::string out;
    appendJsonString(out, page, bytes);
    return out;
}

namespace {

void importPadded(simdjson::padded_string_view whole, const std::string& source,
                  std::optional<CodePage> chosenPage, EntryTable& table) {
    const std::size_t start =
        utf8TextStart(std::string_view(whole.data(), whole.size()), source, "JSON");
    const simdjson::padded_string_view padded(whole.data() + start, whole.size() - start,
                                              whole.capacity() - start);
    JsonReader reader(std::string_view(padded.data(), padded.size()), source);
    simdjson::ondemand::parser parser;
    simdjson::ondemand::document doc;
    if (const auto error = parser.iterate(padded).get(doc); error) {
        reader.failIfTextFollows(error);
        reader.fail("not valid JSON (" + std::string(simdjson::error_message(error)) + ")");
    }
    simdjson::ondemand::object root;
    if (const auto error = doc.get_object().get(root); error) {
        if (error == simdjson::INCORRECT_TYPE)
            reader.fail("the document is not a JSON object");
        reader.failAt(error, doc);
    }

    table.removeAllEntries();
    bool sawFormat = false, sawVersion = false, sawEntries = false;
    std::optional<CodePage> documentPage;
    std::optional<CodePage> page = chosenPage;
    Unencodable unencodable;
    talktable::EncodedText nameScratch;
    talktable::EncodedText textScratch;

    for (auto fieldResult : root) {
        simdjson::ondemand::field field = take(std::move(fieldResult), reader, doc);
        const std::string_view key = take(field.unescaped_key(), reader, doc);
        simdjson::ondemand::value value = field.value();
        if (key == "format") {
            if (asString(value, reader, doc, {std::nullopt, "format"}) != JsonFormatName)
                reader.fail("\"format\" is not \"" + std::string(JsonFormatName) + "\"");
            sawFormat = true;
        } else if (key == "version") {
            const std::uint32_t version = asUint32(value, reader, doc, {std::nullopt, "version"});
            if (version != JsonFormatVersion)
                reader.fail("version " + std::to_string(version) +
                            " is not known to this tlktool (it reads version " +
                            std::to_string(JsonFormatVersion) + ")");
            sawVersion = true;
        } else if (key == "encoding") {
            const std::string_view name = asString(value, reader, doc, {std::nullopt, "encoding"});
            documentPage = talktable::codePageByName(name);
            if (!documentPage)
                reader.fail("unknown encoding \"" + std::string(name) + "\"");
            if (!page)
                page = documentPage;
        } else if (key == "entries") {
            if (!sawFormat || !sawVersion || !page)
                reader.fail("\"format\", \"version\" and \"encoding\" must come before "
                            "\"entries\"");
            if (sawEntries)
                reader.fail("\"entries\" appears twice");
            sawEntries = true;
            simdjson::ondemand::array entries;
            if (const auto error = value.get_array().get(entries); error) {
                if (error == simdjson::INCORRECT_TYPE)
                    reader.fail("\"entries\" is not an array");
                reader.failAt(error, doc);
            }
            std::uint32_t index = 0;
            for (auto entryResult : entries) {
                reader.mark(doc);
                simdjson::ondemand::value entryValue = take(std::move(entryResult), reader, doc);
                const auto what = [index] { return "entry " + std::to_string(index); };
                if (index >= talktable::MaxEntries)
                    reader.fail("more than " + std::to_string(talktable::MaxEntries) + " entries");
                simdjson::ondemand::object entry;
                if (const auto error = entryValue.get_object().get(entry); error) {
                    if (error == simdjson::INCORRECT_TYPE)
                        reader.fail(what() + " is not an object");
                    reader.failAt(error, doc);
                }
                EntryFields fields;
                unsigned seen = 0;
                auto once = [&](unsigned bit, std::string_view name) {
                    if (seen & bit)
                        reader.fail(what() + ": \"" + std::string(name) + "\" appears twice");
                    seen |= bit;
                };
                for (auto memberResult : entry) {
                    reader.mark(doc);
                    simdjson::ondemand::field member = take(std::move(memberResult), reader, doc);
                    const std::string_view name = take(member.unescaped_key(), reader, doc);
                    simdjson::ondemand::value v = member.value();
                    if (name == "id") {
                        once(1, name);
                        fields.id = asUint32(v, reader, doc, {index, "id"});
                    } else if (name == "name") {
                        once(2, name);
                        fields.name = encodeExactlyInto(
                            *page, asString(v, reader, doc, {index, "name"}), index,
                            [&] { return source + ": " + what() + ": \"name\""; }, unencodable,
                            nameScratch);
                    } else if (name == "text") {
                        once(4, name);
                        fields.text = encodeExactlyInto(
                            *page, asString(v, reader, doc, {index, "text"}), index,
                            [&] { return source + ": " + what() + ": \"text\""; }, unencodable,
                            textScratch);
                    } else if (name == "flags") {
                        once(8, name);
                        fields.flags = asUint32(v, reader, doc, {index, "flags"});
                    } else if (name == "trailer") {
                        once(16, name);
                        fields.trailer = asUint32(v, reader, doc, {index, "trailer"});
                    } else if (name == "nameArea") {
                        once(32, name);
                        const std::string_view hex = asString(v, reader, doc, {index, "nameArea"});
                        if (hex.size() != 2 * EntryRecord::MiscNameSize)
                            reader.fail(what() + ": \"nameArea\" is not 48 hexadecimal digits");
                        std::array<std::uint8_t, EntryRecord::MiscNameSize> area{};
                        for (std::size_t b = 0; b < area.size(); ++b) {
                            const int high = hexDigit(hex[2 * b]);
                            const int low = hexDigit(hex[2 * b + 1]);
                            if (high < 0 || low < 0)
                                reader.fail(what() + ": \"nameArea\" is not 48 hexadecimal digits");
                            area[b] = static_cast<std::uint8_t>(high << 4 | low);
                        }
                        fields.area = area;
                    } else {
                        reader.fail(what() + ": unknown field \"" + std::string(name) + "\"");
                    }
                }
                if (!fields.id)
                    reader.fail(what() + " has no \"id\"");
                if (*fields.id != index)
                    reader.fail(what() + " has the id " + std::to_string(*fields.id) +
                                "; entries come in order from 0");

                table.appendBlankEntry();
                EntryRecord& record = table.entryRecord(index);
                if (fields.area) {
                    std::copy(fields.area->begin(), fields.area->end(),
                              record.bytes.begin() + EntryRecord::MiscNameAt);
                    if (unencodable.empty() && record.miscName() != fields.name)
                        reader.fail(what() + ": \"name\" does not match \"nameArea\"");
                } else {
                    if (fields.name.find('\0') != std::string_view::npos)
                        reader.fail(what() + ": the name holds a zero character");
                    if (fields.name.size() > EntryRecord::MaxMiscNameLength)
                        reader.fail(what() + ": " + nameTooLong(fields.name.size(), *page));
                    record.setMiscName(fields.name);
                }
                record.store32(EntryRecord::FlagsAt, fields.flags.value_or(defaultFlags(record)));
                record.store32(EntryRecord::TrailerAt, fields.trailer.value_or(0));
                if (fields.text.size() > 0xFFFFFFFFu)
                    reader.fail(what() + ": the text is longer than 4294967295 bytes");
                table.setEntryTextBytes(index, fields.text);
                ++index;
            }
        } else {
            reader.fail("unknown field \"" + std::string(key) + "\"");
        }
    }
    // The document is read; anything after it is not part of it.
    const char* after = nullptr;
    if (doc.current_location().get(after) == simdjson::SUCCESS)
        reader.fail("line " + std::to_string(reader.lineAt(after)) +
                    ": text follows the JSON document");
    if (!sawFormat)
        reader.fail("no \"format\" field: not a talk table exported by tlktool");
    if (!sawEntries)
        reader.fail("no \"entries\" field");
    unencodable.throwIfAny(*page);
}

} // namespace

void importJson(std::string_view document, const std::string& source, std::optional<CodePage> page,
                EntryTable& table) {
    const simdjson::padded_string padded(document);
    importPadded(padded, source, page, table);
}

void importJson(std::string&& document, const std::string& source, std::optional<CodePage> page,
                EntryTable& table) {
    if (document.capacity() < document.size() + simdjson::SIMDJSON_PADDING)
        document.reserve(document.size() + simdjson::SIMDJSON_PADDING);
    importPadded(
        simdjson::padded_string_view(document.data(), document.size(), document.capacity()), source,
        page, table);
}

} // namespace parley::tlktool
