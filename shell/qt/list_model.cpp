#include "shell/qt/list_model.h"

#include "shell/qt/cp1252.h"

#include <algorithm>

namespace parley::shell::qt {
namespace {

std::size_t toIndex(int value) {
    return static_cast<std::size_t>(value);
}

// Every column is left-aligned; item views read the alignment role as a plain int.
const QVariant LeftAligned(static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter));

} // namespace

QString cellDisplayText(std::string_view bytes) {
    const bool cut = bytes.size() > ListModel::DisplayLimit;
    if (cut)
        bytes = bytes.substr(0, ListModel::DisplayLimit);
    QString text = decodeCp1252(bytes);
    QString shown;
    shown.reserve(text.size() + 1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            shown.append(u' ');
        } else {
            shown.append(c);
        }
    }
    if (cut)
        shown.append(QChar(0x2026));
    return shown;
}

int ListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows();
}

int ListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns();
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows() || index.column() >= columns())
        return {};
    if (role == Qt::DisplayRole) {
        const std::vector<std::string>& row = rows_[toIndex(index.row())];
        if (toIndex(index.column()) >= row.size())
            return QString();
        return cellDisplayText(row[toIndex(index.column())]);
    }
    if (role == Qt::TextAlignmentRole)
        return LeftAligned;
    return {};
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columns())
        return {};
    if (role == Qt::DisplayRole)
        return decodeCp1252(headings_[toIndex(section)]);
    if (role == Qt::TextAlignmentRole)
        return LeftAligned;
    return {};
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

int ListModel::insertColumn(int index, std::string_view heading) {
    index = std::clamp(index, 0, columns());
    beginInsertColumns({}, index, index);
    headings_.insert(headings_.begin() + index, std::string(heading));
    for (std::vector<std::string>& row : rows_)
        if (toIndex(index) < row.size())
            row.insert(row.begin() + index, std::string());
    endInsertColumns();
    return index;
}

void ListModel::removeAllRows() {
    if (rows_.empty())
        return;
    // One removal rather than a reset: a reset would also reset the header's column widths.
    beginRemoveRows({}, 0, rows() - 1);
    rows_.clear();
    rows_.shrink_to_fit();
    endRemoveRows();
}

int ListModel::insertRow(int index, std::string_view firstCell) {
    index = std::clamp(index, 0, rows());
    beginInsertRows({}, index, index);
    std::vector<std::string> row;
    row.emplace_back(firstCell);
    rows_.insert(rows_.begin() + index, std::move(row));
    endInsertRows();
    return index;
}

void ListModel::setCell(int row, int column, std::string_view text) {
    if (row < 0 || row >= rows() || column < 0 || column >= columns())
        return;
    std::vector<std::string>& cells = rows_[toIndex(row)];
    if (cells.size() <= toIndex(column))
        cells.resize(toIndex(column) + 1);
    cells[toIndex(column)].assign(text);
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void ListModel::removeRow(int index) {
    if (index < 0 || index >= rows())
        return;
    beginRemoveRows({}, index, index);
    rows_.erase(rows_.begin() + index);
    endRemoveRows();
}

std::string ListModel::cell(int row, int column) const {
    if (row < 0 || row >= rows() || column < 0 || column >= columns())
        return {};
    const std::vector<std::string>& cells = rows_[toIndex(row)];
    return toIndex(column) < cells.size() ? cells[toIndex(column)] : std::string();
}

std::string ListModel::heading(int column) const {
    return column >= 0 && column < columns() ? headings_[toIndex(column)] : std::string();
}

} // namespace parley::shell::qt
