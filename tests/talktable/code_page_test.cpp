/*
 * Holds the Windows code pages to an exact mapping between bytes and characters in both
 * directions, and checks how a page is found by name. The parameterized tests run once for each
 * member of AllCodePages and demand that all 256 bytes survive decoding and encoding. A table that
 * is wrong the same way in both directions would still pass that, so a list of known characters
 * pins single places. The remaining tests cover refusals: characters a page lacks, malformed UTF-8
 * and unknown names.
 */
#include "talktable/code_page.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace parley::talktable {
namespace {

// The zero byte is among them, so the result has to travel with its length and not as a C string.
std::string allBytes() {
    std::string bytes(256, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i);
    return bytes;
}

class EveryCodePage : public ::testing::TestWithParam<CodePage> {};

TEST_P(EveryCodePage, EveryByteDecodesToItsOwnCharacterAndEncodesBack) {
    const CodePage page = GetParam();
    // Two bytes with one character could not both be encoded back, so a failed insert shows a
    // clash even before encode is asked.
    std::set<char32_t> characters;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int value = 0; value < 256; ++value) {
        const auto byte = static_cast<unsigned char>(value);
        const char32_t character = decodeByte(page, byte);
        EXPECT_TRUE(characters.insert(character).second)
            << "byte " << value << " shares U+" << std::hex << static_cast<unsigned>(character);
        EXPECT_EQ(encode(page, character), byte) << "byte " << value;
        if (value < 0x80) {
            EXPECT_EQ(character, static_cast<char32_t>(value));
        }
    }
    // Whole strings, through UTF-8 and back.
    const std::string bytes = allBytes();
    EXPECT_EQ(decode(page, bytes).size(), 256u);
    const EncodedText back = encodeUtf8Exactly(page, decodeToUtf8(page, bytes));
    EXPECT_EQ(back.status, EncodedText::Status::Ok);
    EXPECT_EQ(back.bytes, bytes);
}

TEST_P(EveryCodePage, IsFoundByItsNameInAnyCase) {
    const CodePage page = GetParam();
    const std::string name(codePageName(page));
    EXPECT_EQ(codePageByName(name), page);
    std::string upper = name;
    for (char& c : upper)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    EXPECT_EQ(codePageByName(upper), page);
    // Eight characters are "windows-", so "windows-1250" is also looked up as "cp1250".
    EXPECT_EQ(codePageByName("cp" + name.substr(8)), page);
    EXPECT_FALSE(codePageDescription(page).empty());
}

INSTANTIATE_TEST_SUITE_P(CodePages, EveryCodePage, ::testing::ValuesIn(AllCodePages),
                         [](const ::testing::TestParamInfo<CodePage>& param) {
                             // gtest does not accept a hyphen in a test name, so "windows-1250"
                             // becomes "windows1250".
                             std::string name(codePageName(param.param));
                             return "windows" + name.substr(8);
                         });

TEST(CodePage, KnownCharactersMapAsTheCodePageSays) {
    struct Case {
        CodePage page;
        unsigned char byte;
        char32_t character;
    };
    const Case cases[] = {
        {CodePage::Windows1250, 0xA3, U'\u0141'}, // Ł
        {CodePage::Windows1250, 0x8C, U'\u015A'}, // Ś
        {CodePage::Windows1250, 0xB9, U'\u0105'}, // ą
        {CodePage::Windows1251, 0xC0, U'\u0410'}, // А
        {CodePage::Windows1251, 0xFF, U'\u044F'}, // я
        {CodePage::Windows1251, 0xA8, U'\u0401'}, // Ё
        {CodePage::Windows1252, 0x80, U'\u20AC'}, // €
        {CodePage::Windows1252, 0x9F, U'\u0178'}, // Ÿ
        {CodePage::Windows1252, 0xE9, U'\u00E9'}, // é
        {CodePage::Windows1253, 0xC1, U'\u0391'}, // Α
        {CodePage::Windows1253, 0xF9, U'\u03C9'}, // ω
        {CodePage::Windows1254, 0xD0, U'\u011E'}, // Ğ
        {CodePage::Windows1254, 0xFD, U'\u0131'}, // ı
        {CodePage::Windows1255, 0xE0, U'\u05D0'}, // א
        {CodePage::Windows1255, 0xA4, U'\u20AA'}, // ₪
        {CodePage::Windows1256, 0xC7, U'\u0627'}, // ا
        {CodePage::Windows1256, 0x81, U'\u067E'}, // پ
        {CodePage::Windows1257, 0xC0, U'\u0104'}, // Ą
        {CodePage::Windows1257, 0xFD, U'\u017C'}, // ż
        {CodePage::Windows1258, 0xD0, U'\u0110'}, // Đ
        {CodePage::Windows1258, 0xDE, U'\u0303'}, // combining tilde
        {CodePage::Windows1258, 0xFE, U'\u20AB'}, // ₫
        // Undefined bytes: the C1 control of the same value, a private-use stand-in above.
        {CodePage::Windows1252, 0x81, U'\u0081'},
        {CodePage::Windows1253, 0xD2, U'\uF7D2'},
        {CodePage::Windows1257, 0xA1, U'\uF7A1'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(codePageName(c.page)) + " byte " + std::to_string(c.byte));
        // The undefined bytes must work in both directions too: 0xD2 in windows-1253 becomes
        // 0xF700 + 0xD2 = U+F7D2, and encode has to turn that back into 0xD2.
        EXPECT_EQ(decodeByte(c.page, c.byte), c.character);
        EXPECT_EQ(encode(c.page, c.character), c.byte);
    }
}

TEST(CodePage, ACharacterThePageCannotHoldHasNoByte) {
    EXPECT_EQ(encode(CodePage::Windows1252, U'\u0141'), std::nullopt); // Ł is not Western
    EXPECT_EQ(encodeOrQuestionMark(CodePage::Windows1252, U'\u0141'), '?');
    EXPECT_EQ(encodeOrQuestionMark(CodePage::Windows1250, U'\u0141'), '\xA3');
    EXPECT_EQ(encode(CodePage::Windows1251, U'\u00E9'), std::nullopt);
    // A C1 control that the page gives another character to has no byte either.
    EXPECT_EQ(encode(CodePage::Windows1252, U'\u0080'), std::nullopt);
    // Cut to 16 bits this character would be U+F600, so the lookup has to compare the whole value.
    EXPECT_EQ(encode(CodePage::Windows1250, U'\U0001F600'), std::nullopt);
}

TEST(CodePage, ExactEncodingNamesTheFirstPlaceItCannotTake) {
    struct Case {
        CodePage page;
        std::string utf8;
        EncodedText::Status status;
        // A byte offset into utf8, where the refused sequence starts: in the second case "ab"
        // fills bytes 0 and 1, so Ł is refused at 2.
        std::size_t position;
        std::string bytes;
    };
    // The literal before "c" is split because "\x81c" would be read as one hex escape. ED A0 80
    // would decode to the surrogate U+D800 and F4 90 80 80 to U+110000, one past the last code
    // point, so neither is valid UTF-8. The text with a zero byte is given its length, since a
    // plain literal would end at that byte.
    const Case cases[] = {
        {CodePage::Windows1250, "Gra\xC5\x82", EncodedText::Status::Ok, 0, "Gra\xB3"},
        {CodePage::Windows1252,
         "ab\xC5\x81"
         "c",
         EncodedText::Status::Unencodable, 2, ""},
        {CodePage::Windows1252, "a\xC3", EncodedText::Status::InvalidUtf8, 1, ""},
        {CodePage::Windows1252, "a\xC0\xAF", EncodedText::Status::InvalidUtf8, 1, ""}, // overlong
        {CodePage::Windows1252, "\xED\xA0\x80", EncodedText::Status::InvalidUtf8, 0, ""},
        {CodePage::Windows1252, "\xF4\x90\x80\x80", EncodedText::Status::InvalidUtf8, 0, ""},
        {CodePage::Windows1252, std::string("a\0b", 3), EncodedText::Status::Ok, 0,
         std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        const EncodedText result = encodeUtf8Exactly(c.page, c.utf8);
        EXPECT_EQ(result.status, c.status);
        // The empty bytes in the refused cases are placeholders and are not compared.
        if (c.status == EncodedText::Status::Ok)
            EXPECT_EQ(result.bytes, c.bytes);
        else
            EXPECT_EQ(result.position, c.position);
    }
    // The refused character comes back decoded: C5 81 gives 5 * 64 + 1 = 0x141.
    EXPECT_EQ(encodeUtf8Exactly(CodePage::Windows1252, "\xC5\x81").character, U'\u0141');
}

TEST(CodePage, UnknownNamesAreNotFound) {
    // Near misses: the numbers just outside 1250 to 1258, a digit too few, and a digit too many,
    // which a comparison of the beginning alone would accept.
    for (const char* name :
         {"", "windows-1249", "windows-1259", "utf-8", "cp125", "windows-125", "latin1", "cp12500"})
        EXPECT_EQ(codePageByName(name), std::nullopt) << name;
}

} // namespace
} // namespace parley::talktable
