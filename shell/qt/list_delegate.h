#pragma once

#include <QStyledItemDelegate>

namespace parley::shell::qt {

// How the list draws and explains its cells. As a report list without full-row selection, the
// selected row and the focus are shown on the row's first cell only; a cell shown cut (by its
// column's width, or as the model shortens it) offers its whole text's start as a tooltip.
class ListDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Whether the cell's text, drawn in option's rectangle, shows less than the whole.
    [[nodiscard]] bool shownCut(const QStyleOptionViewItem& option, const QModelIndex& index) const;
};

} // namespace parley::shell::qt
