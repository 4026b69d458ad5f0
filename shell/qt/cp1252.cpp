#include "shell/qt/cp1252.h"

#include "talktable/code_page.h"

namespace parley::shell::qt {
namespace {

using talktable::CodePage;

// The editor's one code page until it lets a person choose another.
constexpr CodePage EditorCodePage = CodePage::Windows1252;

} // namespace

QString decodeCp1252(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    // Every character of the Windows code pages lies in the Basic Multilingual Plane.
    for (const char byte : bytes)
        *out++ = QChar(static_cast<char16_t>(
            talktable::decodeByte(EditorCodePage, static_cast<unsigned char>(byte))));
    return text;
}

char encodeCp1252(char32_t character) noexcept {
    return talktable::encodeOrQuestionMark(EditorCodePage, character);
}

std::string encodeCp1252(QStringView text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            bytes.push_back('?');
            ++i;
            continue;
        }
        bytes.push_back(encodeCp1252(static_cast<char32_t>(c.unicode())));
    }
    return bytes;
}

} // namespace parley::shell::qt
