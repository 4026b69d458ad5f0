#include "shell/qt/cp1252.h"

#include <array>

namespace parley::shell::qt {
namespace {

// 0x80..0x9F; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> HighControls{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t decodeByte(unsigned char byte) noexcept {
    if (byte >= 0x80 && byte < 0xA0)
        return HighControls[byte - 0x80u];
    return byte;
}

} // namespace

QString decodeCp1252(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (char byte : bytes)
        *out++ = QChar(decodeByte(static_cast<unsigned char>(byte)));
    return text;
}

char encodeCp1252(char32_t character) noexcept {
    if (character < 0x80 || (character >= 0xA0 && character < 0x100))
        return static_cast<char>(static_cast<unsigned char>(character));
    for (std::size_t i = 0; i < HighControls.size(); ++i)
        if (HighControls[i] == character)
            return static_cast<char>(static_cast<unsigned char>(0x80 + i));
    return '?';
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
