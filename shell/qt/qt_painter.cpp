/*
 * Answers a dialog's questions about its window and draws for it through the painter; both are
 * held by reference and must outlive this object.
 */
#include "shell/qt/qt_painter.h"

#include "shell/qt/icon_images.h"

#include <QPainter>
#include <QWidget>

namespace parley::shell::qt {
namespace {

// Shared, so that the size reported and the size asked of iconPixmap stay equal.
constexpr int StandardIconSide = 32;

} // namespace

bool QtPainter::windowMinimised() const {
    return window_.isMinimized();
}

Size QtPainter::clientSize() const {
    return {window_.width(), window_.height()};
}

Size QtPainter::standardIconSize() const {
    return {StandardIconSide, StandardIconSide};
}

void QtPainter::eraseIconBackground() {
    painter_.fillRect(window_.rect(), window_.palette().window());
}

void QtPainter::drawIcon(int x, int y, int iconId) {
    const QPixmap pixmap = iconPixmap(iconId, StandardIconSide);
    if (!pixmap.isNull())
        painter_.drawPixmap(x, y, pixmap);
}

} // namespace parley::shell::qt
