#include "shell/qt/dialog_units.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QString>

#include <algorithm>

namespace parley::shell::qt {
namespace {

// The classic names of the dialog face, which no Linux desktop has.
bool isClassicDialogFace(std::string_view name) {
    return name == "MS Sans Serif" || name == "MS Shell Dlg" || name == "MS Shell Dlg 2";
}

// a * b / c rounded to the nearest whole number (halves away from zero for positive values).
int scaleRounded(int a, int b, int c) noexcept {
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

} // namespace

QFont dialogFont(std::string_view name, int points) {
    QFont font = isClassicDialogFace(name)
                     ? QFontDatabase::systemFont(QFontDatabase::GeneralFont)
                     : QFont(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    if (points > 0)
        font.setPointSize(points);
    return font;
}

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // The average width of the 52 Latin letters, as dialog templates have always measured it.
    static const QString letters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    baseX_ = std::max(1, scaleRounded(metrics.horizontalAdvance(letters), 1, 52));
    baseY_ = std::max(1, metrics.height());
}

int DialogUnits::toPixelsX(int units) const noexcept {
    return scaleRounded(units, baseX_, 4);
}

int DialogUnits::toPixelsY(int units) const noexcept {
    return scaleRounded(units, baseY_, 8);
}

QRect DialogUnits::toPixels(int x, int y, int width, int height) const noexcept {
    return QRect(toPixelsX(x), toPixelsY(y), toPixelsX(width), toPixelsY(height));
}

} // namespace parley::shell::qt
