/*
 * Paints a list's cells so that selection and focus appear on a row's first cell, and decides
 * whether hovering over a cell brings up a tooltip. paint adjusts a copy of the style option and
 * leaves the drawing to the base class. helpEvent asks the model's roles and shownCut whether
 * there is something to explain before the base class shows the model's tooltip text.
 */
#include "shell/qt/list_delegate.h"

#include "shell/qt/list_model.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace parley::shell::qt {

void ListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    if (index.column() != 0) {
        if ((cell.state & QStyle::State_Selected) != 0) {
            // The view has drawn the row's panel for a selected cell; some styles fill it.
            painter->fillRect(cell.rect, cell.palette.brush(QPalette::Normal, QPalette::Base));
        }
        // Without these flags the base class draws the cell as an ordinary one, with no highlight
        // and no focus frame.
        cell.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    } else if (view != nullptr) {
        // The focus shows on the current row's first cell, whichever of its cells is current.
        const bool focused = view->hasFocus() || view->viewport()->hasFocus();
        cell.state.setFlag(QStyle::State_HasFocus,
                           focused && view->currentIndex().row() == index.row());
    }
    QStyledItemDelegate::paint(painter, cell, index);
}

// Two causes are checked: the model shortened the text itself, or the displayed text is wider than
// the cell.
bool ListDelegate::shownCut(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (index.data(ListModel::ShortenedRole).toBool())
        return true;
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    if (cell.text.isEmpty())
        return false;
    // The text's room is what the style leaves inside the cell's margins.
    const QStyle* style = cell.widget != nullptr ? cell.widget->style() : nullptr;
    // With a frame margin of 2 this is 3, so a cell 100 pixels wide has room for 94, and a text 95
    // wide counts as cut.
    const int margin =
        (style != nullptr ? style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, cell.widget)
                          : 0) +
        1;
    return cell.fontMetrics.horizontalAdvance(cell.text) > cell.rect.width() - 2 * margin;
}

bool ListDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                             const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event == nullptr || event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // A cell with a note gets its tooltip even when its text fits. Otherwise a tooltip left from
    // another cell is hidden, and true tells the view that the event was dealt with.
    if (!index.data(ListModel::NotedRole).toBool() && !shownCut(option, index)) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace parley::shell::qt
