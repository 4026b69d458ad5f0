// A change the history has no room to keep: the table stays unsaved until the next Save, even
// once undo stands where the last Open left it.

#include "editor/document.h"
#include "editor/table_change.h"
#include "talktable/entry_table.h"
#include "tests/editor/no_rows.h"
#include "tests/support/allocation_failure.h"
#include "tests/talktable/memory_file_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <utility>

namespace parley::editor {
namespace {

TEST(DocumentMemory, AChangeTheHistoryCannotKeepLeavesTheTableUnsavedUntilSave) {
    testing::MemoryFileSystem files;
    talktable::EntryTable table;
    Document document(table, &files);
    table.appendBlankEntry();
    table.appendBlankEntry();
    document.opened("/data/x.tlk", {});
    ASSERT_FALSE(document.unsaved());

    // One kept step, then one that finds no room: made before the failure is armed, so only
    // the history's own growth fails.
    talktable::EntryRecord record = table.entryRecord(0);
    document.record(entryEdit(0, table.replaceEntry(0, record, "kept")));
    std::unique_ptr<TableChange> lost = entryEdit(1, table.replaceEntry(1, record, "lost"));
    bool threw = false;
    {
        const testing::AllocationFailure noRoom(1, 0);
        try {
            document.record(std::move(lost));
        } catch (const std::bad_alloc&) {
            threw = true;
        }
    }
    ASSERT_TRUE(threw) << "the history grew without allocating";
    EXPECT_TRUE(document.unsaved());
    EXPECT_EQ(document.history().undoName(), "edit of entry 0") << "the lost step is not kept";

    // Undo takes back the one step it knows: the history stands where Open left it, but the
    // table is not what the file holds.
    NoRows rows;
    ASSERT_TRUE(document.undo(rows));
    EXPECT_FALSE(document.history().canUndo());
    EXPECT_TRUE(document.unsaved());

    document.saved();
    EXPECT_FALSE(document.unsaved());
}

} // namespace
} // namespace parley::editor
