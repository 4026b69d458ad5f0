#include "editor/entry_list.h"

#include "shell/dialog.h"
#include "shell/list_control.h"

#include <initializer_list>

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

shell::ListControl* EntryList::list() const noexcept {
    return window_.isRunning() ? list_ : nullptr;
}

void EntryList::bind() {
    list_ = window_.listControl(EntryListId);
    shell::ListControl* rows = list();
    if (rows == nullptr)
        return;
    rows->insertColumn(NumberColumn, "ID", 50);
    rows->insertColumn(MiscNameColumn, "Misc name", 100);
    rows->insertColumn(TextColumn, "Text", 400);
    rows->setCellSource(&cells_);
}

void EntryList::rebuild() {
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

void EntryList::insertNumberRows(std::uint32_t first, std::uint32_t count) {
    if (shell::ListControl* rows = list())
        static_cast<void>(
            rows->insertSourceRows(rowOf(first), static_cast<int>(count), NumberCell));
}

void EntryList::updateEntryRow(std::uint32_t index) {
    if (shell::ListControl* rows = list())
        rows->showSourceCells(rowOf(index), EntryCellsButNumber);
}

void EntryList::appendEntryRow(std::uint32_t index) {
    insertNumberRows(index, 1);
    updateEntryRow(index);
}

void EntryList::appendEntryRows(std::uint32_t first, std::uint32_t count) {
    // As appendEntryRow for each, in one insertion.
    if (shell::ListControl* rows = list())
        static_cast<void>(rows->insertSourceRows(rowOf(first), static_cast<int>(count), EveryCell));
}

void EntryList::deleteEntryRow(std::uint32_t index) {
    if (shell::ListControl* rows = list())
        rows->deleteRow(rowOf(index));
}

void EntryList::deleteRowsFrom(std::uint32_t first) {
    if (shell::ListControl* rows = list())
        while (rows->rowCount() > rowOf(first))
            rows->deleteRow(rows->rowCount() - 1);
}

void EntryList::deleteAllRows() {
    if (shell::ListControl* rows = list())
        rows->deleteAllRows();
}

std::optional<std::uint32_t> EntryList::selectedRow() const {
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

void EntryList::selectEntryRow(std::uint32_t index) {
    if (shell::ListControl* rows = list())
        rows->selectRow(rowOf(index));
}

void EntryList::hideEntryList() {
    window_.showControl(EntryListId, false);
}

void EntryList::showEntryList() {
    window_.showControl(EntryListId, true);
}

} // namespace parley::editor
