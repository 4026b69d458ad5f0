#pragma once

#include <string>
#include <string_view>

namespace parley::shell {

// A report-style list control with single selection. Cell texts are bytes in the talk table's
// code page (Windows-1252); the control keeps its own copy of every cell text.
class ListControl {
public:
    virtual ~ListControl() = default;

    // Left-aligned column; the heading's width in pixels.
    virtual void insertColumn(int index, std::string_view heading, int widthPixels) = 0;
    virtual void deleteAllRows() = 0;
    // Inserts a row at index (at the end when index equals rowCount()) whose first cell is
    // firstCell and whose other cells are empty. Returns the new row's index.
    virtual int insertRow(int index, std::string_view firstCell) = 0;
    virtual void setCellText(int row, int column, std::string_view text) = 0;
    virtual void deleteRow(int index) = 0;
    // Makes row the one selected and current row, scrolls it into view and gives the list
    // the keyboard focus; a row out of range changes nothing.
    virtual void selectRow(int row) = 0;
    // The first selected row after `from` (-1: from the top), or -1 when there is none.
    [[nodiscard]] virtual int nextSelectedRow(int from) const = 0;

    // Read back what the control holds (for tests and checks).
    [[nodiscard]] virtual int rowCount() const = 0;
    [[nodiscard]] virtual int columnCount() const = 0;
    [[nodiscard]] virtual std::string cellText(int row, int column) const = 0;
    [[nodiscard]] virtual std::string columnHeading(int column) const = 0;
    [[nodiscard]] virtual int columnWidth(int column) const = 0;
};

} // namespace parley::shell
