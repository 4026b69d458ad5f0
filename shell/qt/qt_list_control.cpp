#include "shell/qt/qt_list_control.h"

#include "shell/qt/list_model.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTreeView>

#include <algorithm>

namespace parley::shell::qt {

QtListControl::QtListControl(QTreeView& view) : view_(view), model_(new ListModel(&view)) {
    view_.setModel(model_);
    view_.setRootIsDecorated(false);
    view_.setItemsExpandable(false);
    view_.setUniformRowHeights(true);
    view_.setSortingEnabled(false);
    view_.setSelectionMode(QAbstractItemView::SingleSelection);
    view_.setSelectionBehavior(QAbstractItemView::SelectRows);
    view_.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_.setTextElideMode(Qt::ElideRight);
    view_.setWordWrap(false);
    QHeaderView* header = view_.header();
    header->setSectionsClickable(false);
    header->setSortIndicatorShown(false);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void QtListControl::insertColumn(int index, std::string_view heading, int widthPixels) {
    const int column = model_->insertColumn(index, heading);
    view_.setColumnWidth(column, widthPixels);
}

void QtListControl::deleteAllRows() {
    model_->removeAllRows();
}

int QtListControl::insertRow(int index, std::string_view firstCell) {
    return model_->insertRow(index, firstCell);
}

void QtListControl::setCellText(int row, int column, std::string_view text) {
    model_->setCell(row, column, text);
}

void QtListControl::deleteRow(int index) {
    // A removed row takes its selection with it and hands it to no other row. Qt's view would
    // move the current row (and with single selection, select it) to the neighbour and scroll
    // there, laying out every row again on each removal; giving up the current row first
    // keeps one-by-one removals at the end cheap while the list is shown.
    const QModelIndex current = view_.currentIndex();
    if (current.isValid() && current.row() == index)
        view_.selectionModel()->clearCurrentIndex();
    model_->removeRow(index);
}

int QtListControl::nextSelectedRow(int from) const {
    const QItemSelectionModel* selection = view_.selectionModel();
    if (selection == nullptr)
        return -1;
    int found = -1;
    for (const QItemSelectionRange& range : selection->selection()) {
        if (range.parent().isValid() || range.bottom() <= from)
            continue;
        const int first = std::max(range.top(), from + 1);
        if (found == -1 || first < found)
            found = first;
    }
    return found;
}

int QtListControl::rowCount() const {
    return model_->rowCount();
}

int QtListControl::columnCount() const {
    return model_->columnCount();
}

std::string QtListControl::cellText(int row, int column) const {
    return model_->cell(row, column);
}

std::string QtListControl::columnHeading(int column) const {
    return model_->heading(column);
}

int QtListControl::columnWidth(int column) const {
    return column >= 0 && column < model_->columnCount() ? view_.columnWidth(column) : 0;
}

} // namespace parley::shell::qt
