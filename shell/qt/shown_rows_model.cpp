/*
 * Keeps a sorted list of the source model's row numbers that pass a filter and presents them as a
 * table of its own. Reads go from a shown row through that list to the source's cell, so only row
 * numbers are stored here. For row changes, the source's "about to" signal announces the change to
 * the views while the list is still old; the signal that follows updates the list and ends the
 * change. Sorting lets a source row be found by binary search.
 */
#include "shell/qt/shown_rows_model.h"

#include "shell/qt/list_model.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace parley::shell::qt {

ShownRowsModel::ShownRowsModel(ListModel& rows, ListRowFilter shows, QObject* parent)
    : QAbstractTableModel(parent), rows_(rows), shows_(std::move(shows)) {
    // No view can be attached yet, so this first fill needs no reset around it.
    askFilter();
    connect(&rows_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QList<int>& roles) {
                // Maps the changed range to the shown rows within it: with 1, 4 and 6 shown, a
                // change of rows 2 to 5 becomes shown row 1 alone. When the whole range is hidden,
                // last is first - 1 and nothing is emitted.
                const int first = firstShownFrom(topLeft.row());
                const int last = firstShownFrom(bottomRight.row() + 1) - 1;
                if (first <= last)
                    emit dataChanged(index(first, topLeft.column()),
                                     index(last, bottomRight.column()), roles);
            });
    connect(&rows_, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) { rowsComing(first, last); });
    connect(&rows_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { rowsCame(first, last); });
    connect(&rows_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { rowsGoing(first, last); });
    connect(&rows_, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { rowsGone(first, last); });
    connect(
        &rows_, &QAbstractItemModel::columnsAboutToBeInserted, this,
        [this](const QModelIndex&, int first, int last) { beginInsertColumns({}, first, last); });
    connect(&rows_, &QAbstractItemModel::columnsInserted, this, [this] { endInsertColumns(); });
    connect(&rows_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(&rows_, &QAbstractItemModel::modelReset, this, [this] {
        // Refilled before the reset ends, because views may read the rows again as soon as it
        // does.
        askFilter();
        endResetModel();
    });
}

void ShownRowsModel::setFilter(ListRowFilter shows) {
    beginResetModel();
    shows_ = std::move(shows);
    askFilter();
    endResetModel();
}

void ShownRowsModel::askFilter() {
    shown_.clear();
    const auto count = static_cast<std::size_t>(rows_.rowCount());
    // Rows start as shown, so without a filter all of them stay; a zero entry hides its row.
    std::vector<std::uint8_t> shows(count, 1);
    if (shows_)
        shows_(shows);
    // Room for exactly the rows shown, made at once rather than grown row by row; a narrow
    // filter after a wide one gives the room back.
    const auto kept = static_cast<std::size_t>(
        std::count_if(shows.begin(), shows.end(), [](std::uint8_t shown) { return shown != 0; }));
    if (shown_.capacity() < kept || shown_.capacity() / 2 > kept + 4096)
        std::vector<int>().swap(shown_);
    // Every row written, the place moved on past the shown ones only: no branch to mispredict
    // where shown and hidden rows alternate. The last write may go one past the shown rows.
    shown_.resize(kept + 1);
    int* next = shown_.data();
    // With flags 1, 0, 1, 0 the slots end as 0, 2, 3: row 2 overwrites row 1, and row 3 lands in
    // the spare slot that is dropped below.
    for (std::size_t row = 0; row < count; ++row) {
        *next = static_cast<int>(row);
        next += shows[row] != 0 ? 1 : 0;
    }
    shown_.pop_back();
}

int ShownRowsModel::firstShownFrom(int row) const {
    return static_cast<int>(std::lower_bound(shown_.begin(), shown_.end(), row) - shown_.begin());
}

int ShownRowsModel::modelRow(int shownRow) const {
    return shownRow >= 0 && shownRow < rowCount() ? shown_[static_cast<std::size_t>(shownRow)] : -1;
}

int ShownRowsModel::shownRow(int modelRow) const {
    const int at = firstShownFrom(modelRow);
    return at < rowCount() && shown_[static_cast<std::size_t>(at)] == modelRow ? at : -1;
}

void ShownRowsModel::showRow(int row) {
    if (row < 0 || row >= rows_.rowCount() || shownRow(row) >= 0)
        return;
    // The sorted place, since the lookups rely on ascending order without duplicates.
    const int at = firstShownFrom(row);
    beginInsertRows({}, at, at);
    shown_.insert(shown_.begin() + at, row);
    endInsertRows();
}

void ShownRowsModel::rowsComing(int first, int last) {
    const int at = firstShownFrom(first);
    beginInsertRows({}, at, at + last - first);
}

// Later rows are renumbered before the new ones go in, so the new ones are not shifted too. With
// 1, 4, 6 shown, inserting rows 3 to 4 gives 1, 6, 8 and then 1, 3, 4, 6, 8.
void ShownRowsModel::rowsCame(int first, int last) {
    const int count = last - first + 1;
    const auto at = shown_.begin() + firstShownFrom(first);
    std::for_each(at, shown_.end(), [count](int& row) { row += count; });
    std::vector<int> added(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        added[static_cast<std::size_t>(i)] = first + i;
    shown_.insert(at, added.begin(), added.end());
    endInsertRows();
}

void ShownRowsModel::rowsGoing(int first, int last) {
    const int from = firstShownFrom(first);
    const int to = firstShownFrom(last + 1);
    // Remembered for rowsGone(), as endRemoveRows() must be called only after a matching
    // beginRemoveRows().
    removing_ = from < to;
    if (removing_)
        beginRemoveRows({}, from, to - 1);
}

// Renumbering is needed even if no shown row goes. With 1, 4, 6 shown, removing rows 2 to 4 drops
// 4 and turns 6 into 3.
void ShownRowsModel::rowsGone(int first, int last) {
    const int count = last - first + 1;
    const auto from = shown_.begin() + firstShownFrom(first);
    const auto to = std::lower_bound(from, shown_.end(), last + 1);
    std::for_each(to, shown_.end(), [count](int& row) { row -= count; });
    shown_.erase(from, to);
    if (removing_)
        endRemoveRows();
    removing_ = false;
}

int ShownRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_.columnCount();
}

QVariant ShownRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    return rows_.data(rows_.index(modelRow(index.row()), index.column()), role);
}

QVariant ShownRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return rows_.headerData(section, orientation, role);
}

Qt::ItemFlags ShownRowsModel::flags(const QModelIndex& index) const {
    return index.isValid() ? rows_.flags(rows_.index(modelRow(index.row()), index.column()))
                           : Qt::NoItemFlags;
}

} // namespace parley::shell::qt
