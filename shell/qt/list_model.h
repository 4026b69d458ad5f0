#pragma once

#include "shell/list_control.h"
#include "shell/qt/list_rows.h"

#include <QAbstractTableModel>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace parley::shell::qt {

// The rows of a report-style list: each cell a byte string in the talk table's code page,
// either held by the model or read from a cell source when the view asks for it, and turned
// into display text only for a visible cell. A list that only shows its source's cells
// keeps one byte per row (which of its cells show the source); the row store for held texts
// comes into being with the first one.
class ListModel final : public QAbstractTableModel {
public:
    // Longest cell text handed to the view; the rest is left to the stored bytes.
    static constexpr std::size_t DisplayLimit = 260;
    // Columns from this one on never show the source (ListColumns has eight bits).
    static constexpr int SourceColumnLimit = 8;

    using QAbstractTableModel::QAbstractTableModel;

    // As the base class answers, without its calls back for the counts: the view asks for an
    // index per cell it paints or looks up.
    [[nodiscard]] QModelIndex index(int row, int column,
                                    const QModelIndex& parent = {}) const override {
        if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 ||
            column >= columnCount())
            return {};
        return createIndex(row, column);
    }
    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(sourceColumns_.size());
    }
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(headings_.size());
    }
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Index arguments out of range are ignored (insertRow, insertSourceRows and insertColumn
    // clamp).
    int insertColumn(int index, std::string_view heading);
    void setCellSource(const ListCellSource* source);
    void removeAllRows();
    // Inline, as a rebuild of held texts calls them once or twice per row.
    int insertRow(int index, std::string_view firstCell) {
        index = std::clamp(index, 0, rowCount());
        // The row's room first, so that running out of memory does not come between the
        // view's begin and end of an insertion.
        makeRoom(1);
        if (!quiet_)
            beginInsertRows({}, index, index);
        insertRowQuietly(index, firstCell);
        if (!quiet_)
            endInsertRows();
        return index;
    }
    int insertSourceRows(int index, int count, ListColumns columns);
    void setCell(int row, int column, std::string_view text) {
        if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
            return;
        setCellInRange(row, column, text);
    }
    // For callers that have checked the indexes already.
    // Preconditions: 0 <= row < rowCount(), 0 <= column < columnCount().
    void setCellInRange(int row, int column, std::string_view text) {
        if (column < SourceColumnLimit)
            sourceColumns_[static_cast<std::size_t>(row)] &=
                static_cast<ListColumns>(~(1U << column));
        // Until some cell holds a text, every cell not shown from the source is empty.
        if (held_ || !text.empty()) {
            holdTexts();
            held_->setCell(row, column, text);
        }
        if (!quiet_)
            tellCellsChanged(row, column, column);
    }
    void showSourceCells(int row, ListColumns columns);
    void removeRow(int index);
    // The cells' bytes of rows first..last now read otherwise (another code page): one signal
    // for all of them.
    void textsChanged(int first, int last);

    // Between these, changes send no signal of their own; the end tells the views once, as a
    // model reset. For many changes to a list that is not on screen.
    void beginQuietChanges();
    void endQuietChanges();
    [[nodiscard]] bool quiet() const noexcept { return quiet_; }

    // The bytes the cell shows: held, or its source's; empty out of range.
    [[nodiscard]] std::string_view cellBytes(int row, int column) const;
    [[nodiscard]] std::string cell(int row, int column) const {
        return std::string(cellBytes(row, column));
    }
    [[nodiscard]] std::string heading(int column) const;
    // Whether the model holds any cell text of its own (a list over a source holds none).
    [[nodiscard]] bool holdsTexts() const noexcept { return held_.has_value(); }

private:
    // The whole text's start when the list shows the cell cut, else nothing.
    [[nodiscard]] QVariant cellToolTip(int column, std::string_view bytes) const;
    void insertRowQuietly(int index, std::string_view firstCell) {
        holdTexts();
        held_->insert(index, firstCell);
        sourceColumns_.insert(sourceColumns_.begin() + index, ListColumns{0});
    }
    // Room for `count` more rows, growing geometrically as insertion would.
    void makeRoom(int count) {
        const std::size_t needed = sourceColumns_.size() + static_cast<std::size_t>(count);
        if (needed > sourceColumns_.capacity())
            sourceColumns_.reserve(std::max(needed, 2 * sourceColumns_.capacity()));
    }
    // Brings the held rows into being, one empty row per row so far.
    void holdTexts();
    void tellCellsChanged(int row, int firstColumn, int lastColumn);

    std::vector<std::string> headings_;
    const ListCellSource* source_ = nullptr;
    // Per row: which of its cells show the source's text (its row count is the model's).
    std::vector<ListColumns> sourceColumns_;
    std::optional<ListRows> held_;
    bool quiet_ = false;
};

// What a cell shows: its first DisplayLimit bytes, line breaks as spaces (a row has room for
// one line), and an ellipsis when something was cut.
[[nodiscard]] QString cellDisplayText(std::string_view bytes);

// The most of a cell's text a tooltip shows.
inline constexpr std::size_t ToolTipLimit = 400;
// A cut cell's tooltip: its first ToolTipLimit bytes with the line breaks as lines, and an
// ellipsis when something was left out.
[[nodiscard]] QString cellToolTipText(std::string_view bytes);

} // namespace parley::shell::qt
