#include "editor/main_dialog.h"

#include <charconv>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace parley::editor {
namespace {

// Entry numbers stay below MaxEntries, so they always fit a row index.
int rowOf(std::uint32_t index) {
    return static_cast<int>(index);
}

constexpr auto cells(std::initializer_list<int> columns) {
    unsigned set = 0;
    for (const int column : columns)
        set |= 1U << column;
    return static_cast<shell::ListColumns>(set);
}

constexpr shell::ListColumns EveryCell = cells({NumberColumn, MiscNameColumn, TextColumn});
constexpr shell::ListColumns NumberCell = cells({NumberColumn});
constexpr shell::ListColumns EntryCellsButNumber = cells({MiscNameColumn, TextColumn});

} // namespace

std::string_view EntryCells::cellText(int row, int column) const {
    if (row < 0 || static_cast<std::uint32_t>(row) >= table_.entryCount())
        return {};
    const auto index = static_cast<std::uint32_t>(row);
    switch (column) {
    case NumberColumn: {
        const auto written = std::to_chars(digits_, digits_ + sizeof digits_, index);
        return {digits_, static_cast<std::size_t>(written.ptr - digits_)};
    }
    case MiscNameColumn:
        return table_.miscNameText(index);
    case TextColumn: {
        // Shown up to the first zero byte; a loaded text may hold one.
        const std::string_view bytes = table_.entryTextBytes(index);
        const void* zero = std::memchr(bytes.data(), '\0', bytes.size());
        return zero == nullptr
                   ? bytes
                   : bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(zero) -
                                                              bytes.data()));
    }
    default:
        return {};
    }
}

void MainDialog::createEntryColumns() {
    shell::ListControl* rows = list();
    if (rows == nullptr)
        return;
    rows->insertColumn(0, "ID", 50);
    rows->insertColumn(1, "Misc name", 100);
    rows->insertColumn(2, "Text", 400);
    rows->setCellSource(&entryCells_);
}

void MainDialog::rebuildEntryList() {
    shell::ListControl* rows = list();
    if (rows == nullptr)
        return;
    // Hidden while the rows change, so a full table draws once, when shown again. Each row
    // shows its entry's cells, as appendEntryRow would make it, all rows in one insertion.
    hideEntryList();
    rows->deleteAllRows();
    static_cast<void>(rows->insertSourceRows(0, static_cast<int>(table_.entryCount()), EveryCell));
    showEntryList();
}

void MainDialog::insertNumberRow(std::uint32_t index) {
    insertNumberRows(index, 1);
}

void MainDialog::insertNumberRows(std::uint32_t first, std::uint32_t count) {
    if (shell::ListControl* rows = list())
        static_cast<void>(
            rows->insertSourceRows(rowOf(first), static_cast<int>(count), NumberCell));
}

void MainDialog::updateEntryRow(std::uint32_t index) {
    if (shell::ListControl* rows = list())
        rows->showSourceCells(rowOf(index), EntryCellsButNumber);
}

void MainDialog::appendEntryRow(std::uint32_t index) {
    insertNumberRow(index);
    updateEntryRow(index);
}

void MainDialog::appendEntryRows(std::uint32_t first, std::uint32_t count) {
    // As appendEntryRow for each, in one insertion.
    if (shell::ListControl* rows = list())
        static_cast<void>(rows->insertSourceRows(rowOf(first), static_cast<int>(count), EveryCell));
}

void MainDialog::deleteEntryRow(std::uint32_t index) {
    if (shell::ListControl* rows = list())
        rows->deleteRow(rowOf(index));
}

std::optional<std::uint32_t> MainDialog::selectedRow() const {
    const shell::ListControl* rows = list();
    if (rows == nullptr)
        return std::nullopt;
    // The last selected row; with single selection, the one selected row. Each answer must
    // lie beyond the last, so the walk always ends.
    int found = -1;
    for (int next = rows->nextSelectedRow(-1); next > found; next = rows->nextSelectedRow(next))
        found = next;
    if (found < 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(found);
}

void MainDialog::selectEntryRow(std::uint32_t index) {
    if (shell::ListControl* rows = list())
        rows->selectRow(rowOf(index));
}

void MainDialog::hideEntryList() {
    showControl(EntryListId, false);
}

void MainDialog::showEntryList() {
    showControl(EntryListId, true);
}

} // namespace parley::editor
