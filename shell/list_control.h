#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace parley::shell {

// Where a list finds the cells it does not hold itself: asked for a cell whenever the list
// shows or reads one, so the texts stay wherever their owner keeps them.
class ListCellSource {
public:
    virtual ~ListCellSource() = default;

    // The bytes of the list's cell at (row, column), in the talk table's code page; empty for
    // a cell the source has nothing for. Valid until the source changes or is asked again.
    [[nodiscard]] virtual std::string_view cellText(int row, int column) const = 0;
    // Whether the column's cells are UTF-8 rather than bytes in the talk table's code page (a
    // text of another table, in a code page of its own).
    [[nodiscard]] virtual bool columnIsUtf8(int column) const {
        static_cast<void>(column);
        return false;
    }
    // A note on the cell, UTF-8, that its tooltip always shows before the text; empty: none.
    [[nodiscard]] virtual std::string_view cellNote(int row, int column) const {
        static_cast<void>(row);
        static_cast<void>(column);
        return {};
    }
};

// What a list's filter bar tells its owner.
class ListFilterListener {
public:
    virtual ~ListFilterListener() = default;
    // The bar's text (UTF-8: its characters may be looked for in tables of other code pages)
    // or its choice (an index into the choices) changed.
    virtual void filterChanged(std::string_view text, int choice) = 0;
    // Esc in the bar.
    virtual void filterBarClosed() = 0;
};

// Which rows a filtered list shows, asked of all rows at once when the filter is set or the
// rows are made anew: it sets the byte of each row it hides to 0 (every byte starts at 1).
// Rows inserted under the filter are shown.
using ListRowFilter = std::function<void(std::span<std::uint8_t> shown)>;

// A set of columns 0 to 7, one bit each (bit c: column c).
using ListColumns = std::uint8_t;

// A report-style list control with single selection. Cell texts are bytes in the talk table's
// code page (Windows-1252). A cell either holds a copy of the text last set for it, or shows
// the cell source's text for it, read again each time it is shown; any other cell is empty.
class ListControl {
public:
    virtual ~ListControl() = default;

    // Left-aligned column; the heading's width in pixels.
    virtual void insertColumn(int index, std::string_view heading, int widthPixels) = 0;
    // Removes the column, its cells with it; the columns after it move one to the left. An
    // index out of range changes nothing.
    virtual void deleteColumn(int index) = 0;
    // The source must outlive the control, or be replaced (nullptr: none) before it goes.
    virtual void setCellSource(const ListCellSource* source) = 0;
    virtual void deleteAllRows() = 0;
    // Inserts a row at index (at the end when index equals rowCount()) whose first cell is
    // firstCell and whose other cells are empty. Returns the new row's index.
    virtual int insertRow(int index, std::string_view firstCell) = 0;
    // Inserts count rows at index (clamped as by insertRow) whose cells in `columns` show the
    // source's text and whose other cells are empty, in one step however many there are.
    // Returns the index of the first new row.
    virtual int insertSourceRows(int index, int count, ListColumns columns) = 0;
    // Holds a copy of text in the cell, which no longer shows the source.
    virtual void setCellText(int row, int column, std::string_view text) = 0;
    // The row's cells in `columns` show the source's text from now on (and are shown anew).
    virtual void showSourceCells(int row, ListColumns columns) = 0;
    virtual void deleteRow(int index) = 0;
    // Makes row the one selected and current row and scrolls it into view; the keyboard focus
    // stays where it is. A row out of range changes nothing.
    virtual void selectRow(int row) = 0;
    // The first selected row after `from` (-1: from the top), or -1 when there is none.
    [[nodiscard]] virtual int nextSelectedRow(int from) const = 0;

    // The filter bar above the rows, hidden until shown. Shown, it holds the keyboard focus;
    // hidden, the rows take it back. The listener must outlive the control, or be replaced.
    virtual void setFilterListener(ListFilterListener* /*listener*/) {}
    virtual void showFilterBar(bool /*shown*/) {}
    [[nodiscard]] virtual bool filterBarShown() const { return false; }
    // The bar's choices beside its text (none: no choice shown); the first is chosen.
    virtual void setFilterChoices(std::vector<std::string> /*labels*/) {}
    // Only the rows `shows` lets through are on screen; the row numbers stay the same for
    // every other operation. Selecting a row the filter hides shows it. An empty filter
    // shows every row again, the selected row still selected and in view.
    virtual void setRowFilter(ListRowFilter /*shows*/) {}
    [[nodiscard]] virtual bool rowShown(int row) const { return row >= 0 && row < rowCount(); }

    // Read back what the control shows (for tests and checks).
    [[nodiscard]] virtual int rowCount() const = 0;
    [[nodiscard]] virtual int columnCount() const = 0;
    [[nodiscard]] virtual std::string cellText(int row, int column) const = 0;
    [[nodiscard]] virtual std::string columnHeading(int column) const = 0;
    [[nodiscard]] virtual int columnWidth(int column) const = 0;

    // A column's width as the user sets one by hand: it stays when the list grows. A control
    // without it keeps the widths it was given.
    virtual void setColumnWidth(int /*column*/, int /*widthPixels*/) {}
    // The width of a column the user (or setColumnWidth) set by hand; nothing for one that
    // has the width it was given or that the list gave it.
    [[nodiscard]] virtual std::optional<int> columnWidthSetByHand(int /*column*/) const {
        return std::nullopt;
    }
};

} // namespace parley::shell
