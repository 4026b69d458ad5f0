#include "shell/qt/qt_list_control.h"

#include "shell/qt/list_model.h"
#include "shell/qt/list_view.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include <algorithm>

namespace parley::shell::qt {

QtListControl::QtListControl(ListView& view) : view_(view), model_(new ListModel(&view)) {
    view_.setModel(model_);
    // The view selects single whole rows and heads its columns left-aligned already.
    view_.setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView* header = view_.header();
    header->setSectionsClickable(false);
    header->setSortIndicatorShown(false);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
}

void QtListControl::textsChanged() {
    // One signal for every row: the view repaints the ones on screen.
    model_->textsChanged(0, model_->rowCount() - 1);
}

void QtListControl::setShown(bool shown) {
    if (!shown) {
        view_.setVisible(false);
        shown_ = false;
        return;
    }
    // The view takes the gathered changes while still hidden, so restoring its current row
    // scrolls nothing and the first paint already shows the new rows.
    endHiddenChanges();
    shown_ = true;
    view_.setVisible(true);
}

void QtListControl::beginHiddenChanges() {
    HiddenChanges state;
    state.selectedRow = nextSelectedRow(-1);
    const QModelIndex current = view_.currentIndex();
    state.currentRow = current.isValid() ? current.row() : -1;
    for (int column = 0; column < model_->columnCount(); ++column)
        state.columnWidths.push_back(view_.columnWidth(column));
    hidden_ = std::move(state);
    model_->beginQuietChanges();
}

void QtListControl::endHiddenChanges() {
    if (!hidden_)
        return;
    const HiddenChanges state = std::move(*hidden_);
    hidden_.reset();
    // The reset clears the selection and the current row and may lay the header out anew.
    model_->endQuietChanges();
    QHeaderView* header = view_.header();
    const int columns = std::min(header->count(), static_cast<int>(state.columnWidths.size()));
    for (int column = 0; column < columns; ++column)
        header->resizeSection(column, state.columnWidths[static_cast<std::size_t>(column)]);
    QItemSelectionModel* selection = view_.selectionModel();
    const int rows = model_->rowCount();
    if (state.currentRow >= 0 && state.currentRow < rows)
        selection->setCurrentIndex(model_->index(state.currentRow, 0),
                                   QItemSelectionModel::NoUpdate);
    if (state.selectedRow >= 0 && state.selectedRow < rows)
        selection->select(model_->index(state.selectedRow, 0),
                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void QtListControl::insertColumn(int index, std::string_view heading, int widthPixels) {
    const int column = model_->insertColumn(index, heading);
    if (hidden_) {
        // The header learns of the column with the reset; its width is set then.
        std::vector<int>& widths = hidden_->columnWidths;
        widths.insert(widths.begin() + std::min(column, static_cast<int>(widths.size())),
                      widthPixels);
        return;
    }
    view_.setColumnWidth(column, widthPixels);
}

void QtListControl::setCellSource(const ListCellSource* source) {
    model_->setCellSource(source);
}

void QtListControl::deleteAllRows() {
    if (model_->rowCount() == 0)
        return;
    beforeRowChange();
    if (hidden_)
        hidden_->selectedRow = hidden_->currentRow = -1;
    model_->removeAllRows();
}

int QtListControl::insertRow(int index, std::string_view firstCell) {
    beforeRowChange();
    const int row = model_->insertRow(index, firstCell);
    trackInsertedRows(row, 1);
    return row;
}

int QtListControl::insertSourceRows(int index, int count, ListColumns columns) {
    if (count <= 0)
        return std::clamp(index, 0, model_->rowCount());
    beforeRowChange();
    const int row = model_->insertSourceRows(index, count, columns);
    trackInsertedRows(row, count);
    return row;
}

void QtListControl::trackInsertedRows(int row, int count) {
    if (!hidden_)
        return;
    HiddenChanges& state = *hidden_;
    if (state.selectedRow >= row)
        state.selectedRow += count;
    if (state.currentRow >= row)
        state.currentRow += count;
}

void QtListControl::setCellText(int row, int column, std::string_view text) {
    if (row < 0 || row >= model_->rowCount() || column < 0 || column >= model_->columnCount())
        return;
    beforeRowChange();
    model_->setCellInRange(row, column, text);
}

void QtListControl::showSourceCells(int row, ListColumns columns) {
    if (row < 0 || row >= model_->rowCount())
        return;
    beforeRowChange();
    model_->showSourceCells(row, columns);
}

void QtListControl::deleteRow(int index) {
    if (index < 0 || index >= model_->rowCount())
        return;
    beforeRowChange();
    if (hidden_) {
        // As while shown, a removed row's selection goes with it to no other row.
        for (int* tracked : {&hidden_->selectedRow, &hidden_->currentRow}) {
            if (*tracked == index)
                *tracked = -1;
            else if (*tracked > index)
                --*tracked;
        }
        model_->removeRow(index);
        return;
    }
    // A removed row takes its selection with it and hands it to no other row. Qt's view would
    // move the current row (and with single selection, select it) to the neighbour and scroll
    // there, laying out every row again on each removal; giving up the current row first
    // keeps one-by-one removals at the end cheap while the list is shown.
    const QModelIndex current = view_.currentIndex();
    if (current.isValid() && current.row() == index)
        view_.selectionModel()->clearCurrentIndex();
    model_->removeRow(index);
}

void QtListControl::selectRow(int row) {
    if (row < 0 || row >= model_->rowCount())
        return;
    if (hidden_) {
        // The view learns of it with the reset, when shown again.
        hidden_->selectedRow = hidden_->currentRow = row;
        return;
    }
    const QModelIndex index = model_->index(row, 0);
    view_.selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
    view_.scrollTo(index, QAbstractItemView::EnsureVisible);
    view_.setFocus(Qt::OtherFocusReason);
}

int QtListControl::nextSelectedRow(int from) const {
    if (hidden_) // the view's selection waits for the reset; the row is tracked here
        return hidden_->selectedRow > from ? hidden_->selectedRow : -1;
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
    if (hidden_)
        return column >= 0 && column < static_cast<int>(hidden_->columnWidths.size())
                   ? hidden_->columnWidths[static_cast<std::size_t>(column)]
                   : 0;
    return column >= 0 && column < model_->columnCount() ? view_.columnWidth(column) : 0;
}

} // namespace parley::shell::qt
