#pragma once

#include "shell/list_control.h"

class QTreeView;

namespace parley::shell::qt {

class ListModel;

// The list control: a tree-style view without branches over our own rows (a table view's
// row removal grows with the row count, which 120000 one-by-one removals cannot afford).
class QtListControl final : public ListControl {
public:
    // Sets up view as a report-style list showing a new model of its own.
    explicit QtListControl(QTreeView& view);

    [[nodiscard]] QTreeView& view() const noexcept { return view_; }
    [[nodiscard]] ListModel& model() const noexcept { return *model_; }

    void insertColumn(int index, std::string_view heading, int widthPixels) override;
    void deleteAllRows() override;
    int insertRow(int index, std::string_view firstCell) override;
    void setCellText(int row, int column, std::string_view text) override;
    void deleteRow(int index) override;
    [[nodiscard]] int nextSelectedRow(int from) const override;

    [[nodiscard]] int rowCount() const override;
    [[nodiscard]] int columnCount() const override;
    [[nodiscard]] std::string cellText(int row, int column) const override;
    [[nodiscard]] std::string columnHeading(int column) const override;
    [[nodiscard]] int columnWidth(int column) const override;

private:
    QTreeView& view_;
    ListModel* model_; // owned by the view
};

} // namespace parley::shell::qt
