/*
 * Converts text between the Windows code pages 1250 to 1258 and Unicode, as UTF-32 or UTF-8.
 * Decoding reads a generated table of 256 characters per page; encoding searches a copy of each
 * upper half, sorted by character at compile time. The lower half is ASCII on each page, which
 * lets bytes below 0x80 pass straight through in both directions. A CodePage's numeric value is
 * the index into all the tables, so their order must agree with the enumeration.
 */
#include "talktable/code_page.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace parley::talktable {
namespace {

// Generated at build time from ICU by tools/code_page_tables.cpp.
#include "code_page_tables.inc"

constexpr std::size_t PageCount = std::size(CodePageTables);
// Checks only the number of pages; their order has to be kept in step by hand.
static_assert(PageCount == AllCodePages.size());

struct PageInfo {
    std::string_view name;
    std::string_view description;
};

// Each name must end in the page's four digits, since codePageByName cuts them from there.
constexpr std::array<PageInfo, PageCount> Pages{{
    {"windows-1250", "Central European"},
    {"windows-1251", "Cyrillic"},
    {"windows-1252", "Western European"},
    {"windows-1253", "Greek"},
    {"windows-1254", "Turkish"},
    {"windows-1255", "Hebrew"},
    {"windows-1256", "Arabic"},
    {"windows-1257", "Baltic"},
    {"windows-1258", "Vietnamese"},
}};

// The upper half of each page sorted by character, for encoding by binary search; the lower
// half is ASCII on every page.
struct ReverseEntry {
    char32_t character;
    unsigned char byte;
};
using ReverseTable = std::array<std::array<ReverseEntry, 128>, PageCount>;

constexpr ReverseTable makeReverse() {
    ReverseTable reverse{};
    for (std::size_t page = 0; page < PageCount; ++page) {
        // Table position 128 + byte is also the byte value to store, so sorting the entries loses
        // nothing.
        for (std::size_t byte = 0; byte < 128; ++byte)
            reverse[page][byte] = {CodePageTables[page][128 + byte],
                                   static_cast<unsigned char>(128 + byte)};
        std::sort(
            reverse[page].begin(), reverse[page].end(),
            [](const ReverseEntry& a, const ReverseEntry& b) { return a.character < b.character; });
    }
    return reverse;
}

constexpr ReverseTable Reverse = makeReverse();

constexpr bool lowerHalfIsAscii() {
    for (std::size_t page = 0; page < PageCount; ++page)
        for (std::size_t byte = 0; byte < 128; ++byte)
            if (CodePageTables[page][byte] != byte)
                return false;
    return true;
}
static_assert(lowerHalfIsAscii(), "encode() relies on ASCII in the lower half");

constexpr std::size_t indexOf(CodePage page) noexcept {
    return static_cast<std::size_t>(page);
}

// Does not consult the locale, so names compare the same under any user setting.
char lowerAscii(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

} // namespace

std::string_view codePageName(CodePage page) noexcept {
    return Pages[indexOf(page)].name;
}

std::string_view codePageDescription(CodePage page) noexcept {
    return Pages[indexOf(page)].description;
}

// Accepts the full name or "cp" and the four digits, in any case: "CP1251" matches the end of
// "windows-1251". The bare number "1251" gives nullopt.
std::optional<CodePage> codePageByName(std::string_view name) noexcept {
    for (const CodePage page : AllCodePages) {
        const std::string_view full = codePageName(page);
        const std::string_view number = full.substr(full.size() - 4);
        if (equalIgnoringCase(name, full) ||
            (name.size() == 6 && equalIgnoringCase(name.substr(0, 2), "cp") &&
             name.substr(2) == number))
            return page;
    }
    return std::nullopt;
}

char32_t decodeByte(CodePage page, unsigned char byte) noexcept {
    return CodePageTables[indexOf(page)][byte];
}

// Each byte gives exactly one character, so positions in the result match positions in the input.
std::u32string decode(CodePage page, std::string_view bytes) {
    std::u32string text(bytes.size(), U'\0');
    const char32_t* table = CodePageTables[indexOf(page)];
    // The cast matters where char is signed: byte 0xE9 would otherwise index the table at -23.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        text[i] = table[static_cast<unsigned char>(bytes[i])];
    return text;
}

std::string decodeToUtf8(CodePage page, std::string_view bytes) {
    std::string text;
    // An estimate only; the string grows if more characters need several bytes.
    text.reserve(bytes.size() + bytes.size() / 4);
    const char32_t* table = CodePageTables[indexOf(page)];
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x80)
            text.push_back(byte);
        else
            appendUtf8(text, table[value]);
    }
    return text;
}

// Returns nullopt for a character the page lacks, and never a substitute.
std::optional<unsigned char> encode(CodePage page, char32_t character) noexcept {
    if (character < 0x80)
        return static_cast<unsigned char>(character);
    const auto& reverse = Reverse[indexOf(page)];
    const auto found = std::lower_bound(
        reverse.begin(), reverse.end(), character,
        [](const ReverseEntry& entry, char32_t wanted) { return entry.character < wanted; });
    // lower_bound stops at the first entry not below the character, which may be a greater one or
    // the end, so equality must still be checked.
    if (found == reverse.end() || found->character != character)
        return std::nullopt;
    return found->byte;
}

// The result "?" may be a real question mark or a failure; use encode() where the difference
// matters.
char encodeOrQuestionMark(CodePage page, char32_t character) noexcept {
    return static_cast<char>(encode(page, character).value_or('?'));
}

EncodedText encodeUtf8Exactly(CodePage page, std::string_view utf8) {
    EncodedText result;
    encodeUtf8Exactly(page, utf8, result);
    return result;
}

// All or nothing: on failure the bytes are empty and position is the byte offset of the character
// at fault. "aЖ" in windows-1252 gives Unencodable, position 1 and character U+0416. The result
// object can be reused, as each field is reset first; utf8 must therefore not point into
// result.bytes.
void encodeUtf8Exactly(CodePage page, std::string_view utf8, EncodedText& result) {
    result.status = EncodedText::Status::Ok;
    result.position = 0;
    result.character = 0;
    result.bytes.clear();
    // Enough for any input, because a character takes at least one byte in UTF-8 and exactly one
    // in the page.
    result.bytes.reserve(utf8.size());
    std::size_t at = 0;
    while (at < utf8.size()) {
        // Runs of ASCII, most of a typical text, go across whole.
        std::size_t run = at;
        while (run < utf8.size() && static_cast<unsigned char>(utf8[run]) < 0x80)
            ++run;
        result.bytes.append(utf8.data() + at, run - at);
        at = run;
        if (at == utf8.size())
            break;
        // Kept because readUtf8 moves "at" past the character, while an encoding error must report
        // where it began.
        const std::size_t start = at;
        const std::optional<char32_t> character = readUtf8(utf8, at);
        if (!character) {
            result.status = EncodedText::Status::InvalidUtf8;
            result.position = start;
            result.bytes.clear();
            return;
        }
        const std::optional<unsigned char> byte = encode(page, *character);
        if (!byte) {
            result.status = EncodedText::Status::Unencodable;
            result.position = start;
            result.character = *character;
            result.bytes.clear();
            return;
        }
        result.bytes.push_back(static_cast<char>(*byte));
    }
}

// The lead byte tells the length and each later byte carries six bits: U+20AC becomes E2 82 AC.
// The caller must pass a valid Unicode character, as the value is not checked here.
void appendUtf8(std::string& out, char32_t c) {
    auto put = [&out](std::uint32_t value) { out.push_back(static_cast<char>(value)); };
    const std::uint32_t v = c;
    if (v < 0x80) {
        put(v);
    } else if (v < 0x800) {
        put(0xC0 | (v >> 6));
        put(0x80 | (v & 0x3F));
    } else if (v < 0x10000) {
        put(0xE0 | (v >> 12));
        put(0x80 | ((v >> 6) & 0x3F));
        put(0x80 | (v & 0x3F));
    } else {
        put(0xF0 | (v >> 18));
        put(0x80 | ((v >> 12) & 0x3F));
        put(0x80 | ((v >> 6) & 0x3F));
        put(0x80 | (v & 0x3F));
    }
}

// Moves "at" past the character on success only; on failure it still points at the offending lead
// byte.
std::optional<char32_t> readUtf8(std::string_view text, std::size_t& at) noexcept {
    if (at >= text.size())
        return std::nullopt;
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    std::uint32_t value = 0;
    // The smallest value that needs this many bytes. It rejects overlong forms such as C0 80,
    // which would otherwise decode to 0.
    std::uint32_t minimum = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1Fu;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0Fu;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07u;
        minimum = 0x10000;
    } else {
        // A continuation byte, or one from 0xF8 up, cannot begin a character.
        return std::nullopt;
    }
    // Ensures that the loop below stays inside the text when a sequence is cut short at its end.
    if (text.size() - at < length)
        return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        // C3 A9 starts with the value 3 and becomes 3 * 64 + 0x29 = 0xE9.
        value = value << 6 | (next & 0x3Fu);
    }
    // Also turns away surrogates, such as ED A0 80 for 0xD800, and values past the end of Unicode,
    // such as F4 90 80 80 for 0x110000.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    at += length;
    return static_cast<char32_t>(value);
}

} // namespace parley::talktable
