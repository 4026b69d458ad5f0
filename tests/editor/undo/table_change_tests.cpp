// The steps of the history without a window: the list operations each runs, in order.

#include "editor/edit_history.h"
#include "editor/table_change.h"
#include "talktable/entry_table.h"
#include "tests/talktable/test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace parley::editor {
namespace {

using talktable::EntryTable;

// Logs every list operation as "append 3 to 5", "hide", ...
class RowLog final : public EntryRows {
public:
    std::vector<std::string> log;

    // The log names the last row, not the count: first 10 with count 3 gives "append 10 to 12".
    // The count must be at least 1 for that last row to exist.
    void appendEntryRows(std::uint32_t first, std::uint32_t count) override {
        log.push_back("append " + std::to_string(first) + " to " +
                      std::to_string(first + count - 1));
    }
    void deleteEntryRow(std::uint32_t index) override { add("delete", index); }
    void updateEntryRow(std::uint32_t index) override { add("update", index); }
    void hideEntryList() override { log.emplace_back("hide"); }
    void showEntryList() override { log.emplace_back("show"); }
    void selectEntryRow(std::uint32_t index) override { add("select", index); }

private:
    void add(const char* what, std::uint32_t index) {
        log.push_back(std::string(what) + " " + std::to_string(index));
    }
};

using Log = std::vector<std::string>;

// Numbers its entries from 0, so the table must be empty when this is called. Different names and
// texts let a content comparison notice an entry restored at the wrong index.
void fill(EntryTable& table, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        table.appendBlankEntry();
        table.setMiscName(i, "name" + std::to_string(i));
        table.setEntryText(i, "text" + std::to_string(i));
    }
}

// Each step's undo and redo keep the rows in step one by one, with the list hidden only while
// more than one row changes, and select the row concerned once it is shown.
TEST(TableChange, UndoAndRedoRunTheListOperationsOfTheirRows) {
    struct Case {
        const char* what;
        // Makes the change on a table of 10 entries and answers its step.
        std::function<std::unique_ptr<TableChange>(EntryTable&, RowLog&)> make;
        std::string name;
        Log undone;
        Log redone;
    };
    const Case cases[] = {
        {"edit",
         [](EntryTable& table, RowLog&) {
             talktable::EntryRecord record = table.entryRecord(4);
             record.setMiscName("other");
             // Besides the index, the step is given only what replaceEntry returns, so the old
             // name and text that undo puts back have to come from there.
             return entryEdit(4, table.replaceEntry(4, record, "other text"));
         },
         "edit of entry 4",
         {"update 4", "select 4"},
         {"update 4", "select 4"}},
        {"New with a gap",
         [](EntryTable& table, RowLog&) {
             for (int i = 0; i < 3; ++i)
                 table.appendBlankEntry();
             // Both bounds are included: rows 10, 11 and 12 were appended. The name calls the last
             // one the new entry and counts the other two as blanks.
             return entriesAdded(10, 12);
         },
         "new entry 12 (and 2 blank entries)",
         {"hide", "delete 12", "delete 11", "delete 10", "show", "select 9"},
         {"hide", "append 10 to 12", "show", "select 12"}},
        {"New without a gap",
         [](EntryTable& table, RowLog&) {
             table.appendBlankEntry();
             return entriesAdded(10, 10);
         },
         "new entry 10",
         {"delete 10", "select 9"},
         {"append 10 to 10", "select 10"}},
        {"Delete of one",
         [](EntryTable& table, RowLog& rows) { return removeLastEntries(table, rows, 1); },
         "delete of 1 entry",
         {"append 9 to 9", "select 9"},
         {"delete 9", "select 8"}},
        {"Delete of all, more asked for",
         [](EntryTable& table, RowLog& rows) {
             // Asks for the largest 32-bit count on a table of 10. The step must cover just the
             // entries that were there, as its name and the ten deletes of its redo show. That
             // redo ends without a select, since no row is left.
             return removeLastEntries(table, rows, 4294967295u);
         },
         "delete of 10 entries",
         {"hide", "append 0 to 9", "show", "select 0"},
         {"hide", "delete 9", "delete 8", "delete 7", "delete 6", "delete 5", "delete 4",
          "delete 3", "delete 2", "delete 1", "delete 0", "show"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh table, log and history for each case, so the entry numbers start from 10 entries
        // and the history holds one step.
        EntryTable table;
        fill(table, 10);
        const testing::TableContent before = testing::contentOf(table);
        RowLog rows;
        EditHistory history;
        history.record(c.make(table, rows));
        const testing::TableContent after = testing::contentOf(table);
        EXPECT_EQ(history.undoName(), c.name);

        // Making the change may already have logged row operations, as removeLastEntries is handed
        // the rows too. Clearing leaves only those of the undo to compare.
        rows.log.clear();
        ASSERT_TRUE(history.undo(table, rows));
        EXPECT_EQ(rows.log, c.undone);
        EXPECT_EQ(testing::contentOf(table), before);
        EXPECT_EQ(history.redoName(), c.name);
        EXPECT_FALSE(history.canUndo());

        // Drops the undo's operations, so that the redo is compared alone.
        rows.log.clear();
        ASSERT_TRUE(history.redo(table, rows));
        EXPECT_EQ(rows.log, c.redone);
        EXPECT_EQ(testing::contentOf(table), after);
        EXPECT_FALSE(history.canRedo());
        // A redo with nothing left must answer false instead of running the step a second time.
        EXPECT_FALSE(history.redo(table, rows)) << "nothing left to redo";
    }
}

} // namespace
} // namespace parley::editor
