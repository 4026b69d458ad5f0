// The Edit (double-click), New and Delete commands: what each asks, stores and shows.

#include "talktable/talk_table_file.h"
#include "tests/editor/commands/editor_fixture.h"
#include "tests/talktable/test_support.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace parley::editor::test {
namespace {

using talktable::EntryRecord;
using talktable::MaxEntries;

// The button value that the fixture's leave turns into cancel() on the dialog instead of a click,
// so it takes another way out than EntryEditCancelId, which clicks the button.
constexpr int Esc = 0;

// ---- Edit ----

using EditTest = EditorTest;

// OK after a change stores the text, brings stringSize and flags byte 0 up to date (bytes
// 1-3 as loaded) and refreshes the row; the name decides between 6 and 7.
TEST_F(EditTest, DoubleClickThenOkStoresTheEntryAndRefreshesItsRow) {
    struct Case {
        const char* name;
        std::uint8_t flags;
    };
    // Both rounds use the same table; run empties it first, so fill(10) makes the ten entries anew
    // and the second round sees nothing of "Smith".
    for (const Case c : {Case{"Smith", 6}, Case{"", 7}}) {
        run([&](FakeWindow& main) {
            fill(10);
            // Marks in two of the bytes that OK must leave alone. With zeros there, a command that
            // rewrote all the flags bytes would go unnoticed.
            table.entryRecord(7).bytes[1] = 0x12;
            table.entryRecord(7).bytes[3] = 0x34;
            Shown shown;
            // Only queues the answer; it runs inside the double-click below, and shown is filled
            // then. The order matters: an answer given after the double-click would come too late
            // for the dialog.
            answerEditor(c.name, "new\r\ntext", EntryEditOkId, &shown);
            rows(main).selectRow(7);
            main.doubleClick(EntryListId);
            EXPECT_EQ(shown.title, "Entry #7");
            EXPECT_EQ(shown.name, "name7");
            EXPECT_EQ(shown.field, "text7");
            EXPECT_STREQ(table.entryText(7), "new\ntext");
            const EntryRecord& record = table.entryRecord(7);
            // The box gave "new", CR LF, "text", nine characters; the line break is stored as a
            // single LF, so the size is 3 + 1 + 4 = 8.
            EXPECT_EQ(record.stringSize(), 8u);
            EXPECT_EQ(record.bytes[0], c.flags);
            EXPECT_EQ(record.bytes[1], 0x12);
            EXPECT_EQ(record.bytes[3], 0x34);
            EXPECT_EQ(table.miscNameText(7), c.name);
            expectListMatchesTable(main);
        });
    }
}

// Cancel keeps text and name, but the flags still follow the name.
TEST_F(EditTest, DoubleClickThenCancelKeepsTheEntry) {
    run([&](FakeWindow& main) {
        fill(4);
        // Puts name and flags at odds: the name is empty, which calls for 7. Cancel has to bring
        // byte 0 from 6 to 7 while it throws away both typed texts, so the check below tells this
        // update from a record left untouched.
        table.setMiscName(2, ""); // flags byte 0 still says 6
        window.entryList().rebuild();
        Shown shown;
        answerEditor("Other", "other", EntryEditCancelId, &shown);
        rows(main).selectRow(2);
        main.doubleClick(EntryListId);
        EXPECT_TRUE(shown.opened);
        EXPECT_STREQ(table.entryText(2), "text2");
        EXPECT_EQ(table.entryRecord(2).stringSize(), 5u);
        EXPECT_EQ(table.entryRecord(2).bytes[0], 7);
        EXPECT_EQ(table.miscNameText(2), "");
        expectListMatchesTable(main);
    });
}

// Nothing selected: nothing to edit, nothing asked (an unexpected dialog fails the test).
TEST_F(EditTest, DoubleClickWithoutSelectionDoesNothing) {
    run([&](FakeWindow& main) {
        fill(3);
        ASSERT_FALSE(window.entryList().selectedRow().has_value());
        main.doubleClick(EntryListId);
        // The same command without the list in between, so the missing selection has to be handled
        // in the command itself and not just by the double-click.
        window.editCommand();
        EXPECT_TRUE(shell.dialogsRun.empty());
        expectListMatchesTable(main);
    });
}

// A loaded text too long for the usual limits comes back whole from Cancel and unchanged OK.
TEST_F(EditTest, OversizeLoadedTextSurvivesCancelAndUnchangedOk) {
    std::string big;
    for (int i = 0; i < 35000; ++i)
        big += "ab\n"; // 105000 bytes, 140000 in the box
    for (const int button : {EntryEditCancelId, EntryEditOkId}) {
        run([&](FakeWindow& main) {
            fill(2);
            table.setEntryText(1, big);
            window.entryList().rebuild();
            Shown shown;
            // Neither box is written to, so the OK round returns exactly what the editor had put
            // in the box, and a limit applied when filling it or reading it back would shorten the
            // entry.
            answerEditor(std::nullopt, std::nullopt, button, &shown);
            rows(main).selectRow(1);
            window.editCommand();
            EXPECT_TRUE(shown.opened);
            // One CR is added for each of the 35000 line breaks: 105000 + 35000 = 140000.
            EXPECT_EQ(shown.field.size(), big.size() + 35000) << "line breaks as CR LF";
            EXPECT_EQ(table.entryTextBytes(1), big) << button;
            EXPECT_EQ(table.entryRecord(1).stringSize(), big.size());
        });
    }
}

// The editor takes a text up to its first zero byte, so whichever way it is left, the entry
// keeps only that much.
TEST_F(EditTest, ATextWithAZeroByteIsCutAtItOnEveryWayOut) {
    // The length is given because a string made from the literal alone would end at the zero byte:
    // 6 bytes of "before", the zero and 5 of "after" make 12.
    const std::string loaded("before\0after", 12);
    files.setFile("/data/zero.tlk",
                  testing::writtenForm(std::vector<testing::RecordBytes>(2), {"first", loaded}));
    for (const int button : {EntryEditOkId, EntryEditCancelId, Esc}) {
        run([&](FakeWindow& main) {
            open(main, "/data/zero.tlk");
            // Loading keeps all 12 bytes, so the cut seen further down is the editor's doing and
            // not the reader's.
            ASSERT_EQ(table.entryTextBytes(1), loaded);
            Shown shown;
            answerEditor(std::nullopt, std::nullopt, button, &shown);
            rows(main).selectRow(1);
            main.doubleClick(EntryListId);
            EXPECT_EQ(shown.field, "before") << button;
            EXPECT_EQ(table.entryTextBytes(1), "before") << button;
            EXPECT_EQ(table.entryRecord(1).stringSize(), 6u) << button;
            EXPECT_EQ(table.entryTextBytes(0), "first");
            expectListMatchesTable(main);
        });
    }
}

// ---- New ----

using NewTest = EditorTest;

TEST_F(NewTest, OnAnEmptyTableThePresetZeroAddsEntryZero) {
    run([&](FakeWindow& main) {
        Shown prompt;
        Shown editor;
        // New asks twice, first for the number and then for the entry, so two answers are queued.
        // The number is left as preset, which is the entry count: 0 on an empty table.
        answerNumber(std::nullopt, EntryNumberOkId, &prompt);
        answerEditor("first", "hello\r\nthere", EntryEditOkId, &editor);
        main.click(NewButtonId);
        ASSERT_EQ(table.entryCount(), 1u);
        EXPECT_EQ(prompt.field, "0");
        EXPECT_EQ(editor.title, "Entry #0");
        EXPECT_EQ(editor.name, "");
        EXPECT_EQ(editor.field, "");
        EXPECT_STREQ(table.entryText(0), "hello\nthere");
        EXPECT_EQ(table.entryRecord(0).bytes[0], 6);
        expectListMatchesTable(main);
        EXPECT_TRUE(main.controlVisible(EntryListId));
    });
}

TEST_F(NewTest, BeyondTheEndFillsTheGapWithBlankEntries) {
    run([&](FakeWindow& main) {
        fill(3);
        Shown prompt;
        Shown editor;
        // With three entries, 0 to 2, the number 5 leaves a gap of 3 and 4. Both are added blank
        // before entry 5, so the table ends with six entries.
        answerNumber("5", EntryNumberOkId, &prompt);
        answerEditor("five", "5", EntryEditOkId, &editor, [&](FakeWindow&) {
            // The gap rows are in place, and the list shown, while the editor is open.
            RecordingListControl& list = rows(main);
            // Rows 0 to 4: the row of entry 5 itself is not there yet while its editor is open. It
            // has come by the time the list is compared with all six entries at the end.
            EXPECT_EQ(list.rowCount(), 5);
            EXPECT_EQ(list.cellText(3, 0), "3");
            EXPECT_EQ(list.cellText(4, 0), "4");
            EXPECT_EQ(list.cellText(4, 1), "");
            EXPECT_EQ(list.cellText(4, 2), "");
            EXPECT_TRUE(main.controlVisible(EntryListId));
        });
        main.click(NewButtonId);
        ASSERT_EQ(table.entryCount(), 6u);
        EXPECT_EQ(prompt.field, "3");
        EXPECT_EQ(editor.title, "Entry #5");
        for (const std::uint32_t gap : {3u, 4u}) {
            EXPECT_EQ(table.entryRecord(gap), blankRecord());
            EXPECT_STREQ(table.entryText(gap), "");
        }
        EXPECT_EQ(table.miscNameText(5), "five");
        expectListMatchesTable(main);
    });
}

TEST_F(NewTest, BelowTheCountEditsThatEntryAndKeepsTheSelection) {
    run([&](FakeWindow& main) {
        fill(5);
        // Row 3 is selected but entry 1 is asked for. The typed number decides what is edited, and
        // the selection is still on 3 afterwards.
        rows(main).selectRow(3);
        Shown editor;
        answerNumber("1");
        answerEditor(std::nullopt, "changed", EntryEditOkId, &editor);
        main.click(NewButtonId);
        EXPECT_EQ(editor.title, "Entry #1");
        EXPECT_EQ(editor.name, "name1");
        EXPECT_EQ(editor.field, "text1");
        EXPECT_EQ(table.entryCount(), 5u);
        EXPECT_STREQ(table.entryText(1), "changed");
        EXPECT_EQ(window.entryList().selectedRow(), 3u);
        expectListMatchesTable(main);
        EXPECT_TRUE(main.controlVisible(EntryListId));
    });
}

TEST_F(NewTest, NumbersFrom120000AreRefused) {
    // 120000 is the first number refused. The other two are 2^32 - 1 and 2^31, which turn negative
    // in a signed 32-bit integer: a signed comparison with the limit would let them through.
    for (const char* typed : {"120000", "4294967295", "2147483648"}) {
        run([&](FakeWindow& main) {
            fill(3);
            shell.messages.clear();
            // Just the number and the message box get an answer, none is queued for an editor: the
            // refusal has to come before the editor opens and before any gap is filled, so the
            // count stays 3.
            answerNumber(typed);
            shell.answerMessage(shell::AnswerOk);
            main.click(NewButtonId);
            ASSERT_EQ(shell.messages.size(), 1u) << typed;
            EXPECT_EQ(shell.messages[0].text, "Maximum entry number exceeded");
            EXPECT_EQ(shell.messages[0].caption, "120000 limit");
            EXPECT_EQ(shell.messages[0].style, shell::MessageExclamationOk);
            EXPECT_EQ(table.entryCount(), 3u);
            expectListMatchesTable(main);
            EXPECT_TRUE(main.controlVisible(EntryListId));
        });
    }
}

// Esc in the prompt keeps the preset entryCount: a new last entry, kept blank on Cancel.
TEST_F(NewTest, EscapeInThePromptAddsEntryCount) {
    run([&](FakeWindow& main) {
        fill(10);
        Shown editor;
        // The "2" is typed into the field and then dropped by Esc. The command goes on with the
        // preset 10 instead of stopping, so entry 10 is added and entry 2 keeps its text.
        answerNumber("2", Esc);
        answerEditor("dropped", "dropped", EntryEditCancelId, &editor);
        main.click(NewButtonId);
        // Cancel in the editor does not take the new entry back: the table has grown from 10 to
        // 11, and entry 10 stays as a blank record.
        ASSERT_EQ(table.entryCount(), 11u);
        EXPECT_EQ(editor.title, "Entry #10");
        EXPECT_EQ(table.entryRecord(10), blankRecord());
        EXPECT_STREQ(table.entryText(10), "");
        EXPECT_STREQ(table.entryText(2), "text2");
        expectListMatchesTable(main);
    });
}

TEST_F(NewTest, Number119999FillsTheTable) {
    run([&](FakeWindow& main) {
        fill(3);
        Shown editor;
        // The highest number allowed. Entries 3 to 119998 are filled in as blanks, 119996 of them,
        // and 60000 is looked at below as a sample from their middle.
        answerNumber("119999");
        answerEditor("last", "the end", EntryEditOkId, &editor);
        main.click(NewButtonId);
        ASSERT_EQ(table.entryCount(), MaxEntries);
        EXPECT_EQ(editor.title, "Entry #119999");
        RecordingListControl& list = rows(main);
        EXPECT_EQ(list.rowCount(), static_cast<int>(MaxEntries));
        EXPECT_EQ(list.cellText(119999, 0), "119999");
        EXPECT_EQ(list.cellText(119999, 1), "last");
        EXPECT_EQ(list.cellText(60000, 0), "60000");
        EXPECT_EQ(list.cellText(60000, 2), "");
        EXPECT_EQ(table.entryRecord(60000), blankRecord());

        // A full table: every number below 120000 now edits an existing entry.
        for (const char* typed : {"5", "119999"}) {
            Shown reopened;
            answerNumber(typed);
            // Left by Cancel with nothing typed, so the reopened entries keep their contents; the
            // last one still shows "the end" after the loop.
            answerEditor(std::nullopt, std::nullopt, EntryEditCancelId, &reopened);
            main.click(NewButtonId);
            EXPECT_EQ(reopened.title, std::string("Entry #") + typed);
            EXPECT_EQ(table.entryCount(), MaxEntries);
        }
        EXPECT_EQ(list.rowCount(), static_cast<int>(MaxEntries));
        EXPECT_EQ(list.cellText(119999, 2), "the end");
    });
}

// ---- Delete ----

using DeleteTest = EditorTest;

// Counts that end up as one entry, or none: removed at once, no question, title unchanged.
TEST_F(DeleteTest, OneOrNoEntryGoesWithoutAQuestion) {
    struct Case {
        std::uint32_t entries;
        std::optional<std::string> typed;
        int button;
        std::uint32_t left;
    };
    // The number is how many entries to remove from the end, and it is limited to the entries
    // there are before the command decides whether to ask. So "5" on one entry means one and
    // 4294967295 on an empty table means none, and neither raises the question.
    const Case cases[] = {
        {0, std::nullopt, EntryNumberOkId, 0},                     // empty table, preset 1
        {10, std::nullopt, EntryNumberOkId, 9}, {10, "5", Esc, 9}, // Esc keeps the preset 1
        {1, "5", EntryNumberOkId, 0},                              // limited to the one entry
        {0, "4294967295", EntryNumberOkId, 0},
    };
    for (const Case& c : cases) {
        run([&](FakeWindow& main) {
            fill(c.entries);
            const std::string title = main.title();
            // The number of titles is kept besides the title itself: a title set to "Deleting..."
            // and put back at once would pass the comparison of the text but lengthen this list.
            const std::size_t titles = main.titles().size();
            Shown prompt;
            answerNumber(c.typed, c.button, &prompt);
            main.click(DeleteButtonId);
            EXPECT_EQ(prompt.field, "1");
            EXPECT_TRUE(shell.messages.empty()) << "no question";
            EXPECT_EQ(table.entryCount(), c.left) << c.entries << " entries, " << c.button;
            expectListMatchesTable(main);
            EXPECT_EQ(main.title(), title);
            EXPECT_EQ(main.titles().size(), titles);
            EXPECT_TRUE(main.controlVisible(EntryListId));
        });
    }
}

// Two or more after Yes: the last entries with their rows, "Deleting..." until the timer.
TEST_F(DeleteTest, SeveralEntriesGoAfterYes) {
    struct Case {
        const char* typed;
        const char* named; // the count the question names
        std::uint32_t left;
    };
    // 2 is the smallest count that asks. 25, 2147483648 and 4294967295 are all limited to the 10
    // entries there are, and the question names the limited count, not the typed one.
    for (const Case c : {Case{"3", "3", 7}, Case{"25", "10", 0}, Case{"4294967295", "10", 0},
                         Case{"2147483648", "10", 0}, Case{"10", "10", 0}, Case{"2", "2", 8}}) {
        run([&](FakeWindow& main) {
            fill(10);
            shell.messages.clear();
            answerNumber(c.typed);
            shell.answerMessage(shell::AnswerYes);
            main.click(DeleteButtonId);
            EXPECT_EQ(table.entryCount(), c.left) << c.typed;
            ASSERT_EQ(shell.messages.size(), 1u);
            EXPECT_EQ(shell.messages[0].text, std::string("You are about to delete the last ") +
                                                  c.named + " entries. Are you sure?");
            EXPECT_EQ(shell.messages[0].caption, "Warning");
            EXPECT_EQ(shell.messages[0].style, shell::MessageExclamationYesNo);
            EXPECT_EQ(main.title(), "Deleting...");
            expectListMatchesTable(main);
            EXPECT_TRUE(main.controlVisible(EntryListId));
            ASSERT_TRUE(main.timerPending(TitleTimerId));
            // The timer is fired by hand, so the test does not wait for it. It runs once: the
            // normal title is back and no further tick is pending.
            ASSERT_TRUE(main.fireTimer(TitleTimerId));
            EXPECT_EQ(main.title(), window.normalTitle());
            EXPECT_FALSE(main.timerPending(TitleTimerId));
        });
    }
}

TEST_F(DeleteTest, NoToTheQuestionKeepsEverything) {
    run([&](FakeWindow& main) {
        fill(10);
        const std::string title = main.title();
        answerNumber("3");
        shell.answerMessage(shell::AnswerNo);
        main.click(DeleteButtonId);
        ASSERT_EQ(shell.messages.size(), 1u);
        EXPECT_EQ(shell.messages[0].text,
                  "You are about to delete the last 3 entries. Are you sure?");
        EXPECT_EQ(table.entryCount(), 10u);
        expectListMatchesTable(main);
        EXPECT_EQ(main.title(), title);
        // With "No" the title never became "Deleting...", so there must be no timer left to put it
        // back.
        EXPECT_FALSE(main.timerPending(TitleTimerId));
    });
}

// Freed numbers come back as fresh blank entries, nothing of the removed ones.
TEST_F(DeleteTest, NewAfterDeleteMakesFreshBlankEntries) {
    run([&](FakeWindow& main) {
        fill(10);
        // Marks a byte that is 0 in a blank record. If a freed record were used again without
        // being cleared, the mark would show up in the comparison with blankRecord below.
        for (std::uint32_t i = 0; i < 10; ++i)
            table.entryRecord(i).bytes[EntryRecord::TrailerAt] = 0x5A; // as a file could give
        answerNumber("5");
        shell.answerMessage(shell::AnswerYes);
        main.click(DeleteButtonId);
        ASSERT_EQ(table.entryCount(), 5u);

        Shown editor;
        // Here 7 is an entry number, whereas the 5 typed for Delete was a count. Five entries are
        // left, so 5 and 6 fill the gap and 7 is the new entry, blank as well because its editor
        // is cancelled.
        answerNumber("7");
        answerEditor(std::nullopt, std::nullopt, EntryEditCancelId, &editor);
        main.click(NewButtonId);
        ASSERT_EQ(table.entryCount(), 8u);
        EXPECT_EQ(editor.name, "");
        EXPECT_EQ(editor.field, "");
        for (std::uint32_t i = 5; i < 8; ++i) {
            EXPECT_EQ(table.entryRecord(i), blankRecord()) << i;
            EXPECT_STREQ(table.entryText(i), "") << i;
        }
        expectListMatchesTable(main);
    });
}

} // namespace
} // namespace parley::editor::test
