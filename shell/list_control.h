#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace parley::shell {

// Where a list finds the cells it does not hold itself: asked for a cell whenever the list
// shows or reads one, so the texts stay wherever their owner keeps them.
class ListCellSource {
public:
    virtual ~ListCellSource() = default;

    // The bytes of the list's cell at (row, column), in the talk table's code page; empty for
    // a cell the source has nothing for. Valid until the source changes or is asked again.
    [[nodiscard]] virtual std::string_view cellText(int row, int column) const = 0;
};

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
