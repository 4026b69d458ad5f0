#pragma once

#include <QAbstractTableModel>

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
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Index arguments out of range are ignored (insertRow and insertColumn clamp).
    int insertColumn(int index, std::string_view heading);
    void removeAllRows();
    int insertRow(int index, std::string_view firstCell);
    void setCell(int row, int column, std::string_view text);
    void removeRow(int index);

    [[nodiscard]] std::string cell(int row, int column) const;
    [[nodiscard]] std::string heading(int column) const;

private:
    [[nodiscard]] int rows() const noexcept { return static_cast<int>(rows_.size()); }
    [[nodiscard]] int columns() const noexcept { return static_cast<int>(headings_.size()); }

    std::vector<std::string> headings_;
    // Cells past the end of a row's vector are empty.
    std::vector<std::vector<std::string>> rows_;
};

// What a cell shows: its first DisplayLimit bytes, line breaks as spaces (a row has room for
// one line), and an ellipsis when something was cut.
[[nodiscard]] QString cellDisplayText(std::string_view bytes);

} // namespace parley::shell::qt
