#pragma once

#include "shell/qt/list_rows.h"

#include <QAbstractTableModel>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace parley::shell::qt {

// The rows of a report-style list: each cell a byte string in the talk table's code page,
// kept whole and turned into display text only when the view asks for a visible cell.
class ListModel final : public QAbstractTableModel {
public:
    // Longest cell text handed to the view; the rest is left to the stored bytes.
    static constexpr std::size_t DisplayLimit = 260;

    using QAbstractTableModel::QAbstractTableModel;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    // As the base class answers, without its calls back for the counts: the view asks for an
    // index per row whenever it lays the rows out.
    [[nodiscard]] QModelIndex index(int row, int column,
                                    const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Index arguments out of range are ignored (insertRow and insertColumn clamp).
    int insertColumn(int index, std::string_view heading);
    void removeAllRows();
    // Inline, as a rebuild calls them once or twice per row.
    int insertRow(int index, std::string_view firstCell) {
        index = std::clamp(index, 0, rowTotal());
        if (quiet_) {
            rows_.insert(index, firstCell);
            return index;
        }
        insertRowTold(index, firstCell);
        return index;
    }
    void setCell(int row, int column, std::string_view text) {
        if (row < 0 || row >= rowTotal() || column < 0 || column >= columns())
            return;
        setCellInRange(row, column, text);
    }
    // For callers that have checked the indexes already.
    // Preconditions: 0 <= row < rowTotal(), 0 <= column < columnTotal().
    void setCellInRange(int row, int column, std::string_view text) {
        rows_.setCell(row, column, text);
        if (!quiet_)
            tellCellChanged(row, column);
    }
    void removeRow(int index);

    // Between these, changes send no signal of their own; the end tells the views once, as a
    // model reset. For many changes to a list that is not on screen.
    void beginQuietChanges();
    void endQuietChanges();
    [[nodiscard]] bool quiet() const noexcept { return quiet_; }

    [[nodiscard]] std::string cell(int row, int column) const;
    [[nodiscard]] std::string heading(int column) const;
    [[nodiscard]] const ListRows& rows() const noexcept { return rows_; }
    [[nodiscard]] int rowTotal() const noexcept { return rows_.size(); }
    [[nodiscard]] int columnTotal() const noexcept { return columns(); }

private:
    void insertRowTold(int index, std::string_view firstCell);
    void tellCellChanged(int row, int column);
    [[nodiscard]] int columns() const noexcept { return static_cast<int>(headings_.size()); }

    std::vector<std::string> headings_;
    ListRows rows_;
    bool quiet_ = false;
};

// What a cell shows: its first DisplayLimit bytes, line breaks as spaces (a row has room for
// one line), and an ellipsis when something was cut.
[[nodiscard]] QString cellDisplayText(std::string_view bytes);

} // namespace parley::shell::qt
