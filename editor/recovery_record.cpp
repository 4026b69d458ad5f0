#include "editor/recovery_record.h"

#include <simdjson.h>

#include <array>
#include <cstring>
#include <limits>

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

using simdjson::dom::element;
using simdjson::dom::object;

// Reads the fields of `root`, each of them once; false with `why` at the first fault.
class FieldReader {
public:
    FieldReader(object root, std::string& why) : root_(root), why_(why) {}

    bool string(const char* name, std::string_view& value) {
        return take(name).get_string().get(value) == simdjson::SUCCESS || mistyped(name);
    }
    bool unsignedNumber(const char* name, std::uint64_t& value) {
        return take(name).get_uint64().get(value) == simdjson::SUCCESS || mistyped(name);
    }
    bool signedNumber(const char* name, std::int64_t& value) {
        return take(name).get_int64().get(value) == simdjson::SUCCESS || mistyped(name);
    }
    bool has(const char* name) { return root_[name].error() == simdjson::SUCCESS; }
    bool isNull(const char* name) { return take(name).is_null(); }
    bool objectField(const char* name, object& value) {
        return take(name).get_object().get(value) == simdjson::SUCCESS || mistyped(name);
    }
    bool fail(std::string why) {
        why_ = std::move(why);
        return false;
    }

private:
    simdjson::simdjson_result<element> take(const char* name) { return root_[name]; }
    bool mistyped(const char* name) {
        return fail(std::string("the field \"") + name + "\" is missing or of the wrong kind");
    }

    object root_;
    std::string& why_;
};

bool readIdentity(object fields, FileFingerprint& identity, std::string& why) {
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

bool readRecord(element root, RecoveryRecord& record, std::string& why) {
    object fields;
    if (root.get_object().get(fields) != simdjson::SUCCESS) {
        why = "it is not a JSON object";
        return false;
    }
    FieldReader reader(fields, why);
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
        object identity;
        if (!reader.objectField("identity", identity))
            return false;
        record.identity.emplace();
        if (!readIdentity(identity, *record.identity, why))
            return false;
    }

    std::uint64_t codePage = 0;
    std::string_view copy;
    std::string_view copyHash;
    std::string_view start;
    object writer;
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

    FieldReader writerReader(writer, why);
    if (!writerReader.signedNumber("pid", record.writerPid) || !writerReader.string("start", start))
        return false;
    if (record.writerPid <= 0 || !plainToken(start))
        return reader.fail("the writing process is not named properly");
    record.writerStart = std::string(start);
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
    } else if (simdjson::validate_utf8(record.file->data(), record.file->size())) {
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
    simdjson::dom::parser parser;
    element root;
    if (const simdjson::error_code error = parser.parse(text.data(), text.size()).get(root);
        error != simdjson::SUCCESS) {
        why = std::string("it is not valid JSON (") + simdjson::error_message(error) + ")";
        return std::nullopt;
    }
    RecoveryRecord record;
    if (!readRecord(root, record, why))
        return std::nullopt;
    return record;
}

} // namespace parley::editor
