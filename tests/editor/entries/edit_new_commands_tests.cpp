// The Edit (double-click) and New commands in the running main window.

#include "editor/entry_number_dialog.h"
#include "editor/main_dialog.h"
#include "talktable/talk_table_file.h"
#include "tests/editor/entries/entries_fixture.h"
#include "tests/support/gui_harness.h"
#include "tests/talktable/test_support.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace parley::editor::test {
namespace {

using parley::testing::clickButton;
using talktable::EntryRecord;
using talktable::MaxEntries;

// Both setters replace the whole content, so the loaded name and text don't linger. The tests call
// this from the answerEditor callback, while the editor is open and before it is left.
void setBoxes(QWidget* editor, const char* name, const char* text) {
    nameBox(editor)->setText(name);
    textBox(editor)->setPlainText(text);
}

using EditTest = MainWindowTest;

// OK after a change stores the text, brings stringSize and flags byte 0 up to date (bytes
// 1-3 as loaded) and refreshes the row; the name decides between 6 and 7.
TEST_F(EditTest, DoubleClickThenOkStoresTheEntryAndRefreshesItsRow) {
    struct Case {
        const char* name;
        std::uint8_t flags;
    };
    for (const Case c : {Case{"Smith", 6}, Case{"", 7}}) {
        run([&](QWidget* window) {
            fill(10);
            // Bytes 1 and 3 are zero in a blank record, so values other than zero are planted
            // here; a store that rebuilt all four flag bytes would wipe them and fail the checks
            // below.
            table.entryRecord(7).bytes[1] = 0x12;
            table.entryRecord(7).bytes[3] = 0x34;
            Seen seen;
            // The answer has to be scheduled before the double-click, because the editor is modal
            // and nothing after the click may run until it is left.
            answerEditor(seen, Leave::OkButton,
                         [&](QWidget* editor) { setBoxes(editor, c.name, "new\ntext"); });
            // The single click selects row 7 first, since the edit command works on the selected
            // row and does nothing without one.
            clickRow(window, 7);
            doubleClickRow(window, 7);
            // Waiting for seen.opened would be too early: it turns true before the boxes are
            // changed and OK is pressed. The stored text is the later sign. The string_view makes
            // this compare characters, not pointers.
            ASSERT_TRUE(parley::testing::waitFor(
                [&] { return std::string_view(table.entryText(7)) != "text7"; }));
            EXPECT_EQ(seen.title, "Entry #7");
            EXPECT_EQ(seen.name, "name7");
            EXPECT_EQ(seen.field, "text7");
            EXPECT_STREQ(table.entryText(7), "new\ntext");
            const EntryRecord& record = table.entryRecord(7);
            // "new", one line feed and "text" make 3 + 1 + 4 = 8: a line break counts as one byte,
            // and no closing zero is counted.
            EXPECT_EQ(record.stringSize(), 8u);
            EXPECT_EQ(record.bytes[0], c.flags);
            EXPECT_EQ(record.bytes[1], 0x12);
            EXPECT_EQ(record.bytes[3], 0x34);
            EXPECT_EQ(table.miscNameText(7), c.name);
            expectListMatchesTable();
        });
    }
}

// Cancel keeps text and name, but the flags still follow the name.
TEST_F(EditTest, DoubleClickThenCancelKeepsTheEntry) {
    run([&](QWidget* window) {
        fill(4);
        table.setMiscName(2, ""); // flags byte 0 still says 6
        // The name was changed directly in the table, so the row would go on showing "name2"
        // without a rebuild.
        mainDialog.entryList().rebuild();
        Seen seen;
        answerEditor(seen, Leave::CancelButton,
                     [](QWidget* editor) { setBoxes(editor, "Other", "other"); });
        clickRow(window, 2);
        doubleClickRow(window, 2);
        // Cancel leaves no changed text to wait for, so the sign is that the editor's handler has
        // run.
        ASSERT_TRUE(parley::testing::waitFor([&] { return seen.opened; }));
        EXPECT_STREQ(table.entryText(2), "text2");
        EXPECT_EQ(table.entryRecord(2).stringSize(), 5u);
        // fill() left 6 here and the name was emptied behind the command's back, so the 7 shows
        // that the flags are worked out again on Cancel too.
        EXPECT_EQ(table.entryRecord(2).bytes[0], 7);
        EXPECT_EQ(table.miscNameText(2), "");
        expectListMatchesTable();
    });
}

// Tries both routes: a real double-click on the empty part of the list, then the command called
// directly with nothing selected.
TEST_F(EditTest, DoubleClickWithoutSelectionDoesNothing) {
    run([&](QWidget* window) {
        fill(3);
        // The guard must exist before the click; a dialog that opened by mistake would otherwise
        // wait for an answer that nobody gives.
        const UnexpectedModals guard(window);
        // Below the last row: nothing is selected there.
        QAbstractItemView* view = listView(window);
        ASSERT_NE(view, nullptr);
        // Three rows end well above the bottom of the viewport, so a point 3 pixels from its lower
        // edge hits no row.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                           QPoint(10, view->viewport()->height() - 3));
        ASSERT_FALSE(mainDialog.entryList().selectedRow().has_value());
        mainDialog.editCommand();
        // Lets the event loop run for 50 ms, about ten ticks of the guard's 5 ms timer, so that a
        // dialog opened late is still caught.
        QTest::qWait(50);
        EXPECT_TRUE(guard.seen().isEmpty()) << guard.seen().join(", ").toStdString();
        expectListMatchesTable();
    });
}

// A loaded text too long for the usual limits comes back whole from Cancel and unchanged OK.
TEST_F(EditTest, OversizeLoadedTextSurvivesCancelAndUnchangedOk) {
    std::string big;
    for (int i = 0; i < 35000; ++i)
        big += "ab\n"; // 105000 bytes, 140000 in the box
    // Each pass starts from an emptied table, so the OK pass does not inherit what Cancel left
    // behind.
    for (const Leave how : {Leave::CancelButton, Leave::OkButton}) {
        run([&](QWidget* window) {
            fill(2);
            table.setEntryText(1, big);
            mainDialog.entryList().rebuild();
            Seen seen;
            answerEditor(seen, how);
            clickRow(window, 1);
            // The checks follow without a wait, so they rely on editCommand() returning only after
            // the editor has been left.
            mainDialog.editCommand();
            EXPECT_TRUE(seen.opened);
            // The sizes can be compared directly because the box hands out each line break as one
            // character: 35000 times "ab" and a break is 105000 on both sides.
            EXPECT_EQ(seen.field.size(), big.size()) << leaveName(how);
            EXPECT_EQ(table.entryTextBytes(1), big) << leaveName(how);
            EXPECT_EQ(table.entryRecord(1).stringSize(), big.size());
        });
    }
}

// Loads texts that may hold zero bytes, as only a file can give them, into the table: a
// talk-table file of unnamed entries is written and read back.
void loadTexts(talktable::EntryTable& table, const std::vector<std::string>& texts) {
    const std::string file =
        testing::writtenForm(std::vector<testing::RecordBytes>(texts.size()), texts);

    // The directory is deleted when dir goes out of scope. The reader is declared later and so
    // destroyed earlier, before its file disappears.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("zero.tlk").toStdString();
    testing::writeFile(path, file);
    talktable::TalkTableFile reader;
    // A failed ASSERT leaves only this helper, not the calling test, so the caller has to check
    // for itself that the texts arrived.
    ASSERT_TRUE(reader.openForReading(path).ok());
    ASSERT_TRUE(reader.readInto(table).ok());
}

// The editor takes a text up to its first zero byte, so whichever way it is left, the entry
// keeps only that much.
TEST_F(EditTest, ATextWithAZeroByteIsCutAtItOnEveryWayOut) {
    // The explicit length keeps the zero byte: 6 for "before", 1 for the zero and 5 for "after"
    // make 12. Without it the string would end at "before".
    const std::string loaded("before\0after", 12);
    for (const Leave how :
         {Leave::OkButton, Leave::CancelButton, Leave::EscapeKey, Leave::CloseBox}) {
        run([&](QWidget* window) {
            loadTexts(table, {"first", loaded});
            mainDialog.entryList().rebuild();
            // Proves that the zero byte and the bytes after it reached the table; otherwise the
            // cut expected below could have happened while loading.
            ASSERT_EQ(table.entryTextBytes(1), loaded);
            Seen seen;
            answerEditor(seen, how);
            clickRow(window, 1);
            doubleClickRow(window, 1);
            ASSERT_TRUE(parley::testing::waitFor([&] { return seen.opened; }));
            EXPECT_EQ(seen.field, "before") << leaveName(how);
            // Holds for Cancel, Esc and the close box as well: the text the editor hands back is
            // stored even when nothing was confirmed, and it was already cut when the editor took
            // it.
            EXPECT_EQ(table.entryTextBytes(1), "before") << leaveName(how);
            EXPECT_EQ(table.entryRecord(1).stringSize(), 6u) << leaveName(how);
            EXPECT_EQ(table.entryTextBytes(0), "first");
            expectListMatchesTable();
        });
    }
}

using NewTest = MainWindowTest;

TEST_F(NewTest, OnAnEmptyTableThePresetZeroAddsEntryZero) {
    run([&](QWidget* window) {
        Seen prompt;
        Seen editor;
        // With nullopt the prompt's field is left alone, so OK confirms the preset, which is the
        // entry count: 0 for an empty table.
        answerNumberPrompt(prompt, std::nullopt);
        answerEditor(editor, Leave::OkButton,
                     [](QWidget* box) { setBoxes(box, "first", "hello\nthere"); });
        clickButton(window, NewButtonId);
        ASSERT_TRUE(parley::testing::waitFor([&] { return table.entryCount() == 1; }));
        EXPECT_EQ(prompt.field, "0");
        EXPECT_EQ(editor.title, "Entry #0");
        EXPECT_EQ(editor.name, "");
        EXPECT_EQ(editor.field, "");
        EXPECT_STREQ(table.entryText(0), "hello\nthere");
        EXPECT_EQ(table.entryRecord(0).bytes[0], 6);
        expectListMatchesTable();
        EXPECT_TRUE(mainDialog.controlVisible(EntryListId));
    });
}

TEST_F(NewTest, BeyondTheEndFillsTheGapWithBlankEntries) {
    run([&](QWidget* window) {
        fill(3);
        Seen prompt;
        Seen editor;
        answerNumberPrompt(prompt, "5");
        // Typing 5 with 3 entries makes 3 and 4 the gap. The list has 5 rows at this moment
        // because entry 5 gets its row only after the editor is left.
        answerEditor(editor, Leave::OkButton, [&](QWidget* box) {
            // The gap rows are in place, and the list shown, while the editor is open.
            EXPECT_EQ(rowCount(), 5);
            EXPECT_EQ(cell(3, 0), "3");
            EXPECT_EQ(cell(4, 0), "4");
            EXPECT_EQ(cell(4, 1), "");
            EXPECT_EQ(cell(4, 2), "");
            EXPECT_TRUE(mainDialog.controlVisible(EntryListId));
            setBoxes(box, "five", "5");
        });
        clickButton(window, NewButtonId);
        ASSERT_TRUE(parley::testing::waitFor([&] { return table.entryCount() == 6; }));
        // The field was recorded before "5" replaced it, so this is the preset, the count of 3.
        EXPECT_EQ(prompt.field, "3");
        EXPECT_EQ(editor.title, "Entry #5");
        for (const std::uint32_t gap : {3u, 4u}) {
            EXPECT_EQ(table.entryRecord(gap), blankRecord());
            EXPECT_STREQ(table.entryText(gap), "");
        }
        EXPECT_EQ(table.miscNameText(5), "five");
        expectListMatchesTable();
    });
}

TEST_F(NewTest, BelowTheCountEditsThatEntryAndKeepsTheSelection) {
    run([&](QWidget* window) {
        fill(5);
        // The selected row 3 differs from the edited entry 1, so a command that moved the
        // selection to the edited row would be noticed.
        clickRow(window, 3);
        ASSERT_EQ(mainDialog.entryList().selectedRow(), 3u);
        Seen prompt;
        Seen editor;
        answerNumberPrompt(prompt, "1");
        answerEditor(editor, Leave::OkButton,
                     [](QWidget* box) { textBox(box)->setPlainText("changed"); });
        clickButton(window, NewButtonId);
        // The count stays at 5 when an existing entry is edited, so the opened editor is the event
        // to wait for.
        ASSERT_TRUE(parley::testing::waitFor([&] { return editor.opened; }));
        EXPECT_EQ(editor.title, "Entry #1");
        EXPECT_EQ(editor.name, "name1");
        EXPECT_EQ(editor.field, "text1");
        EXPECT_EQ(table.entryCount(), 5u);
        EXPECT_STREQ(table.entryText(1), "changed");
        EXPECT_EQ(mainDialog.entryList().selectedRow(), 3u);
        expectListMatchesTable();
        EXPECT_TRUE(mainDialog.controlVisible(EntryListId));
    });
}

TEST_F(NewTest, NumbersFrom120000AreRefused) {
    // 120000 is the first number past the last valid one, 119999. The other two, 2^32 - 1 and
    // 2^31, would turn negative if read as signed 32-bit values and could then slip under an upper
    // limit.
    for (const char* typed : {"120000", "4294967295", "2147483648"}) {
        run([&](QWidget* window) {
            fill(3);
            Seen prompt;
            Seen message;
            answerNumberPrompt(prompt, QString(typed));
            answerMessage(message, shell::AnswerOk);
            // The prompt and the message box belong to this path and are let through. Another
            // modal window, such as the entry editor opening despite the refusal, is recorded and
            // closed.
            const UnexpectedModals guard(window, [](QWidget* modal) {
                return parley::testing::isLayout(EntryNumberLayout)(modal) ||
                       modal->inherits("QMessageBox");
            });
            clickButton(window, NewButtonId);
            ASSERT_TRUE(parley::testing::waitFor([&] { return message.opened; })) << typed;
            EXPECT_EQ(message.text, "Maximum entry number exceeded");
            EXPECT_EQ(message.title, "120000 limit");
            EXPECT_TRUE(message.okOnly);
            // Gives an editor that might follow the message time to appear before the guard's list
            // is checked.
            QTest::qWait(30);
            EXPECT_TRUE(guard.seen().isEmpty()) << guard.seen().join(", ").toStdString();
            EXPECT_EQ(table.entryCount(), 3u);
            expectListMatchesTable();
            EXPECT_TRUE(mainDialog.controlVisible(EntryListId));
        });
    }
}

// Esc in the prompt keeps the preset entryCount: a new last entry, kept blank on Cancel.
TEST_F(NewTest, EscapeInThePromptAddsEntryCount) {
    run([&](QWidget* window) {
        fill(10);
        Seen prompt;
        Seen editor;
        // The "2" is typed but Esc discards it, so the command goes on with the preset 10. Entry 2
        // is checked below to show that it was not the one edited.
        answerNumberPrompt(prompt, "2", Leave::EscapeKey);
        answerEditor(editor, Leave::CancelButton,
                     [](QWidget* box) { setBoxes(box, "dropped", "dropped"); });
        clickButton(window, NewButtonId);
        // Cancel in the editor does not take the new entry back: the count goes from 10 to 11, and
        // "dropped" reaches neither name nor text.
        ASSERT_TRUE(parley::testing::waitFor([&] { return table.entryCount() == 11; }));
        EXPECT_EQ(editor.title, "Entry #10");
        EXPECT_EQ(table.entryRecord(10), blankRecord());
        EXPECT_STREQ(table.entryText(10), "");
        EXPECT_STREQ(table.entryText(2), "text2");
        expectListMatchesTable();
    });
}

TEST_F(NewTest, Number119999FillsTheTable) {
    run([&](QWidget* window) {
        fill(3);
        Seen prompt;
        Seen editor;
        // From 3 entries this makes 119996 blank ones, 3 to 119998, plus the edited last one:
        // 120000 in all.
        answerNumberPrompt(prompt, "119999");
        answerEditor(editor, Leave::OkButton,
                     [](QWidget* box) { setBoxes(box, "last", "the end"); });
        clickButton(window, NewButtonId);
        ASSERT_TRUE(parley::testing::waitFor([&] { return table.entryCount() == MaxEntries; }));
        EXPECT_EQ(editor.title, "Entry #119999");
        EXPECT_EQ(rowCount(), static_cast<int>(MaxEntries));
        EXPECT_EQ(cell(119999, 0), "119999");
        EXPECT_EQ(cell(119999, 1), "last");
        // Row 60000 stands for the whole gap; comparing all 120000 rows through
        // expectListMatchesTable() is avoided here.
        EXPECT_EQ(cell(60000, 0), "60000");
        EXPECT_EQ(cell(60000, 2), "");
        EXPECT_EQ(table.entryRecord(60000), blankRecord());

        // A full table: every number below 120000 now edits an existing entry.
        for (const char* typed : {"5", "119999"}) {
            // Fresh records for each pass: an opened flag left true by the pass before would end
            // the wait at once.
            Seen again;
            Seen reopened;
            // A number has to be typed here, because the preset is now the count, 120000, which is
            // refused.
            answerNumberPrompt(again, QString(typed));
            answerEditor(reopened, Leave::CancelButton);
            clickButton(window, NewButtonId);
            ASSERT_TRUE(parley::testing::waitFor([&] { return reopened.opened; }));
            EXPECT_EQ(reopened.title, std::string("Entry #") + typed);
            EXPECT_EQ(table.entryCount(), MaxEntries);
        }
        EXPECT_EQ(rowCount(), static_cast<int>(MaxEntries));
        // Both editors were left by Cancel, so the text stored by the first New must still be
        // there.
        EXPECT_EQ(cell(119999, 2), "the end");
    });
}

} // namespace
} // namespace parley::editor::test
