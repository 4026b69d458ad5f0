/*
 * Adjusts Qt's table view after the base class has done its own work: each scroll, geometry update
 * and layout ends in keepTopRowWhole, which corrects the row header's offset at the end of the
 * range. A bar above the list is placed from the list's own position, so moves and resizes place
 * it again. The owner's callbacks run after the base class has handled the event.
 */
#include "shell/qt/list_table_view.h"

#include "shell/qt/dialog_widget.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>

namespace parley::shell::qt {

QModelIndex ListTableView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    // A table's Ctrl+Home and Ctrl+End.
    if (cursorAction == MoveHome || cursorAction == MoveEnd)
        modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(cursorAction, modifiers);
}

void ListTableView::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    if (dy != 0)
        keepTopRowWhole();
}

void ListTableView::updateGeometries() {
    QTableView::updateGeometries();
    keepTopRowWhole();
}

void ListTableView::doItemsLayout() {
    QTableView::doItemsLayout();
    keepTopRowWhole();
}

bool ListTableView::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave:
        return true; // the view keeps no row under the pointer, so none is drawn so
    default:
        return QTableView::viewportEvent(event);
    }
}

void ListTableView::setTopBar(QWidget* bar) {
    topBar_ = bar;
    placeTopBar();
}

void ListTableView::placeTopBar() {
    const bool shown = topBar_ != nullptr && !topBar_->isHidden();
    const int height = shown ? topBar_->sizeHint().height() : 0;
    // The window keeps the list where its layout puts it, below the bar while there is one.
    if (height != topInset_) {
        // Stored before the window is told, so a move or resize arriving during that call finds
        // the inset already equal and does not ask again.
        topInset_ = height;
        if (auto* window = dynamic_cast<DialogWidget*>(parentWidget()))
            window->setControlTopInset(*this, height);
    }
    // Read after the inset was applied: with the list at y 30 and a bar 24 high, the bar starts at
    // 6.
    if (shown)
        topBar_->setGeometry(x(), y() - height, width(), height);
}

void ListTableView::moveEvent(QMoveEvent* event) {
    QTableView::moveEvent(event);
    if (topBar_ != nullptr)
        placeTopBar();
}

void ListTableView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    if (topBar_ != nullptr)
        placeTopBar();
    if (resized_)
        resized_();
}

void ListTableView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if ((event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) && restyled_)
        restyled_();
}

void ListTableView::keepTopRowWhole() {
    const QScrollBar* bar = verticalScrollBar();
    if (verticalScrollMode() != ScrollPerItem || bar->maximum() <= 0 ||
        bar->value() != bar->maximum())
        return;
    QHeaderView* rows = verticalHeader();
    // In per-item scrolling the bar's value counts rows, so it is turned into a pixel position
    // here.
    const int top = rows->sectionPosition(rows->logicalIndex(bar->value()));
    if (top < 0 || rows->offset() == top)
        return;
    rows->setOffset(top);
    viewport()->update();
}

} // namespace parley::shell::qt
