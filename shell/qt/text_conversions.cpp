/*
 * Converts text between the program's byte strings and the forms Qt works with. The two multi-line
 * functions are a pair: line breaks and stray CR or LF bytes survive the trip to a widget and
 * back. File names go through Qt's own file name encoding, not the table's code page.
 */
#include "shell/qt/text_conversions.h"

#include "shell/qt/table_text.h"

#include <QByteArray>
#include <QFile>

namespace parley::shell::qt {

QString multiLineToWidget(std::string_view bytes) {
    QString text = decodeTableText(bytes);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            out.append(u'\n');
            ++i;
        } else if (c == u'\r') {
            out.append(QChar(LoneCarriageReturn));
        } else if (c == u'\n') {
            out.append(QChar(LoneLineFeed));
        } else {
            out.append(c);
        }
    }
    return out;
}

std::string multiLineFromWidget(QStringView raw) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(raw.size()));
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        switch (c.unicode()) {
        // Qt's text documents use these separators between paragraphs and lines, so they count as
        // breaks like a newline.
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
        case u'\n':
            bytes.append("\r\n");
            break;
        case LoneCarriageReturn:
            bytes.push_back('\r');
            break;
        case LoneLineFeed:
            bytes.push_back('\n');
            break;
        default:
            // Same rule as encodeTableText(): one '?' for a surrogate pair, not two.
            if (c.isHighSurrogate() && i + 1 < raw.size() && raw[i + 1].isLowSurrogate()) {
                bytes.push_back('?');
                ++i;
            } else {
                bytes.push_back(encodeTableCharacter(static_cast<char32_t>(c.unicode())));
            }
        }
    }
    return bytes;
}

QString fileSystemText(std::string_view bytes) {
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string fileSystemBytes(const QString& text) {
    const QByteArray bytes = QFile::encodeName(text);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString escapeWindowTitle(QString title) {
    // Qt takes a single "[*]" in a window title as the place of its modified mark; doubled, it is
    // shown literally.
    title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return title;
}

} // namespace parley::shell::qt
