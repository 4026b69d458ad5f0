// The document's unsaved state through the commands that change the table, undo it, open and
// save it.

#include "tests/editor/commands/editor_fixture.h"
#include "tests/talktable/test_support.h"

#include <string>
#include <vector>

namespace parley::editor::test {
namespace {

using testing::RecordBytes;

constexpr const char* File = "/data/x.tlk";

std::string threeEntries() {
    return testing::writtenForm({{6, "a", 0, 0, 0}, {6, "b", 0, 0, 0}, {6, "c", 0, 0, 0}},
                                {"one", "two", "three"});
}

class UnsavedTableTest : public EditorTest {
protected:
    // Subscribes before a test opens anything, so the first value in told comes from that test's
    // first Open or change. The subscription id is dropped: the listener stays for the whole test,
    // and the this it captures is the fixture that also holds told.
    void SetUp() override {
        files.setFile(File, threeEntries());
        static_cast<void>(window.document().unsavedState().subscribe(
            [this](const UnsavedState& state) { told.push_back(state.unsaved()); }));
    }
    [[nodiscard]] bool unsaved() const { return window.document().unsaved(); }

    // What unsaved() gave at each notification, in order. A change that does not flip the state is
    // told too, so equal values may follow one another, and the size counts notifications, not
    // flips.
    std::vector<bool> told;
};

TEST_F(UnsavedTableTest, UndoingBackToTheOpenedOrSavedTableMakesItSavedAgain) {
    run([&](FakeWindow& main) {
        open(main, File);
        EXPECT_FALSE(unsaved()) << "just opened";

        // The answer is queued before the double click that opens the editor. The name changes and
        // nullopt leaves the text alone, which is enough for one step.
        answerEditor("renamed", std::nullopt);
        rows(main).selectRow(1);
        main.doubleClick(EntryListId);
        EXPECT_TRUE(unsaved()) << "edited";
        ASSERT_TRUE(main.pressKey("Ctrl+Z"));
        EXPECT_FALSE(unsaved()) << "undone to the opened table";
        ASSERT_TRUE(main.pressKey("Ctrl+Y"));
        EXPECT_TRUE(unsaved()) << "redone";

        // The save moves the saved position from before the edit to after it, so from here on the
        // same undo and redo give the opposite results.
        main.click(SaveButtonId);
        EXPECT_FALSE(unsaved()) << "saved";
        ASSERT_TRUE(main.pressKey("Ctrl+Z"));
        EXPECT_TRUE(unsaved()) << "undone past the save";
        ASSERT_TRUE(main.pressKey("Ctrl+Shift+Z"));
        EXPECT_FALSE(unsaved()) << "redone to the saved table";

        // A new step where the undone one was is not the saved table, though it stands at
        // the same depth of the history.
        ASSERT_TRUE(main.pressKey("Ctrl+Z"));
        // Deleting one entry asks no question, so the number is the one answer queued. This step
        // drops the redo step that led to the saved table; undoing it gives the entries as opened,
        // while the file holds the renamed one.
        answerNumber("1");
        main.click(DeleteButtonId);
        EXPECT_TRUE(unsaved());
        ASSERT_TRUE(main.pressKey("Ctrl+Z"));
        EXPECT_TRUE(unsaved()) << "the saved state cannot be redone any more";
    });
    EXPECT_FALSE(told.empty());
    EXPECT_EQ(told.front(), false) << "Open tells first";
}

TEST_F(UnsavedTableTest, WhatChangesNothingLeavesTheTableSaved) {
    run([&](FakeWindow& main) {
        open(main, File);
        // Taken after the Open, which tells the listener itself.
        const std::size_t before = told.size();
        answerEditor(std::nullopt, std::nullopt, EntryEditCancelId);
        rows(main).selectRow(0);
        main.doubleClick(EntryListId);
        answerNumber("2");
        shell.answerMessage(shell::AnswerNo); // delete two? No
        main.click(DeleteButtonId);
        EXPECT_FALSE(unsaved()) << window.document().history().undoName();
        EXPECT_EQ(told.size(), before) << "no change, nothing told";
    });
}

TEST_F(UnsavedTableTest, ATableWithEntriesAndNoFileIsUnsaved) {
    run([&](FakeWindow& main) {
        EXPECT_FALSE(unsaved()) << "a new run's empty table";
        // 0 is the count of the empty table, so New appends entry 0 instead of editing an existing
        // one.
        answerNumber("0");
        answerEditor("new", "entry");
        main.click(NewButtonId);
        EXPECT_TRUE(unsaved());
        ASSERT_TRUE(main.pressKey("Ctrl+Z"));
        EXPECT_FALSE(unsaved()) << "empty again: nothing to keep";
        ASSERT_TRUE(main.pressKey("Ctrl+Y"));

        // Save as a file: saved; Open of a file that cannot be opened keeps the table but
        // names another file, which does not hold it.
        shell.answerFileDialog("/data/new.tlk");
        main.click(SaveAsButtonId);
        EXPECT_FALSE(unsaved());
        shell.answerFileDialog("/data/missing.tlk");
        shell.answerMessage(shell::AnswerOk); // "Cannot open file"
        main.click(OpenButtonId);
        EXPECT_EQ(window.currentPath(), "/data/missing.tlk");
        EXPECT_TRUE(unsaved());
    });
}

TEST_F(UnsavedTableTest, ARefusedOpenLeavesTheStateAsItWas) {
    files.setFile("/data/bad.tlk", "TLK V3.0 and nothing a table needs");
    run([&](FakeWindow& main) {
        open(main, File);
        // The table is made unsaved first, so a refused Open that reset the state would show.
        // Unlike a file that cannot be opened, one with bad content leaves the current path as
        // well.
        answerNumber("1");
        main.click(DeleteButtonId);
        ASSERT_TRUE(unsaved());
        shell.answerFileDialog("/data/bad.tlk");
        shell.answerMessage(shell::AnswerOk);
        main.click(OpenButtonId);
        EXPECT_EQ(window.currentPath(), File);
        EXPECT_TRUE(unsaved());
        // The step is still there to undo, and undoing it lands on the saved position: the refused
        // Open kept both.
        ASSERT_TRUE(main.pressKey("Ctrl+Z"));
        EXPECT_FALSE(unsaved());
    });
}

} // namespace
} // namespace parley::editor::test
