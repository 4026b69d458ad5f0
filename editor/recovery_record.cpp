#include "editor/recovery_record.h"

#include "talktable/code_page.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <system_error>
#include <utility>
#include <vector>

namespace parley::editor {
namespace {

constexpr std::string_view FormatName = "parleybook-recovery-1";

void appendHex(std::string& out, std::uint64_t value) {
    static constexpr char Digits[] = "0123456789abcdef";
    for (int shift = 60; shift >= 0; shift -= 4)
        out += Digits[(value >> shift) & 0xF];
}

void appendString(std::string& out, std::string_view text) {
    static constexpr char Digits[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += Digits[byte >> 4];
            out += Digits[byte & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

void appendBytesHex(std::string& out, std::string_view bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    out += '"';
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += Digits[byte >> 4];
        out += Digits[byte & 0xF];
    }
    out += '"';
}

int hexDigit(char c) noexcept {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool parseHex64(std::string_view text, std::uint64_t& value) noexcept {
    if (text.size() != 16)
        return false;
    value = 0;
    for (const char c : text) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return false;
        value = value << 4 | static_cast<unsigned>(digit);
    }
    return true;
}

bool parseBytesHex(std::string_view text, std::string& bytes) {
    if (text.size() % 2 != 0)
        return false;
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hexDigit(text[i]);
        const int low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes += static_cast<char>(high << 4 | low);
    }
    return true;
}

// A plain printable token: the process's start token.
bool plainToken(std::string_view text) noexcept {
    if (text.empty() || text.size() > 64)
        return false;
    for (const char c : text)
        if (hexDigit(c) < 0)
            return false;
    return true;
}

bool validUtf8(std::string_view text) noexcept {
    for (std::size_t at = 0; at < text.size();)
        if (!talktable::readUtf8(text, at))
            return false;
    return true;
}

using Json = rapidjson::Value;

// The first member of that name: a repeated name is not a fault, and the first one counts.
const Json* member(const Json& object, const char* name) {
    const Json::ConstMemberIterator found = object.FindMember(name);
    return found == object.MemberEnd() ? nullptr : &found->value;
}

// Reads the fields of `root`, each of them once; false with `why` at the first fault.
class FieldReader {
public:
    FieldReader(const Json& root, std::string& why) : root_(root), why_(why) {}

    bool string(const char* name, std::string_view& value) {
        const Json* field = member(root_, name);
        if (field == nullptr || !field->IsString())
            return mistyped(name);
        value = std::string_view(field->GetString(), field->GetStringLength());
        return true;
    }
    bool unsignedNumber(const char* name, std::uint64_t& value) {
        const Json* field = member(root_, name);
        if (field == nullptr || !field->IsUint64())
            return mistyped(name);
        value = field->GetUint64();
        return true;
    }
    bool signedNumber(const char* name, std::int64_t& value) {
        const Json* field = member(root_, name);
        if (field == nullptr || !field->IsInt64())
            return mistyped(name);
        value = field->GetInt64();
        return true;
    }
    bool has(const char* name) { return member(root_, name) != nullptr; }
    bool isNull(const char* name) {
        const Json* field = member(root_, name);
        return field != nullptr && field->IsNull();
    }
    bool objectField(const char* name, const Json*& value) {
        value = member(root_, name);
        return (value != nullptr && value->IsObject()) || mistyped(name);
    }
    bool fail(std::string why) {
        why_ = std::move(why);
        return false;
    }

private:
    bool mistyped(const char* name) {
        return fail(std::string("the field \"") + name + "\" is missing or of the wrong kind");
    }

    const Json& root_;
    std::string& why_;
};

bool readIdentity(const Json& fields, FileFingerprint& identity, std::string& why) {
    FieldReader reader(fields, why);
    std::uint64_t device = 0;
    std::string_view hash;
    if (!reader.unsignedNumber("size", identity.size) ||
        !reader.signedNumber("mtime_ns", identity.modifiedNs) ||
        !reader.unsignedNumber("device", device) ||
        !reader.unsignedNumber("inode", identity.inode) || !reader.string("hash", hash))
        return false;
    identity.device = device;
    if (!parseHex64(hash, identity.hash))
        return reader.fail("the file's hash is not 16 hexadecimal digits");
    return true;
}

bool readRecord(const Json& root, RecoveryRecord& record, std::string& why) {
    if (!root.IsObject()) {
        why = "it is not a JSON object";
        return false;
    }
    FieldReader reader(root, why);
    std::string_view format;
    if (!reader.string("format", format))
        return false;
    if (format != FormatName)
        return reader.fail("it is not a record of this program's recovery copies");

    if (reader.has("file_hex")) {
        std::string_view hex;
        std::string path;
        if (!reader.string("file_hex", hex) || !parseBytesHex(hex, path))
            return reader.fail("the file's name is not hexadecimal bytes");
        record.file = std::move(path);
    } else if (!reader.isNull("file")) {
        std::string_view path;
        if (!reader.string("file", path))
            return false;
        record.file = std::string(path);
    }
    if (record.file && (record.file->empty() || record.file->front() != '/' ||
                        record.file->find('\0') != std::string::npos))
        return reader.fail("the table's file is not an absolute path");

    if (!reader.isNull("identity")) {
        const Json* identity = nullptr;
        if (!reader.objectField("identity", identity))
            return false;
        record.identity.emplace();
        if (!readIdentity(*identity, *record.identity, why))
            return false;
    }

    std::uint64_t codePage = 0;
    std::string_view copy;
    std::string_view copyHash;
    std::string_view start;
    const Json* writer = nullptr;
    if (!reader.unsignedNumber("code_page", codePage) ||
        !reader.signedNumber("time", record.time) ||
        !reader.unsignedNumber("steps", record.steps) || !reader.string("copy", copy) ||
        !reader.unsignedNumber("copy_size", record.copySize) ||
        !reader.string("copy_hash", copyHash) || !reader.objectField("writer", writer))
        return false;
    if (codePage < 1250 || codePage > 1258)
        return reader.fail("the code page " + std::to_string(codePage) +
                           " is not one of 1250 to 1258");
    record.codePage = static_cast<unsigned>(codePage);
    if (!plainCopyName(copy))
        return reader.fail("the copy's name is not a plain file name");
    record.copy = std::string(copy);
    if (!parseHex64(copyHash, record.copyHash))
        return reader.fail("the copy's hash is not 16 hexadecimal digits");

    FieldReader writerReader(*writer, why);
    if (!writerReader.signedNumber("pid", record.writerPid) || !writerReader.string("start", start))
        return false;
    if (record.writerPid <= 0 || !plainToken(start))
        return reader.fail("the writing process is not named properly");
    record.writerStart = std::string(start);
    return true;
}

// Whether a number too far from zero for a double is too big rather than too small: whether it
// is at least 1. The number is valid JSON.
bool atLeastOne(std::string_view number) noexcept {
    std::int64_t digits = 0;        // digits before the exponent
    std::int64_t point = -1;        // digits before the decimal point
    std::int64_t firstNonzero = -1; // digits before the first nonzero one
    std::size_t at = number.front() == '-' ? 1 : 0;
    for (; at < number.size() && number[at] != 'e' && number[at] != 'E'; ++at) {
        if (number[at] == '.') {
            point = digits;
        } else {
            if (number[at] != '0' && firstNonzero < 0)
                firstNonzero = digits;
            ++digits;
        }
    }
    if (firstNonzero < 0)
        return false;
    if (point < 0)
        point = digits;
    std::int64_t exponent = 0;
    bool negative = false;
    if (++at < number.size() && (number[at] == '-' || number[at] == '+'))
        negative = number[at++] == '-';
    // Past a million the answer no longer changes; the cap keeps the sum in range.
    for (; at < number.size(); ++at)
        exponent = std::min<std::int64_t>(exponent * 10 + (number[at] - '0'), 1'000'000);
    return point - firstNonzero + (negative ? -exponent : exponent) > 0;
}

// Nesting beyond this is refused, as the record's reader always has.
constexpr int MaxDepth = 1024;

// Builds the values from the parser's events and holds them to what a record's JSON has always
// been allowed to be: integers exactly from INT64_MIN to UINT64_MAX, no number that rounds to
// infinity, strings of valid UTF-8 (a lone "\udc00" escape included), and nesting of at most
// MaxDepth; RapidJSON takes the first three more loosely. The values are built here, on a stack
// of our own, rather than by rapidjson::Document: the stack of RapidJSON 1.1.0 adds to a null
// pointer on its first use, which the sanitizers stop at. Strings stay in the parsed buffer.
class RecordBuilder {
public:
    explicit RecordBuilder(Json::AllocatorType& allocator) : allocator_(allocator) {}

    [[nodiscard]] const char* fault() const noexcept { return fault_; }
    // The one value parsed; only after a parse without a fault.
    [[nodiscard]] Json& root() { return open_.front(); }

    bool Null() { return add(Json()); }
    bool Bool(bool value) { return add(Json(value)); }
    bool Int(int value) { return add(Json(value)); }
    bool Uint(unsigned value) { return add(Json(value)); }
    bool Int64(std::int64_t value) { return add(Json(value)); }
    bool Uint64(std::uint64_t value) { return add(Json(value)); }
    bool Double(double value) { return add(Json(value)); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
        const std::string_view number(text, length);
        const char* const end = text + length;
        if (number.find_first_of(".eE") == std::string_view::npos) {
            if (number.front() == '-') {
                std::int64_t value = 0;
                if (std::from_chars(text, end, value).ec == std::errc())
                    return Int64(value);
            } else {
                std::uint64_t value = 0;
                if (std::from_chars(text, end, value).ec == std::errc())
                    return Uint64(value);
            }
            return refuse("Number out of range.");
        }
        double value = 0;
        const std::errc error = std::from_chars(text, end, value).ec;
        if (error == std::errc())
            return Double(value);
        if (error == std::errc::result_out_of_range && !atLeastOne(number))
            return Double(0); // too small: it reads as zero
        return refuse("Number out of range.");
    }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        if (!validUtf8(std::string_view(text, length)))
            return refuse(rapidjson::GetParseError_En(rapidjson::kParseErrorStringInvalidEncoding));
        return add(Json(rapidjson::StringRef(text, length)));
    }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) {
        return String(text, length, copy);
    }
    bool StartObject() { return deeper() && add(Json(rapidjson::kObjectType)); }
    bool EndObject(rapidjson::SizeType members) {
        const std::size_t first = open_.size() - 2 * std::size_t{members};
        Json& object = open_[first - 1];
        for (std::size_t at = first; at < open_.size(); at += 2)
            object.AddMember(open_[at], open_[at + 1], allocator_);
        return closed(first);
    }
    bool StartArray() { return deeper() && add(Json(rapidjson::kArrayType)); }
    bool EndArray(rapidjson::SizeType elements) {
        const std::size_t first = open_.size() - elements;
        Json& array = open_[first - 1];
        for (std::size_t at = first; at < open_.size(); ++at)
            array.PushBack(open_[at], allocator_);
        return closed(first);
    }

private:
    bool add(Json value) {
        open_.push_back(std::move(value));
        return true;
    }
    bool deeper() { return ++depth_ <= MaxDepth || refuse("Nested deeper than 1024 levels."); }
    bool closed(std::size_t first) {
        open_.resize(first);
        --depth_;
        return true;
    }
    bool refuse(const char* why) {
        fault_ = why;
        return false;
    }

    Json::AllocatorType& allocator_;
    // The values of every open object and array (an object's as name, value, name, value),
    // each after its container.
    std::vector<Json> open_;
    const char* fault_ = nullptr;
    int depth_ = 0;
};

// JSON's own blanks; anything else after the value is a second value.
bool onlyBlanks(std::string_view text) noexcept {
    return text.find_first_not_of(" \t\n\r") == std::string_view::npos;
}

// The parsed record: its values point into its buffer and live in its allocator.
struct ParsedJson {
    std::string buffer;
    Json::AllocatorType allocator;
    Json root;
};

// Parses `text` into `parsed`; false with the reason in `why`. Parsed in place, in a copy: a
// stack of RapidJSON's is then never used. The copy ends in zero bytes, which the parser takes
// for the end of the text; as it may read up to three bytes past a broken UTF-8 sequence, there
// are four. It stops after the value, and what follows is checked here, so that a zero byte in
// the text is not taken for its end.
bool parseJson(std::string_view text, ParsedJson& parsed, std::string& why) {
    constexpr unsigned Flags = rapidjson::kParseInsituFlag | rapidjson::kParseValidateEncodingFlag |
                               rapidjson::kParseNumbersAsStringsFlag |
                               rapidjson::kParseStopWhenDoneFlag;
    parsed.buffer.reserve(text.size() + 4);
    parsed.buffer.assign(text);
    parsed.buffer.append(4, '\0');
    rapidjson::InsituStringStream stream(parsed.buffer.data());
    RecordBuilder builder(parsed.allocator);
    rapidjson::Reader reader;
    const rapidjson::ParseResult result = reader.Parse<Flags>(stream, builder);
    const char* reason = nullptr;
    if (builder.fault() != nullptr)
        reason = builder.fault();
    else if (result.IsError())
        reason = rapidjson::GetParseError_En(result.Code());
    else if (!onlyBlanks(text.substr(std::min(stream.Tell(), text.size()))))
        reason = rapidjson::GetParseError_En(rapidjson::kParseErrorDocumentRootNotSingular);
    if (reason != nullptr) {
        why = std::string("it is not valid JSON (") + reason + ")";
        return false;
    }
    parsed.root = std::move(builder.root());
    return true;
}

} // namespace

bool plainCopyName(std::string_view name) noexcept {
    constexpr std::string_view Suffix = ".tlk";
    if (name.size() <= Suffix.size() || name.size() > 200 || name.front() == '.' ||
        name.substr(name.size() - Suffix.size()) != Suffix)
        return false;
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (!plain)
            return false;
    }
    return true;
}

std::string recordJson(const RecoveryRecord& record) {
    std::string out = "{\n  \"format\": ";
    appendString(out, FormatName);
    if (!record.file) {
        out += ",\n  \"file\": null";
    } else if (validUtf8(*record.file)) {
        out += ",\n  \"file\": ";
        appendString(out, *record.file);
    } else {
        out += ",\n  \"file_hex\": ";
        appendBytesHex(out, *record.file);
    }
    if (!record.identity) {
        out += ",\n  \"identity\": null";
    } else {
        const FileFingerprint& identity = *record.identity;
        out += ",\n  \"identity\": {\"size\": " + std::to_string(identity.size) +
               ", \"mtime_ns\": " + std::to_string(identity.modifiedNs) +
               ", \"device\": " + std::to_string(identity.device) +
               ", \"inode\": " + std::to_string(identity.inode) + ", \"hash\": \"";
        appendHex(out, identity.hash);
        out += "\"}";
    }
    out += ",\n  \"code_page\": " + std::to_string(record.codePage);
    out += ",\n  \"time\": " + std::to_string(record.time);
    out += ",\n  \"steps\": " + std::to_string(record.steps);
    out += ",\n  \"copy\": ";
    appendString(out, record.copy);
    out += ",\n  \"copy_size\": " + std::to_string(record.copySize);
    out += ",\n  \"copy_hash\": \"";
    appendHex(out, record.copyHash);
    out += "\",\n  \"writer\": {\"pid\": " + std::to_string(record.writerPid) + ", \"start\": ";
    appendString(out, record.writerStart);
    out += "}\n}\n";
    return out;
}

std::optional<RecoveryRecord> parseRecordJson(std::string_view text, std::string& why) {
    if (text.size() > MaxRecordSize) {
        why = "it is longer than a record can be";
        return std::nullopt;
    }
    ParsedJson parsed;
    if (!parseJson(text, parsed, why))
        return std::nullopt;
    RecoveryRecord record;
    if (!readRecord(parsed.root, record, why))
        return std::nullopt;
    return record;
}

} // namespace parley::editor
