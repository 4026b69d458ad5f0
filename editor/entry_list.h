#pragma once

#include "editor/entry_cells.h"
#include "editor/table_change.h"
#include "talktable/entry_table.h"

#include <cstdint>
#include <optional>

namespace parley::shell {
class Dialog;
class ListControl;
} // namespace parley::shell

namespace parley::editor {

inline constexpr int EntryListId = 1000;

// The main window's entry list (control EntryListId) kept in step with the table: row i
// always shows entry i, its cells read from the table by the list's cell source. Every
// operation does nothing while the window does not run.
class EntryList final : public EntryRows {
public:
    EntryList(shell::Dialog& window, const talktable::EntryTable& table) noexcept
        : window_(window), cells_(table), table_(table) {}

    // Once the window runs: takes its list control and makes the three columns.
    void bind();

    // One row for each entry of the table, all rows in one insertion, the list hidden meanwhile.
    void rebuild();
    // Rows for entries first to first + count - 1 that show only their numbers, in one
    // insertion (New's blank entries).
    void insertNumberRows(std::uint32_t first, std::uint32_t count);
    // A row for entry index, appended, that shows all its cells.
    void appendEntryRow(std::uint32_t index);
    void appendEntryRows(std::uint32_t first, std::uint32_t count) override;
    void updateEntryRow(std::uint32_t index) override;
    void deleteEntryRow(std::uint32_t index) override;
    // Deletes every row from `first` on, the last one first.
    void deleteRowsFrom(std::uint32_t first);
    void deleteAllRows();
    void hideEntryList() override;
    void showEntryList() override;
    // Selects the row and scrolls it into view.
    void selectEntryRow(std::uint32_t index) override;
    [[nodiscard]] std::optional<std::uint32_t> selectedRow() const;

private:
    // The bound list while the window runs, else nullptr.
    [[nodiscard]] shell::ListControl* list() const noexcept;

    shell::Dialog& window_;
    shell::ListControl* list_ = nullptr;
    EntryCells cells_;
    const talktable::EntryTable& table_;
};

} // namespace parley::editor
