/*
 * Converts a bar-separated filter string into the types a Qt file dialog can match with.
 * qtFileTypes splits the text, takes the parts two at a time, and rebuilds each pair's filter from
 * a name stripped of its old parentheses and a pattern list rewritten for Qt.
 */
#include "shell/qt/file_filter.h"

#include "shell/qt/text_conversions.h"

#include <QStringList>

#include <vector>

namespace parley::shell::qt {
namespace {

// The parts are views into text, so they are valid only as long as the caller's buffer is.
std::vector<std::string_view> splitOnBars(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // The test is <= so that a bar at the very end still yields a last empty part: "a|b|" gives
    // "a", "b" and "".
    while (start <= text.size()) {
        const std::size_t bar = text.find('|', start);
        if (bar == std::string_view::npos) {
            parts.push_back(text.substr(start));
            break;
        }
        parts.push_back(text.substr(start, bar - start));
        start = bar + 1;
    }
    return parts;
}

// "Duskmarch TLK Files (*.tlk)" -> "Duskmarch TLK Files"
QString withoutPatternSuffix(QString name) {
    name = name.trimmed();
    if (name.endsWith(u')')) {
        const qsizetype open = name.lastIndexOf(u'(');
        if (open >= 0)
            name = name.left(open).trimmed();
    }
    return name;
}

// "*.a; *.b" becomes "*.a *.b"; blank pieces are dropped, so ";;" gives an empty result.
QString qtPatterns(const QString& patterns) {
    QStringList out;
    for (const QString& piece : patterns.split(u';', Qt::SkipEmptyParts)) {
        const QString pattern = piece.trimmed();
        if (pattern.isEmpty())
            continue;
        out.append(pattern == QStringLiteral("*.*") ? QStringLiteral("*") : pattern);
    }
    return out.join(u' ');
}

} // namespace

std::vector<FileType> qtFileTypes(std::string_view filter) {
    std::vector<FileType> types;
    const std::vector<std::string_view> parts = splitOnBars(filter);
    // A last name without a pattern part is left out, since i + 1 must also exist.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty())
            break;
        const QString patterns = qtPatterns(fileSystemText(parts[i + 1]));
        if (patterns.isEmpty())
            continue;
        const QString given = fileSystemText(parts[i]).trimmed();
        const QString name = withoutPatternSuffix(given);
        const QString nameFilter =
            name.isEmpty() ? patterns : name + QStringLiteral(" (") + patterns + u')';
        types.push_back({given.isEmpty() ? nameFilter : given, nameFilter});
    }
    return types;
}

} // namespace parley::shell::qt
