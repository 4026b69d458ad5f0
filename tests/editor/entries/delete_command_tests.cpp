// The Delete command in the running main window.

#include "editor/entry_number_dialog.h"
#include "editor/main_dialog.h"
#include "tests/editor/entries/entries_fixture.h"
#include "tests/support/gui_harness.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace parley::editor::test {
namespace {

using parley::testing::clickButton;
using talktable::EntryRecord;

using DeleteTest = MainWindowTest;

// The one modal window the guard below lets pass; a question or message box would be listed as
// unexpected.
bool isPrompt(QWidget* modal) {
    return parley::testing::isLayout(EntryNumberLayout)(modal);
}

// Counts that end up as one entry, or none: removed at once, no question, title unchanged.
TEST_F(DeleteTest, OneOrNoEntryGoesWithoutAQuestion) {
    struct Case {
        std::uint32_t entries;
        std::optional<QString> typed;
        Leave how;
        std::uint32_t left;
    };
    // The count typed is limited to the entries there are before it is decided whether to ask: 5
    // typed with 1 entry becomes 1, and 4294967295 on an empty table becomes 0, so neither brings
    // up the question.
    const Case cases[] = {
        {0, std::nullopt, Leave::OkButton, 0}, // empty table, preset 1
        {10, std::nullopt, Leave::OkButton, 9},
        {10, QString("5"), Leave::EscapeKey, 9}, // Esc keeps the preset 1
        {10, QString("5"), Leave::CloseBox, 9},
        {1, QString("5"), Leave::OkButton, 0}, // limited to the one entry
        {0, QString("4294967295"), Leave::OkButton, 0},
    };
    for (const Case& c : cases) {
        run([&](QWidget* window) {
            fill(c.entries);
            const std::string title = mainDialog.title();
            Seen prompt;
            answerNumberPrompt(prompt, c.typed, c.how);
            // Set up before the click, so that it watches from the moment the prompt opens until
            // the end of this run.
            const UnexpectedModals guard(window, isPrompt);
            clickButton(window, DeleteButtonId);
            ASSERT_TRUE(parley::testing::waitFor([&] { return prompt.opened; }));
            // The wait above ends once the prompt has been seen, which does not mean the command
            // is done. This pause lets the delete finish and gives an unwanted question time to
            // appear before the guard is read.
            QTest::qWait(30);
            // The field as the prompt opened, before anything was typed: "1" also where the case
            // types 5, and on an empty table.
            EXPECT_EQ(prompt.field, "1");
            EXPECT_TRUE(guard.seen().isEmpty()) << guard.seen().join(", ").toStdString();
            EXPECT_EQ(table.entryCount(), c.left) << c.entries << " entries, " << leaveName(c.how);
            expectListMatchesTable();
            EXPECT_EQ(mainDialog.title(), title);
            EXPECT_TRUE(mainDialog.controlVisible(EntryListId));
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
    // 2147483648 is one more than a signed 32-bit number holds. It must be limited to 10 like 25
    // is, not turn negative on the way. Typing 10 and typing more both empty the table.
    for (const Case c : {Case{"3", "3", 7}, Case{"25", "10", 0}, Case{"4294967295", "10", 0},
                         Case{"2147483648", "10", 0}, Case{"10", "10", 0}, Case{"2", "2", 8}}) {
        run([&](QWidget* window) {
            fill(10);
            Seen prompt;
            Seen question;
            answerNumberPrompt(prompt, QString(c.typed));
            // Both answers are prepared before the click, in the order the windows come up: the
            // prompt first, then the question.
            answerMessage(question, shell::AnswerYes);
            clickButton(window, DeleteButtonId);
            // Every case leaves fewer than the 10 entries filled in, so this cannot be true before
            // the delete has happened.
            ASSERT_TRUE(parley::testing::waitFor([&] { return table.entryCount() == c.left; }))
                << c.typed;
            EXPECT_EQ(question.text, std::string("You are about to delete the last ") + c.named +
                                         " entries. Are you sure?");
            EXPECT_EQ(question.title, "Warning");
            EXPECT_FALSE(question.okOnly);
            // Read straight after the count drops, while the title timer is still running; the
            // last check of the run waits up to two seconds for the normal title to return.
            EXPECT_EQ(mainDialog.title(), "Deleting...");
            expectListMatchesTable();
            EXPECT_TRUE(mainDialog.controlVisible(EntryListId));
            EXPECT_TRUE(parley::testing::waitFor(
                [&] { return mainDialog.title() == mainDialog.normalTitle(); }, 2000));
        });
    }
}

TEST_F(DeleteTest, NoToTheQuestionKeepsEverything) {
    run([&](QWidget* window) {
        fill(10);
        const std::string title = mainDialog.title();
        Seen prompt;
        Seen question;
        answerNumberPrompt(prompt, "3");
        answerMessage(question, shell::AnswerNo);
        clickButton(window, DeleteButtonId);
        // The count stays at 10 whether or not the command has finished, so it cannot be waited
        // for. The test waits for the question instead, then pauses so that a delete made despite
        // the No would show.
        ASSERT_TRUE(parley::testing::waitFor([&] { return question.opened; }));
        EXPECT_EQ(question.text, "You are about to delete the last 3 entries. Are you sure?");
        QTest::qWait(30);
        EXPECT_EQ(table.entryCount(), 10u);
        expectListMatchesTable();
        EXPECT_EQ(mainDialog.title(), title);
    });
}

// Freed numbers come back as fresh blank entries, nothing of the removed ones.
TEST_F(DeleteTest, NewAfterDeleteMakesFreshBlankEntries) {
    run([&](QWidget* window) {
        fill(10);
        // Marks every record with a trailer byte that a blank record does not have, so a removed
        // record coming back under its old number would be noticed.
        for (std::uint32_t i = 0; i < 10; ++i)
            table.entryRecord(i).bytes[EntryRecord::TrailerAt] = 0x5A; // as a file could give
        Seen prompt;
        Seen question;
        answerNumberPrompt(prompt, "5");
        answerMessage(question, shell::AnswerYes);
        clickButton(window, DeleteButtonId);
        ASSERT_TRUE(parley::testing::waitFor([&] { return table.entryCount() == 5; }));

        Seen again;
        Seen editor;
        // With 5 entries left, asking for 7 makes 5 and 6 as blanks and 7 as the new entry, hence
        // the count of 8. Cancel in the editor does not take entry 7 away again; it stays blank.
        answerNumberPrompt(again, "7");
        answerEditor(editor, Leave::CancelButton);
        clickButton(window, NewButtonId);
        ASSERT_TRUE(parley::testing::waitFor([&] { return table.entryCount() == 8; }));
        EXPECT_EQ(editor.name, "");
        EXPECT_EQ(editor.field, "");
        // Entries 5 to 7 had existed before the delete. Comparing the whole record with a blank
        // one covers the trailer, which the editor's name and text checked above would not reveal.
        for (std::uint32_t i = 5; i < 8; ++i) {
            EXPECT_EQ(table.entryRecord(i), blankRecord()) << i;
            EXPECT_STREQ(table.entryText(i), "") << i;
        }
        expectListMatchesTable();
    });
}

} // namespace
} // namespace parley::editor::test
