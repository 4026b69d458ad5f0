/*
 * Converts talk table text between bytes and Qt strings, using one code page held in a variable
 * for the whole program. Both directions read that variable at the time of the call, so text
 * decoded before a change of page may encode to other bytes after it.
 */
#include "shell/qt/table_text.h"

#include "talktable/code_page.h"

#include <string>

namespace parley::shell::qt {
namespace {

using talktable::CodePage;

// One program, one table, one code page for the run: the user chooses it.
CodePage tablePage = CodePage::Windows1252;

} // namespace

QString decodeTableText(std::string_view bytes) {
    const CodePage page = tablePage;
    // Left uninitialised because the loop fills it exactly: one byte gives one QChar.
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    // Every character of the Windows code pages lies in the Basic Multilingual Plane.
    for (const char byte : bytes)
        *out++ = QChar(
            static_cast<char16_t>(talktable::decodeByte(page, static_cast<unsigned char>(byte))));
    return text;
}

char encodeTableCharacter(char32_t character) noexcept {
    return talktable::encodeOrQuestionMark(tablePage, character);
}

std::string encodeTableText(QStringView text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A whole pair becomes one '?'; a lone surrogate takes the ordinary path below.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            bytes.push_back('?');
            ++i;
            continue;
        }
        bytes.push_back(encodeTableCharacter(static_cast<char32_t>(c.unicode())));
    }
    return bytes;
}

bool setTableCodePage(unsigned windowsCodePage) noexcept {
    // The number is looked up by name, 1252 as "cp1252"; an unknown name leaves the current page
    // in place.
    const std::optional<CodePage> page =
        talktable::codePageByName("cp" + std::to_string(windowsCodePage));
    if (!page)
        return false;
    tablePage = *page;
    return true;
}

unsigned tableCodePage() noexcept {
    const std::string_view name = talktable::codePageName(tablePage); // "windows-125x"
    unsigned number = 0;
    // Reads the last four digits of the name: 1, 12, 125, 1252 for "windows-1252".
    for (const char digit : name.substr(name.size() - 4))
        number = number * 10 + static_cast<unsigned>(digit - '0');
    return number;
}

bool tableTextIsRightToLeft() noexcept {
    return tablePage == CodePage::Windows1255 || tablePage == CodePage::Windows1256;
}

} // namespace parley::shell::qt
