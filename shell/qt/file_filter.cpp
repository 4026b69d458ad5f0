#include "shell/qt/file_filter.h"

#include "shell/qt/text_conversions.h"

#include <vector>

namespace parley::shell::qt {
namespace {

std::vector<std::string_view> splitOnBars(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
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

QStringList qtNameFilters(std::string_view filter) {
    QStringList filters;
    const std::vector<std::string_view> parts = splitOnBars(filter);
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty())
            break;
        const QString patterns = qtPatterns(fileSystemText(parts[i + 1]));
        if (patterns.isEmpty())
            continue;
        const QString name = withoutPatternSuffix(fileSystemText(parts[i]));
        filters.append(name.isEmpty() ? patterns : name + QStringLiteral(" (") + patterns + u')');
    }
    return filters;
}

} // namespace parley::shell::qt
