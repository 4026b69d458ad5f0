#pragma once

#include "shell/list_control.h"

#include <QAbstractTableModel>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace parley::shell::qt {

// The rows of a report-style list: each cell a byte string in the talk table's code page,
// read from the cell source when a view asks for it, or held for a cell given a text of its
// own, and turned into display text only for a cell that is shown. A list that only shows
// its source's cells keeps one byte per row (which of its cells show the source).
class ListModel final : public QAbstractTableModel {
public:
    // Longest cell text handed to the view; the rest is left to the stored bytes.
    static constexpr std::size_t DisplayLimit = 260;
    // Columns from this one on never show the source (ListColumns has eight bits).
    static constexpr int SourceColumnLimit = 8;
    // Whether a view shows the cell cut however wide its column: past DisplayLimit, or in
    // lines shown as one. How wide the text is drawn is the view's to judge.
    static constexpr int ShortenedRole = Qt::UserRole;
    // Whether the cell has a note of its source's, which its tooltip always shows.
    static constexpr int NotedRole = Qt::UserRole + 1;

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

    // Index arguments out of range are ignored (the insertions clamp).
    int insertColumn(int index, std::string_view heading);
    void removeColumn(int index);
    void setCellSource(const ListCellSource* source);
    void removeAllRows();
    // A row whose first cell holds firstCell and whose other cells are empty.
    int insertRow(int index, std::string_view firstCell);
    int insertSourceRows(int index, int count, ListColumns columns);
    // Holds text in the cell, which no longer shows the source.
    void setCell(int row, int column, std::string_view text);
    void showSourceCells(int row, ListColumns columns);
    void removeRow(int index);
    // The cells' bytes of rows first..last now read otherwise (another code page): one signal
    // for all of them.
    void textsChanged(int first, int last);

    // Between these, changes send no signal of their own; the end tells the views once, as a
    // model reset. For many changes to a list that is not on screen.
    void beginQuietChanges();
    void endQuietChanges();

    // The bytes the cell shows: held, or its source's; empty out of range.
    [[nodiscard]] std::string_view cellBytes(int row, int column) const;
    [[nodiscard]] std::string heading(int column) const;
    // Whether the model holds any cell text of its own (a list over a source holds none).
    [[nodiscard]] bool holdsTexts() const noexcept { return !held_.empty(); }

private:
    // Runs change between the views' begin and end of an insertion of rows first..last.
    template <typename Change> void insertingRows(int first, int last, Change change) {
        // The room first, so that running out of memory never comes between the two.
        const std::size_t needed =
            sourceColumns_.size() + static_cast<std::size_t>(last - first + 1);
        if (needed > sourceColumns_.capacity())
            sourceColumns_.reserve(std::max(needed, 2 * sourceColumns_.capacity()));
        if (!held_.empty())
            held_.reserve(needed);
        if (!quiet_)
            beginInsertRows({}, first, last);
        change();
        if (!quiet_)
            endInsertRows();
    }
    void tellCellsChanged(int row, int firstColumn, int lastColumn);
    [[nodiscard]] bool isUtf8(int column) const {
        return source_ != nullptr && source_->columnIsUtf8(column);
    }

    std::vector<std::string> headings_;
    const ListCellSource* source_ = nullptr;
    // Per row: which of its cells show the source's text (its row count is the model's).
    std::vector<ListColumns> sourceColumns_;
    // The texts held, per row and column (a row's cells past its own are empty); no rows
    // at all until some cell holds a text.
    std::vector<std::vector<std::string>> held_;
    bool quiet_ = false;
};

// What a cell shows: its first DisplayLimit bytes, line breaks as spaces (a row has room for
// one line), and an ellipsis when something was cut.
// utf8: the bytes are UTF-8, not the talk table's code page.
[[nodiscard]] QString cellDisplayText(std::string_view bytes, bool utf8 = false);

// The most of a cell's text a tooltip shows.
inline constexpr std::size_t ToolTipLimit = 400;
// A cut cell's tooltip: its first ToolTipLimit bytes with the line breaks as lines, and an
// ellipsis when something was left out.
[[nodiscard]] QString cellToolTipText(std::string_view bytes, bool utf8 = false);

} // namespace parley::shell::qt
