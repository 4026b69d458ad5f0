/*
 * Gives the tests entries with known contents, written straight into the table and then shown by
 * one rebuild of the list, and compares rows and entries cell by cell.
 */
#include "tests/editor/commands/editor_fixture.h"

#include <string>

namespace parley::editor::test {

talktable::EntryRecord blankRecord() {
    talktable::EntryRecord record;
    record.bytes[0] = 7;
    return record;
}

void EditorTest::fill(std::uint32_t count) {
    // Starts at the present count, so entries already there stay as they are: fill(5) on three
    // entries adds 3 and 4.
    for (std::uint32_t i = table.entryCount(); i < count; ++i) {
        table.appendBlankEntry();
        table.setMiscName(i, "name" + std::to_string(i));
        table.setEntryText(i, "text" + std::to_string(i));
    }
    window.entryList().rebuild();
}

void EditorTest::expectListMatchesTable(FakeWindow& main) const {
    RecordingListControl& list = rows(main);
    ASSERT_EQ(list.rowCount(), static_cast<int>(table.entryCount()));
    for (std::uint32_t i = 0; i < table.entryCount(); ++i) {
        const int row = static_cast<int>(i);
        const char* text = table.entryText(i);
        ASSERT_EQ(list.cellText(row, 0), std::to_string(i));
        ASSERT_EQ(list.cellText(row, 1), std::string(table.miscNameText(i))) << "row " << i;
        ASSERT_EQ(list.cellText(row, 2), std::string(text != nullptr ? text : "")) << "row " << i;
    }
}

} // namespace parley::editor::test
