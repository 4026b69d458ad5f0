#include "cli/json_format.h"

#include "cli/plain_run.h"
#include "cli/text_input.h"
#include "cli/text_views.h"

// The parser's SSE2 scans of strings and white space read whole aligned 16-byte blocks, up to
// 15 bytes past the zero byte that ends the text: every document it reads has that room.
#if defined(__SSE2__)
#define RAPIDJSON_SSE2
#endif
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace parley::tlktool {
namespace {
// The allocator of the parser's string stack: a type of this file's own, for the one fix below.
struct ParserStackAllocator : rapidjson::CrtAllocator {};
} // namespace
} // namespace parley::tlktool

// RapidJSON 1.1.0 tests for room on its string stack as `top + size > end`, which, before the
// stack's first allocation, adds to a null pointer (undefined; the sanitizers refuse it). The
// same test, as a difference.
template <>
template <>
inline void rapidjson::internal::Stack<parley::tlktool::ParserStackAllocator>::Reserve<char>(
    std::size_t count) {
    if (RAPIDJSON_UNLIKELY(static_cast<std::size_t>(stackEnd_ - stackTop_) < count))
        Expand<char>(count);
}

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

// A whole number as the document writes it: digits alone, no sign, fraction or exponent.
std::optional<std::uint64_t> wholeNumber(std::string_view digits) noexcept {
    if (digits.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// The fields a document has, the top level's first, then an entry's.
enum class Field : std::uint8_t {
    None,
    Format,
    Version,
    Encoding,
    Entries,
    Id,
    Name,
    Text,
    Flags,
    Trailer,
    NameArea
};
constexpr std::string_view FieldNames[] = {"",     "format", "version", "encoding", "entries", "id",
                                           "name", "text",   "flags",   "trailer",  "nameArea"};
constexpr auto FirstEntryField = static_cast<std::size_t>(Field::Id);

// The parser's events build the table as they come, one entry at a time: the document is
// never held as a tree. The document's shape is fixed and shallow, so a value of the wrong
// kind is refused at its first event, however deep it would nest.
class TableReader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TableReader> {
public:
    TableReader(std::string_view document, const std::string& source, std::optional<CodePage> page,
                EntryTable& table)
        : source_(source), document_(document), page_(page), table_(table) {}

    // Where the parser reads: during a string's event, at the string's opening quote.
    void follow(const rapidjson::StringStream* stream) noexcept { stream_ = stream; }

    // --- the parser's events ---
    bool Default() { unexpected(); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
        takeNumber(wholeNumber(std::string_view(text, length)));
        return true;
    }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        takeString(std::string_view(text, length));
        return true;
    }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        const std::string_view key(text, length);
        if (at_ == At::Root)
            rootKey(key);
        else
            entryKey(key);
        return true;
    }
    bool StartObject() {
        if (at_ == At::Start) {
            table_.removeAllEntries();
            at_ = At::Root;
        } else if (at_ == At::Entries) {
            checkRoomForEntry();
            at_ = At::Entry;
            fields_ = {};
            seen_ = 0;
        } else {
            unexpected();
        }
        return true;
    }
    bool EndObject(rapidjson::SizeType) {
        if (at_ == At::Entry) {
            finishEntry();
            at_ = At::Entries;
        } else {
            at_ = At::End;
        }
        return true;
    }
    bool StartArray() {
        if (at_ != At::Root || pending_ != Field::Entries)
            unexpected();
        at_ = At::Entries;
        pending_ = Field::None;
        return true;
    }
    bool EndArray(rapidjson::SizeType) {
        at_ = At::Root;
        return true;
    }

    // --- after the parse ---
    [[noreturn]] void refuse(const rapidjson::ParseResult& result) {
        const std::size_t offset = result.Offset();
        switch (result.Code()) {
        case rapidjson::kParseErrorDocumentRootNotSingular:
            fail(line(offset) + "text follows the JSON document");
        case rapidjson::kParseErrorNumberTooBig:
            // Beyond a double, and so not a whole number of ours either.
            takeNumber(std::nullopt);
            break;
        default:
            break;
        }
        failJson(offset, result.Code());
    }

    void finish() const {
        if (!sawFormat_)
            fail("no \"format\" field: not a talk table exported by tlktool");
        if (!sawEntries_)
            fail("no \"entries\" field");
        unencodable_.throwIfAny(*page_);
    }

private:
    enum class At : std::uint8_t { Start, Root, Entries, Entry, End };

    [[noreturn]] void fail(const std::string& what) const { throw Failure(source_ + ": " + what); }

    [[nodiscard]] std::string line(std::size_t offset) const {
        const std::size_t end = std::min(offset, document_.size());
        return "line " +
               std::to_string(1 + std::count(document_.data(), document_.data() + end, '\n')) +
               ": ";
    }

    [[noreturn]] void failJson(std::size_t offset, rapidjson::ParseErrorCode code) const {
        fail(line(offset) + "not valid JSON (" + rapidjson::GetParseError_En(code) + ")");
    }

    // A string that is not UTF-8, named as the parser names it.
    [[noreturn]] void refuseEncoding(std::string_view text, std::size_t at) const {
        // A lone surrogate escape (\udc00) decodes to the three bytes of a surrogate.
        const bool surrogate = at + 1 < text.size() && text[at] == '\xED' &&
                               static_cast<unsigned char>(text[at + 1]) >= 0xA0;
        failJson(stream_->Tell(), surrogate ? rapidjson::kParseErrorStringUnicodeSurrogateInvalid
                                            : rapidjson::kParseErrorStringInvalidEncoding);
    }

    // A string shown in a message is first known to be UTF-8.
    [[nodiscard]] std::string shown(std::string_view text) const {
        for (std::size_t at = 0; at < text.size();)
            if (!talktable::readUtf8(text, at))
                refuseEncoding(text, at);
        return std::string(text);
    }

    [[nodiscard]] std::string entryText() const { return "entry " + std::to_string(index_); }

    [[nodiscard]] std::string label() const {
        const std::string name(FieldNames[static_cast<std::size_t>(pending_)]);
        return (at_ == At::Entry ? entryText() + ": " : std::string()) + "\"" + name + "\"";
    }

    [[nodiscard]] bool numberPending() const noexcept {
        return pending_ == Field::Version || pending_ == Field::Id || pending_ == Field::Flags ||
               pending_ == Field::Trailer;
    }

    // A value where the document has no room for its kind.
    [[noreturn]] void unexpected() const {
        if (at_ == At::Start)
            fail("the document is not a JSON object");
        if (at_ == At::Entries) {
            checkRoomForEntry();
            fail(entryText() + " is not an object");
        }
        if (pending_ == Field::Entries)
            fail("\"entries\" is not an array");
        if (numberPending())
            fail(label() + " is not a whole number from 0 to 4294967295");
        fail(label() + " is not a string");
    }

    void checkRoomForEntry() const {
        if (index_ >= talktable::MaxEntries)
            fail("more than " + std::to_string(talktable::MaxEntries) + " entries");
    }

    void rootKey(std::string_view key) {
        if (key == "format") {
            pending_ = Field::Format;
        } else if (key == "version") {
            pending_ = Field::Version;
        } else if (key == "encoding") {
            pending_ = Field::Encoding;
        } else if (key == "entries") {
            if (!sawFormat_ || !sawVersion_ || !page_)
                fail("\"format\", \"version\" and \"encoding\" must come before \"entries\"");
            if (sawEntries_)
                fail("\"entries\" appears twice");
            sawEntries_ = true;
            pending_ = Field::Entries;
        } else {
            fail("unknown field \"" + shown(key) + "\"");
        }
    }

    void entryKey(std::string_view key) {
        for (std::size_t field = FirstEntryField; field < std::size(FieldNames); ++field) {
            if (key != FieldNames[field])
                continue;
            const unsigned bit = 1u << (field - FirstEntryField);
            if (seen_ & bit)
                fail(entryText() + ": \"" + std::string(key) + "\" appears twice");
            seen_ |= bit;
            pending_ = static_cast<Field>(field);
            return;
        }
        fail(entryText() + ": unknown field \"" + shown(key) + "\"");
    }

    void takeNumber(std::optional<std::uint64_t> number) {
        if (at_ == At::Start || at_ == At::Entries || !numberPending())
            unexpected();
        if (!number)
            fail(label() + " is not a whole number from 0 to 4294967295");
        if (*number > 0xFFFFFFFFu)
            fail(label() + " is " + std::to_string(*number) + ", beyond 4294967295");
        const auto value = static_cast<std::uint32_t>(*number);
        switch (pending_) {
        case Field::Version:
            if (value != JsonFormatVersion)
                fail("version " + std::to_string(value) +
                     " is not known to this tlktool (it reads version " +
                     std::to_string(JsonFormatVersion) + ")");
            sawVersion_ = true;
            break;
        case Field::Id:
            fields_.id = value;
            break;
        case Field::Flags:
            fields_.flags = value;
            break;
        default:
            fields_.trailer = value;
            break;
        }
        pending_ = Field::None;
    }

    void takeString(std::string_view text) {
        if (at_ == At::Start || at_ == At::Entries)
            unexpected();
        switch (pending_) {
        case Field::Format:
            if (text != JsonFormatName)
                fail("\"format\" is not \"" + std::string(JsonFormatName) + "\"");
            sawFormat_ = true;
            break;
        case Field::Encoding: {
            const std::optional<CodePage> named = talktable::codePageByName(text);
            if (!named)
                fail("unknown encoding \"" + shown(text) + "\"");
            if (!page_)
                page_ = named;
            break;
        }
        case Field::Name:
            fields_.name = encoded(text, nameScratch_);
            break;
        case Field::Text:
            fields_.text = encoded(text, textScratch_);
            break;
        case Field::NameArea:
            fields_.area = nameArea(text);
            break;
        default:
            unexpected();
        }
        pending_ = Field::None;
    }

    // The bytes of a name or text in the code page; a character it cannot hold is gathered
    // for one message at the end.
    std::string_view encoded(std::string_view utf8, talktable::EncodedText& scratch) {
        talktable::encodeUtf8Exactly(*page_, utf8, scratch);
        switch (scratch.status) {
        case talktable::EncodedText::Status::Ok:
            break;
        case talktable::EncodedText::Status::InvalidUtf8:
            refuseEncoding(utf8, scratch.position);
        case talktable::EncodedText::Status::Unencodable:
            unencodable_.add(index_, scratch.character);
            return {};
        }
        return scratch.bytes;
    }

    std::array<std::uint8_t, EntryRecord::MiscNameSize> nameArea(std::string_view hex) const {
        const auto refuse = [this] {
            fail(entryText() + ": \"nameArea\" is not 48 hexadecimal digits");
        };
        if (hex.size() != 2 * EntryRecord::MiscNameSize)
            refuse();
        std::array<std::uint8_t, EntryRecord::MiscNameSize> area{};
        for (std::size_t b = 0; b < area.size(); ++b) {
            const int high = hexDigit(hex[2 * b]);
            const int low = hexDigit(hex[2 * b + 1]);
            if (high < 0 || low < 0)
                refuse();
            area[b] = static_cast<std::uint8_t>(high << 4 | low);
        }
        return area;
    }

    void finishEntry() {
        if (!fields_.id)
            fail(entryText() + " has no \"id\"");
        if (*fields_.id != index_)
            fail(entryText() + " has the id " + std::to_string(*fields_.id) +
                 "; entries come in order from 0");
        table_.appendBlankEntry();
        EntryRecord& record = table_.entryRecord(index_);
        if (fields_.area) {
            std::copy(fields_.area->begin(), fields_.area->end(),
                      record.bytes.begin() + EntryRecord::MiscNameAt);
            if (unencodable_.empty() && record.miscName() != fields_.name)
                fail(entryText() + ": \"name\" does not match \"nameArea\"");
        } else {
            if (fields_.name.find('\0') != std::string_view::npos)
                fail(entryText() + ": the name holds a zero character");
            if (fields_.name.size() > EntryRecord::MaxMiscNameLength)
                fail(entryText() + ": " + nameTooLong(fields_.name.size(), *page_));
            record.setMiscName(fields_.name);
        }
        record.store32(EntryRecord::FlagsAt, fields_.flags.value_or(defaultFlags(record)));
        record.store32(EntryRecord::TrailerAt, fields_.trailer.value_or(0));
        if (fields_.text.size() > 0xFFFFFFFFu)
            fail(entryText() + ": the text is longer than 4294967295 bytes");
        table_.setEntryTextBytes(index_, fields_.text);
        ++index_;
    }

    const std::string& source_;
    std::string_view document_;
    std::optional<CodePage> page_;
    EntryTable& table_;
    const rapidjson::StringStream* stream_ = nullptr;

    At at_ = At::Start;
    Field pending_ = Field::None;
    bool sawFormat_ = false;
    bool sawVersion_ = false;
    bool sawEntries_ = false;

    std::uint32_t index_ = 0;
    EntryFields fields_;
    unsigned seen_ = 0;
    Unencodable unencodable_;
    talktable::EncodedText nameScratch_;
    talktable::EncodedText textScratch_;
};

// Room after a document's last byte: its ending zero and the parser's reading past it.
constexpr std::size_t Padding = 16;

// `whole` is followed by a zero byte and Padding - 1 more that may be read; the parser reads
// it where it lies, and keeps only the string it is at.
void importPadded(std::string_view whole, const std::string& source, std::optional<CodePage> page,
                  EntryTable& table) {
    const std::size_t start = utf8TextStart(whole, source, "JSON");
    const std::string_view document = whole.substr(start);
    // The parser counts a string's length in 32 bits; no string is longer than its document.
    if (document.size() > std::numeric_limits<rapidjson::SizeType>::max())
        throw Failure(source + ": the document is larger than " +
                      std::to_string(std::numeric_limits<rapidjson::SizeType>::max()) +
                      " bytes, more than tlktool reads as JSON");
    TableReader builder(document, source, page, table);
    rapidjson::StringStream stream(document.data());
    builder.follow(&stream);
    rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, ParserStackAllocator> reader;
    // Numbers come as they are written, so that a whole number is told from the rest exactly
    // and none goes through a double.
    const rapidjson::ParseResult result =
        reader.Parse<rapidjson::kParseNumbersAsStringsFlag>(stream, builder);
    if (result.IsError())
        builder.refuse(result);
    builder.finish();
}

} // namespace

void importJson(std::string_view document, const std::string& source, std::optional<CodePage> page,
                EntryTable& table) {
    std::string padded;
    padded.reserve(document.size() + Padding);
    padded = document;
    importPadded(padded, source, page, table);
}

void importJson(std::string&& document, const std::string& source, std::optional<CodePage> page,
                EntryTable& table) {
    if (document.capacity() < document.size() + Padding)
        document.reserve(document.size() + Padding);
    importPadded(document, source, page, table);
}

} // namespace parley::tlktool
