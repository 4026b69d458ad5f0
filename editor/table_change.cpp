/*
 * Implements the undoable changes to an entry table: an edit of one entry, entries added at the
 * end and entries removed from the end. Each change holds whatever the table does not hold at the
 * moment, and undo and redo move it across while keeping the list's rows in step. The held state
 * fits only the table as the change left it, so undo and redo must alternate, and changes be
 * undone in reverse order. entryEdit and entriesAdded record what has already been done, while
 * removeLastEntries does the removal itself.
 */
#include "editor/table_change.h"

#include <algorithm>
#include <utility>

namespace parley::editor {
namespace {

using talktable::DetachedEntries;
using talktable::DetachedEntry;
using talktable::EntryTable;

// Moves the last `count` entries out of the table into `into` in one step, then deletes their
// rows, the last one first.
void takeLast(EntryTable& table, EntryRows& rows, std::uint32_t count, DetachedEntries& into) {
    const std::uint32_t before = table.entryCount();
    into = table.takeLastEntries(count);
    // Counts from the table's real size, so just as many rows go as entries were taken. Going from
    // 10 entries to 7 deletes rows 9, 8 and 7, and no deletion shifts a row still to be deleted.
    for (std::uint32_t row = before; row > table.entryCount(); --row)
        rows.deleteEntryRow(row - 1);
}

// Puts the entries of `from` back at the end of the table in one step, then their rows in one
// insertion; `from` is left empty.
void putBack(EntryTable& table, EntryRows& rows, DetachedEntries& from) {
    // Read before the restore, since it is the index of the first entry that comes back.
    const std::uint32_t first = table.entryCount();
    table.restoreEntries(std::move(from));
    rows.appendEntryRows(first, table.entryCount() - first);
}

void selectLastRow(const EntryTable& table, EntryRows& rows) {
    // In an empty table the unsigned count minus 1 would wrap round to a huge row number.
    if (table.entryCount() > 0)
        rows.selectEntryRow(table.entryCount() - 1);
}

std::string entriesText(std::uint32_t count) {
    return std::to_string(count) + (count == 1 ? " entry" : " entries");
}

class EntryEdit final : public TableChange {
public:
    EntryEdit(std::uint32_t index, DetachedEntry before)
        : index_(index), other_(std::move(before)) {}

    [[nodiscard]] std::string name() const override {
        return "edit of entry " + std::to_string(index_);
    }
    // Either way the entry and the held state trade places.
    void undo(EntryTable& table, EntryRows& rows) override { exchange(table, rows); }
    void redo(EntryTable& table, EntryRows& rows) override { exchange(table, rows); }

private:
    void exchange(EntryTable& table, EntryRows& rows) {
        // The swap leaves the replaced state in other_, which is why the same call serves undo and
        // redo.
        table.exchangeEntry(index_, other_);
        rows.updateEntryRow(index_);
        rows.selectEntryRow(index_);
    }

    std::uint32_t index_;
    DetachedEntry other_; // the state the table does not hold
};

class EntriesAdded final : public TableChange {
public:
    EntriesAdded(std::uint32_t first, std::uint32_t number) : first_(first), number_(number) {}

    [[nodiscard]] std::string name() const override {
        std::string text = "new entry " + std::to_string(number_);
        // With first 10 and number 12, entries 10 and 11 are the blanks: "new entry 12 (and 2
        // blank entries)", and count() is 3. `number` must not be below `first`, or the unsigned
        // difference wraps.
        if (const std::uint32_t blanks = number_ - first_; blanks > 0)
            text += " (and " + std::to_string(blanks) +
                    (blanks == 1 ? " blank entry)" : " blank entries)");
        return text;
    }
    void undo(EntryTable& table, EntryRows& rows) override {
        {
            const HiddenWhile hidden(rows, count());
            // Takes entries by number from the end, so the added ones must be the table's last
            // when this runs.
            takeLast(table, rows, count(), added_);
        }
        // The inner block ends `hidden` first, so the row is selected after its destructor has
        // run.
        selectLastRow(table, rows);
    }
    void redo(EntryTable& table, EntryRows& rows) override {
        {
            const HiddenWhile hidden(rows, count());
            putBack(table, rows, added_);
        }
        rows.selectEntryRow(number_);
    }

private:
    [[nodiscard]] std::uint32_t count() const noexcept { return number_ - first_ + 1; }

    std::uint32_t first_;
    std::uint32_t number_;
    // While undone: the added entries. Empty while done.
    DetachedEntries added_;
};

class EntriesRemoved final : public TableChange {
public:
    // Asking for 5 of 3 entries removes 3, and name() then says so. redo uses the same number
    // without checking again.
    EntriesRemoved(EntryTable& table, EntryRows& rows, std::uint32_t count)
        : count_(std::min(count, table.entryCount())) {
        take(table, rows);
    }

    [[nodiscard]] std::string name() const override { return "delete of " + entriesText(count_); }
    void undo(EntryTable& table, EntryRows& rows) override {
        const std::uint32_t first = table.entryCount();
        {
            const HiddenWhile hidden(rows, count_);
            putBack(table, rows, removed_);
        }
        // Selects the first entry that came back; if none did, the selection is left alone.
        if (table.entryCount() > first)
            rows.selectEntryRow(first);
    }
    void redo(EntryTable& table, EntryRows& rows) override {
        {
            const HiddenWhile hidden(rows, count_);
            take(table, rows);
        }
        selectLastRow(table, rows);
    }

private:
    void take(EntryTable& table, EntryRows& rows) { takeLast(table, rows, count_, removed_); }

    std::uint32_t count_;
    // While done: the removed entries. Empty while undone.
    DetachedEntries removed_;
};

} // namespace

std::unique_ptr<TableChange> entryEdit(std::uint32_t index, DetachedEntry before) {
    return std::make_unique<EntryEdit>(index, std::move(before));
}

std::unique_ptr<TableChange> entriesAdded(std::uint32_t first, std::uint32_t number) {
    return std::make_unique<EntriesAdded>(first, number);
}

// The entries are already gone from the table and the list when this returns, so the caller must
// not call redo to carry out the removal.
std::unique_ptr<TableChange> removeLastEntries(EntryTable& table, EntryRows& rows,
                                               std::uint32_t count) {
    return std::make_unique<EntriesRemoved>(table, rows, count);
}

} // namespace parley::editor
