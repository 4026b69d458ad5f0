#pragma once

#include "shell/list_control.h"

#include <QMetaObject>

#include <optional>
#include <vector>

namespace parley::shell::qt {

class ListModel;
class ListTableView;

// The list control: Qt's table view over our own model, set up as a report list. The view
// keeps its row header's few bytes a row, the model one byte a row, and 120000 one-by-one
// insertions or removals stay cheap.
class QtListControl final : public ListControl {
public:
    // Sets up view as a report-style list showing a new model of its own.
    explicit QtListControl(ListTableView& view);
    ~QtListControl() override;
    QtListControl(const QtListControl&) = delete;
    QtListControl& operator=(const QtListControl&) = delete;

    [[nodiscard]] ListTableView& view() const noexcept { return view_; }
    [[nodiscard]] ListModel& model() const noexcept { return *model_; }

    // Hides or shows the view. Rows changed while it is hidden reach the view as one model
    // reset when it is shown again, instead of a signal or two per row; the selection, the
    // current row and the column widths are carried across that reset.
    void setShown(bool shown);
    // The cells' bytes read otherwise now (another code page). The view decodes a cell only
    // when it paints it, so it repaints the rows on screen; the others are decoded afresh when
    // they come into view.
    void textsChanged();

    void insertColumn(int index, std::string_view heading, int widthPixels) override;
    void setCellSource(const ListCellSource* source) override;
    void deleteAllRows() override;
    int insertRow(int index, std::string_view firstCell) override;
    int insertSourceRows(int index, int count, ListColumns columns) override;
    void setCellText(int row, int column, std::string_view text) override;
    void showSourceCells(int row, ListColumns columns) override;
    void deleteRow(int index) override;
    void selectRow(int row) override;
    [[nodiscard]] int nextSelectedRow(int from) const override;

    [[nodiscard]] int rowCount() const override;
    [[nodiscard]] int columnCount() const override;
    [[nodiscard]] std::string cellText(int row, int column) const override;
    [[nodiscard]] std::string columnHeading(int column) const override;
    [[nodiscard]] int columnWidth(int column) const override;
    void setColumnWidth(int column, int widthPixels) override;
    [[nodiscard]] std::optional<int> columnWidthSetByHand(int column) const override;

private:
    // What the view held when the hidden changes began, kept up with the rows since.
    struct HiddenChanges {
        int selectedRow = -1; // -1: none
        int currentRow = -1;
    };
    // A column's width as given, and whether the user has set it by hand since.
    struct Column {
        int width = 0;
        bool byHand = false;
    };

    // Before a change to the rows: while hidden, starts gathering changes (once).
    void beforeRowChange() {
        if (!shown_ && !hidden_)
            beginHiddenChanges();
    }
    void beginHiddenChanges();
    // While hidden: `count` rows came in at `row`, so the tracked rows at or after it move.
    void trackInsertedRows(int row, int count);
    void endHiddenChanges();
    // Every row as high as one line of a cell in the view's font and style.
    void fitRowHeight();
    // The columns at their widths: as given or set by hand, and the last one, unless set by
    // hand, wider by what the list has grown beyond its first width.
    void fitColumns();
    [[nodiscard]] int fittedWidth(int column) const;
    void columnResized(int column);

    ListTableView& view_;
    ListModel* model_;                // owned by the view
    QMetaObject::Connection resized_; // the header's column resizes
    std::vector<Column> columns_;
    int firstWidth_;       // the view's width when set up: the window at its smallest
    bool fitting_ = false; // the program, not the user, resizes columns
    bool shown_ = true;
    std::optional<HiddenChanges> hidden_;
};

} // namespace parley::shell::qt
