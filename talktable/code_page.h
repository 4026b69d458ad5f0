#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace parley::talktable {

// The Windows code pages a talk table's 8-bit texts may be written in. Each one maps every
// one of the 256 byte values to its own character, so bytes -> text -> bytes gives the same
// bytes back: a byte the code page leaves undefined stands for the C1 control of the same
// value (0x80..0x9F) or, from 0xA0 up, for the private-use character U+F700 + its value.
enum class CodePage {
    Windows1250, // Central European
    Windows1251, // Cyrillic
    Windows1252, // Western European
    Windows1253, // Greek
    Windows1254, // Turkish
    Windows1255, // Hebrew
    Windows1256, // Arabic
    Windows1257, // Baltic
    Windows1258, // Vietnamese
};

inline constexpr std::array<CodePage, 9> AllCodePages{
    CodePage::Windows1250, CodePage::Windows1251, CodePage::Windows1252,
    CodePage::Windows1253, CodePage::Windows1254, CodePage::Windows1255,
    CodePage::Windows1256, CodePage::Windows1257, CodePage::Windows1258,
};

// "windows-1250" .. "windows-1258".
[[nodiscard]] std::string_view codePageName(CodePage page) noexcept;
// A short description for a person, e.g. "Central European".
[[nodiscard]] std::string_view codePageDescription(CodePage page) noexcept;
// Accepts the names codePageName gives and "cp1250" .. "cp1258", in any letter case.
[[nodiscard]] std::optional<CodePage> codePageByName(std::string_view name) noexcept;

// The character that one byte stands for.
[[nodiscard]] char32_t decodeByte(CodePage page, unsigned char byte) noexcept;
[[nodiscard]] std::u32string decode(CodePage page, std::string_view bytes);
[[nodiscard]] std::string decodeToUtf8(CodePage page, std::string_view bytes);

// The byte that holds the character, or nothing when the code page has none.
[[nodiscard]] std::optional<unsigned char> encode(CodePage page, char32_t character) noexcept;
// For typed text: a character the code page cannot hold becomes '?'.
[[nodiscard]] char encodeOrQuestionMark(CodePage page, char32_t character) noexcept;

// Exact encoding of UTF-8 text: fails, rather than putting in '?', on text that is not valid
// UTF-8 or that holds a character the code page has no byte for.
struct EncodedText {
    enum class Status { Ok, InvalidUtf8, Unencodable };
    Status status = Status::Ok;
    std::string bytes;        // the encoded text when Ok
    std::size_t position = 0; // otherwise the UTF-8 byte offset of the first offending place
    char32_t character = 0;   // with Unencodable: the first character that has no byte
};
[[nodiscard]] EncodedText encodeUtf8Exactly(CodePage page, std::string_view utf8);
// The same into `result`, whose buffer is reused: for many texts one after another.
void encodeUtf8Exactly(CodePage page, std::string_view utf8, EncodedText& result);

// UTF-8 helpers that the conversions above are built on.
void appendUtf8(std::string& out, char32_t character);
// Reads one character at `at` and moves past it; nothing (and `at` unchanged) on a malformed
// sequence, an overlong form, a surrogate or a value beyond U+10FFFF.
[[nodiscard]] std::optional<char32_t> readUtf8(std::string_view text, std::size_t& at) noexcept;

} // namespace parley::talktable
