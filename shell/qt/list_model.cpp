#include "shell/qt/list_model.h"

#include "shell/qt/cp1252.h"

#include <algorithm>
#include <cstring>
#include <iterator>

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
    return parent.isValid() ? 0 : rowTotal();
}

QModelIndex ListModel::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || row >= rowTotal() || column < 0 || column >= columns())
        return {};
    return createIndex(row, column);
}

int ListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns();
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowTotal() || index.column() >= columns())
        return {};
    if (role == Qt::DisplayRole)
        return cellDisplayText(rows_.cell(index.row(), index.column()));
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
    if (!quiet_)
        beginInsertColumns({}, index, index);
    headings_.insert(headings_.begin() + index, std::string(heading));
    rows_.insertEmptyColumn(index);
    if (!quiet_)
        endInsertColumns();
    return index;
}

void ListModel::removeAllRows() {
    if (rows_.size() == 0)
        return;
    if (quiet_) {
        // Quiet changes are usually a rebuild: the rows that follow reuse the room.
        rows_.clearKeepingRoom();
        return;
    }
    // One removal rather than a reset: a reset would also reset the header's column widths.
    beginRemoveRows({}, 0, rowTotal() - 1);
    rows_.clear();
    endRemoveRows();
}

void ListModel::insertRowTold(int index, std::string_view firstCell) {
    beginInsertRows({}, index, index);
    rows_.insert(index, firstCell);
    endInsertRows();
}

void ListModel::tellCellChanged(int row, int column) {
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void ListModel::removeRow(int index) {
    if (index < 0 || index >= rowTotal())
        return;
    if (!quiet_)
        beginRemoveRows({}, index, index);
    rows_.erase(index);
    if (!quiet_)
        endRemoveRows();
}

void ListModel::beginQuietChanges() {
    if (quiet_)
        return;
    beginResetModel();
    quiet_ = true;
}

void ListModel::endQuietChanges() {
    if (!quiet_)
        return;
    quiet_ = false;
    rows_.releaseSpareRoom();
    endResetModel();
}

std::string ListModel::cell(int row, int column) const {
    if (column >= columns())
        return {};
    return std::string(rows_.cell(row, column));
}

std::string ListModel::heading(int column) const {
    return column >= 0 && column < columns() ? headings_[toIndex(column)] : std::string();
}

} // namespace parley::shell::qt
