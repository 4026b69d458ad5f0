#pragma once

#include "shell/list_control.h"

#include <QAbstractTableModel>

#include <vector>

namespace parley::shell::qt {

class ListModel;

// The rows of a list model that a filter lets through, in their order, for a view to show
// while a filter is set. Rows the model gains are shown; rows it loses go; when the model is
// made anew, the filter is asked of every row again.
class ShownRowsModel final : public QAbstractTableModel {
public:
    ShownRowsModel(ListModel& rows, ListRowFilter shows, QObject* parent);

    // Asks the new filter of every row: the views see one reset.
    void setFilter(ListRowFilter shows);
    // Shows one more row of the model (nothing if it is shown or out of range).
    void showRow(int row);
    // The model's row at a shown row, and the shown row of a model's row (-1: hidden).
    [[nodiscard]] int modelRow(int shownRow) const;
    [[nodiscard]] int shownRow(int modelRow) const;
    // The first shown row whose model row is `row` or later (rowCount(): none).
    [[nodiscard]] int firstShownFrom(int row) const;

    [[nodiscard]] QModelIndex index(int row, int column,
                                    const QModelIndex& parent = {}) const override {
        if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 ||
            column >= columnCount())
            return {};
        return createIndex(row, column);
    }
    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(shown_.size());
    }
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void askFilter();
    void rowsComing(int first, int last);
    void rowsCame(int first, int last);
    void rowsGoing(int first, int last);
    void rowsGone(int first, int last);

    ListModel& rows_;
    ListRowFilter shows_;
    std::vector<int> shown_; // the model rows shown, ascending
    bool removing_ = false;  // the views were told of a removal still to end
};

} // namespace parley::shell::qt
