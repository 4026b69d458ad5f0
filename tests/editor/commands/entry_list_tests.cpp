// The entry list object on a recording list: the columns it makes, the rows each operation
// gives, and that a whole table goes in with one insertion while the list is hidden.

#include "tests/editor/commands/editor_fixture.h"
#include "tests/talktable/test_support.h"

#include <string>
#include <vector>

namespace parley::editor::test {
namespace {

using Log = std::vector<std::string>;

using EntryListTest = EditorTest;

TEST_F(EntryListTest, BindMakesTheThreeColumnsOverTheTable) {
    run([&](FakeWindow& main) {
        RecordingListControl& list = rows(main);
        ASSERT_EQ(list.columnCount(), 3);
        EXPECT_EQ(list.columnHeading(0), "ID");
        EXPECT_EQ(list.columnWidth(0), 50);
        EXPECT_EQ(list.columnHeading(1), "Misc name");
        EXPECT_EQ(list.columnWidth(1), 100);
        EXPECT_EQ(list.columnHeading(2), "Text");
        EXPECT_EQ(list.columnWidth(2), 400);
        EXPECT_EQ(list.log.back(), "setCellSource") << "cells come from the table";
        EXPECT_EQ(list.rowCount(), 0);
    });
}

TEST_F(EntryListTest, ATableGoesInWithOneInsertionWhileTheListIsHidden) {
    constexpr std::uint32_t Entries = 5000;
    std::vector<testing::RecordBytes> records(Entries, {6, "n", 0, 0, 0});
    files.setFile("/data/big.tlk",
                  testing::writtenForm(records, std::vector<std::string>(Entries, "text")));
    run([&](FakeWindow& main) {
        RecordingListControl& list = rows(main);
        list.log.clear();
        open(main, "/data/big.tlk");
        EXPECT_EQ(list.log, (Log{"hide", "deleteAllRows", "insertSourceRows 0 5000", "show"}));
        EXPECT_TRUE(main.controlVisible(EntryListId));
        EXPECT_EQ(list.rowCount(), static_cast<int>(Entries));
        EXPECT_EQ(list.cellText(4999, 0), "4999");
        EXPECT_EQ(list.cellText(4999, 2), "text");

        // The cells are read from the table when shown: nothing is copied into the list.
        table.setEntryText(7, "changed");
        EXPECT_EQ(list.cellText(7, 2), "changed");
    });
}

// Row i shows entry i through every operation; numbers only until a row is updated.
TEST_F(EntryListTest, RowOperationsKeepRowIOnEntryIAndReadTheSelection) {
    run([&](FakeWindow& main) {
        fill(3);
        EntryList& entries = window.entryList();
        RecordingListControl& list = rows(main);
        EXPECT_EQ(entries.selectedRow(), std::nullopt);
        entries.selectEntryRow(2);
        EXPECT_EQ(entries.selectedRow(), 2u);

        table.appendBlankEntry();
        table.appendBlankEntry();
        table.setMiscName(4, "four");
        list.log.clear();
        entries.insertNumberRows(3, 2);
        EXPECT_EQ(list.log, (Log{"insertSourceRows 3 2"})) << "one insertion";
        EXPECT_EQ(list.rowTexts().back(), "4||") << "the number only";
        entries.updateEntryRow(4);
        EXPECT_EQ(list.rowTexts().back(), "4|four|");

        table.appendBlankEntry();
        entries.appendEntryRow(5);
        EXPECT_EQ(list.rowTexts().back(), "5||");
        expectListMatchesTable(main);

        list.log.clear();
        entries.deleteRowsFrom(3);
        EXPECT_EQ(list.log, (Log{"deleteRow 5", "deleteRow 4", "deleteRow 3"})) << "last first";
        EXPECT_EQ(list.rowCount(), 3);
        EXPECT_EQ(entries.selectedRow(), 2u);
        entries.deleteEntryRow(2);
        EXPECT_EQ(entries.selectedRow(), std::nullopt);
        entries.deleteAllRows();
        EXPECT_EQ(list.rowCount(), 0);
    });
}

// Before and after the run there is no list: every operation does nothing.
TEST_F(EntryListTest, WithoutARunningWindowNothingHappens) {
    EntryList& entries = window.entryList();
    fill(2); // its rebuild finds no list
    entries.selectEntryRow(1);
    entries.insertNumberRows(0, 2);
    entries.deleteRowsFrom(0);
    EXPECT_EQ(entries.selectedRow(), std::nullopt);
    EXPECT_EQ(table.entryCount(), 2u);
}

} // namespace
} // namespace parley::editor::test
