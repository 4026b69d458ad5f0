#include "editor/main_dialog.h"

#include <charconv>
#include <cstddef>
#include <string_view>

namespace parley::editor {
namespace {

// Entry numbers stay below MaxEntries, so they always fit a row index.
int rowOf(std::uint32_t index) {
    return static_cast<int>(index);
}

} // namespace

void MainDialog::createEntryColumns() {
    shell::ListControl* rows = list();
    if (rows == nullptr)
        return;
    rows->insertColumn(0, "ID", 50);
    rows->insertColumn(1, "Misc name", 100);
    rows->insertColumn(2, "Text", 400);
}

void MainDialog::rebuildEntryList() {
    shell::ListControl* rows = list();
    if (rows == nullptr)
        return;
    // Hidden while the rows change, so a full table draws once, when shown again.
    hideEntryList();
    rows->deleteAllRows();
    const std::uint32_t count = table_.entryCount();
    for (std::uint32_t i = 0; i < count; ++i)
        appendEntryRow(i);
    showEntryList();
}

void MainDialog::insertNumberRow(std::uint32_t index) {
    if (shell::ListControl* rows = list()) {
        // Decimal digits of a 32-bit number fit ten bytes; no string to allocate per row.
        char digits[10];
        const auto written = std::to_chars(digits, digits + sizeof digits, index);
        static_cast<void>(rows->insertRow(
            rowOf(index),
            std::string_view(digits, static_cast<std::size_t>(written.ptr - digits))));
    }
}

void MainDialog::updateEntryRow(std::uint32_t index) {
    shell::ListControl* rows = list();
    if (rows == nullptr)
        return;
    rows->setCellText(rowOf(index), 1, table_.miscNameText(index));
    rows->setCellText(rowOf(index), 2, table_.entryText(index));
}

void MainDialog::appendEntryRow(std::uint32_t index) {
    insertNumberRow(index);
    updateEntryRow(index);
}

void MainDialog::appendEntryRows(std::uint32_t first, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i)
        appendEntryRow(first + i);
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
