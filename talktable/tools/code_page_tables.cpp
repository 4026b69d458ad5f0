// Build-time tool: writes the byte -> Unicode tables of the Windows code pages 1250 to 1258,
// taken from ICU's converters, as C++ source for the talk-table core, which itself links no ICU.
//   code_page_tables OUTPUT_FILE
// A byte that a code page leaves undefined maps to the C1 control of the same value (from 0xA0
// up, to U+F700 plus its value), so every table is a bijection on the 256 byte values; the
// tool refuses to write a table that is not.
#include <unicode/uclean.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

namespace {

// An undefined byte from 0xA0 up has no C1 control of its value; it stands for a private-use
// character instead, which no code page assigns and which shows as a visible stand-in.
constexpr UChar32 PrivateUseBase = 0xF700;

constexpr std::array<int, 9> Pages{1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};

// Fails when ICU has no round-trip mapping for the byte (undefined, or a fallback only).
bool decodeByte(UConverter* converter, unsigned char byte, UChar32& out) {
    ucnv_resetToUnicode(converter);
    const char in[1] = {static_cast<char>(byte)};
    const char* source = in;
    UErrorCode status = U_ZERO_ERROR;
    out = ucnv_getNextUChar(converter, &source, in + 1, &status);
    return U_SUCCESS(status);
}

// The byte the character encodes to without fallbacks, or -1.
int encodeCharacter(UConverter* converter, UChar32 character) {
    ucnv_resetFromUnicode(converter);
    UChar in[2];
    int length = 0;
    if (character > 0xFFFF) {
        in[length++] = static_cast<UChar>(0xD7C0 + (character >> 10));
        in[length++] = static_cast<UChar>(0xDC00 | (character & 0x3FF));
    } else {
        in[length++] = static_cast<UChar>(character);
    }
    char out[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t written = ucnv_fromUChars(converter, out, sizeof out, in, length, &status);
    if (U_FAILURE(status) || written != 1)
        return -1;
    return static_cast<unsigned char>(out[0]);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: code_page_tables OUTPUT_FILE\n");
        return 2;
    }
    std::string text = "// Generated at build time from ICU " U_ICU_VERSION
                       " by talktable/tools/code_page_tables.cpp; do not edit.\n"
                       "// One row per code page, in the order of enum CodePage: the character "
                       "of each byte value.\n";
    text +=
        "inline constexpr char32_t CodePageTables[" + std::to_string(Pages.size()) + "][256] = {\n";
    for (const int page : Pages) {
        const std::string name = "windows-" + std::to_string(page);
        UErrorCode status = U_ZERO_ERROR;
        UConverter* converter = ucnv_open(name.c_str(), &status);
        if (U_FAILURE(status)) {
            std::fprintf(stderr, "code_page_tables: ICU has no %s: %s\n", name.c_str(),
                         u_errorName(status));
            return 1;
        }
        ucnv_setFallback(converter, false);
        status = U_ZERO_ERROR;
        ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                              &status);
        std::array<UChar32, 256> table{};
        std::set<UChar32> seen;
        for (int byte = 0; byte < 256; ++byte) {
            UChar32 character = 0;
            // Only a mapping that also encodes back to the same byte counts as defined.
            if (!decodeByte(converter, static_cast<unsigned char>(byte), character) ||
                encodeCharacter(converter, character) != byte) {
                if (byte < 0x80) {
                    std::fprintf(stderr, "code_page_tables: %s leaves byte 0x%02X undefined\n",
                                 name.c_str(), byte);
                    return 1;
                }
                character = byte < 0xA0 ? byte : PrivateUseBase + byte;
            }
            if (!seen.insert(character).second) {
                std::fprintf(stderr, "code_page_tables: %s maps two bytes to U+%04X\n",
                             name.c_str(), static_cast<unsigned>(character));
                return 1;
            }
            table[static_cast<std::size_t>(byte)] = character;
        }
        ucnv_close(converter);
        text += "    // " + name + "\n    {";
        for (int byte = 0; byte < 256; ++byte) {
            char cell[32];
            std::snprintf(cell, sizeof cell, "%s0x%04X,", byte % 8 == 0 ? "\n        " : " ",
                          static_cast<unsigned>(table[static_cast<std::size_t>(byte)]));
            text += cell;
        }
        text += "\n    },\n";
    }
    text += "};\n";
    u_cleanup();

    // Written only when changed, so that an unchanged table rebuilds nothing.
    {
        std::ifstream old(argv[1], std::ios::binary);
        const std::string current((std::istreambuf_iterator<char>(old)),
                                  std::istreambuf_iterator<char>());
        if (old && current == text)
            return 0;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "code_page_tables: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
