#pragma once

#include "talktable/entry_table.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace parley::editor {

// The entry list as a step keeps it in step with the table: row i shows entry i.
class EntryRows {
public:
    virtual ~EntryRows() = default;

    // Rows for entries first to first + count - 1, appended at the end of the list.
    virtual void appendEntryRows(std::uint32_t first, std::uint32_t count) = 0;
    virtual void deleteEntryRow(std::uint32_t index) = 0;
    virtual void updateEntryRow(std::uint32_t index) = 0;
    virtual void hideEntryList() = 0;
    virtual void showEntryList() = 0;
    // Selects the row and scrolls it into view.
    virtual void selectEntryRow(std::uint32_t index) = 0;
};

// Keeps the list hidden while a step of more than one row runs, so that it draws once.
class HiddenWhile {
public:
    HiddenWhile(EntryRows& rows, std::size_t count) : rows_(rows), hidden_(count > 1) {
        if (hidden_)
            rows_.hideEntryList();
    }
    ~HiddenWhile() {
        if (hidden_)
            rows_.showEntryList();
    }
    HiddenWhile(const HiddenWhile&) = delete;
    HiddenWhile& operator=(const HiddenWhile&) = delete;

private:
    EntryRows& rows_;
    bool hidden_;
};

// One change to the table, kept after it was made so that it can be taken back and made again.
// It holds what the table no longer holds (the entries as they were, or as they are again once
// undone), moved out of the table rather than copied. Undo and redo each bring back every byte
// of the records and texts concerned, the entry count and the rows, and select the row
// concerned (the last row, where the change removed rows).
class TableChange {
public:
    virtual ~TableChange() = default;

    // What the step is, for the menu: "edit of entry 7", "delete of 3 entries", ...
    [[nodiscard]] virtual std::string name() const = 0;
    // Precondition of each: the table is as the step left it (undo) or found it (redo).
    virtual void undo(talktable::EntryTable& table, EntryRows& rows) = 0;
    virtual void redo(talktable::EntryTable& table, EntryRows& rows) = 0;
};

// An edit of one entry: `before` is the entry as it was; the table holds it as edited.
[[nodiscard]] std::unique_ptr<TableChange> entryEdit(std::uint32_t index,
                                                     talktable::DetachedEntry before);

// New at `number`: the entries from `first` (the count before) up to `number` were added, the
// ones before `number` blank; the table holds them all.
[[nodiscard]] std::unique_ptr<TableChange> entriesAdded(std::uint32_t first, std::uint32_t number);

// Delete: removes the last `count` entries (at most entryCount), each with its row, the last
// first, and answers the step. The list's visibility and the title are the caller's.
[[nodiscard]] std::unique_ptr<TableChange> removeLastEntries(talktable::EntryTable& table,
                                                             EntryRows& rows, std::uint32_t count);

} // namespace parley::editor
