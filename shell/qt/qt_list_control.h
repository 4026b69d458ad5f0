#pragma once

#include "shell/list_control.h"

#include <QMetaObject>
#include <QModelIndex>

#include <optional>
#include <vector>

namespace parley::shell::qt {

class ListFilterBar;
class ListModel;
class ListTableView;
class ShownRowsModel;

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
    void deleteColumn(int index) override;
    void setCellSource(const ListCellSource* source) override;
    void deleteAllRows() override;
    int insertRow(int index, std::string_view firstCell) override;
    int insertSourceRows(int index, int count, ListColumns columns) override;
    void setCellText(int row, int column, std::string_view text) override;
    void showSourceCells(int row, ListColumns columns) override;
    void deleteRow(int index) override;
    void selectRow(int row) override;
    [[nodiscard]] int nextSelectedRow(int from) const override;

    void setFilterListener(ListFilterListener* listener) override;
    void showFilterBar(bool shown) override;
    [[nodiscard]] bool filterBarShown() const override;
    void setFilterChoices(std::vector<std::string> labels) override;
    void setRowFilter(ListRowFilter shows) override;
    [[nodiscard]] bool rowShown(int row) const override;
    // The bar, once it was first shown (else nullptr).
    [[nodiscard]] ListFilterBar* filterBar() const noexcept { return bar_; }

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

    // The view's index of a row in column 0 (invalid for a row the filter hides), and the row
    // of a view's index: the rows are the model's, whatever the view shows.
    [[nodiscard]] QModelIndex viewIndex(int row) const;
    [[nodiscard]] int rowOf(const QModelIndex& index) const;
    // The view shows model (nullptr: the rows' model), the selected and current rows kept.
    void showModel(ShownRowsModel* shown);
    // Selects the kept row if it is on screen (and scrolls it into view), the current row
    // restored too.
    void restoreSelection(int current);
    void makeFilterBar();
    void filterBarChanged();

    ListTableView& view_;
    ListModel* model_;                // owned by the view
    QMetaObject::Connection resized_; // the header's column resizes
    std::vector<Column> columns_;
    int firstWidth_;       // the view's width when set up: the window at its smallest
    bool fitting_ = false; // the program, not the user, resizes columns
    bool shown_ = true;
    std::optional<HiddenChanges> hidden_;
    ShownRowsModel* shownRows_ = nullptr; // while a filter is set; owned by the view
    ListFilterBar* bar_ = nullptr;        // owned by the view's window
    ListFilterListener* filterListener_ = nullptr;
    // The row last selected under the filter, kept while the filter hides it, to be selected
    // again when it shows (-1: none).
    int keptSelection_ = -1;
};

} // namespace parley::shell::qt
