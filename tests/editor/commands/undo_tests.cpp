// Undo and Redo of every change to the table through the commands, the keys and the window
// menu: the table, the rows, the selection, the menu and the files before and after.

#include "tests/editor/commands/editor_fixture.h"
#include "tests/talktable/test_support.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace parley::editor::test {
namespace {

using TableContent = testing::TableContent;
using testing::contentOf;

constexpr const char* Fixture = "/data/fixture.tlk";
constexpr std::uint32_t Entries = 300;
// Entries with bytes no edit writes: flags bytes 1-3, a misc name of all 24 bytes, a trailer,
// a zero byte inside the text.
constexpr std::uint32_t OddEntry = 3;
constexpr std::uint32_t OddLastEntry = Entries - 1;

// The fixture file, in the form a save writes, so that saving the same table gives it back.
std::string fixtureFile() {
    std::vector<testing::RecordBytes> records;
    std::vector<std::string> texts;
    for (std::uint32_t i = 0; i < Entries; ++i) {
        records.push_back({6, "name" + std::to_string(i), 0, 0, 0});
        texts.push_back("text " + std::to_string(i));
    }
    records[OddEntry] = {0x44332206u, "ABCDEFGHIJKLMNOPQRSTUVWX", 0, 0, 0x0A0B0C0Du};
    texts[OddEntry] = std::string("zero\0inside", 11);
    records[OddLastEntry] = {0x01000000u, "abcdefghijklmnopqrstuvwx", 0, 0, 0xDEADBEEFu};
    texts[OddLastEntry] = std::string("last\0bytes", 10);
    return testing::writtenForm(records, texts);
}

enum class Way { Keys, AltKeys, Menu };

// A way out of a nested dialog: its OK or Cancel button, or Esc (0).
constexpr int Esc = 0;

class UndoTest : public EditorTest {
public:
    void SetUp() override { files.setFile(Fixture, fixtureFile()); }

    void openFixture(FakeWindow& main) {
        open(main, Fixture);
        ASSERT_EQ(table.entryCount(), Entries);
    }

    static void undo(FakeWindow& main, Way way) {
        if (way == Way::Menu)
            main.chooseMenuItem(UndoMenuCommand);
        else
            EXPECT_TRUE(main.pressKey("Ctrl+Z"));
    }
    static void redo(FakeWindow& main, Way way) {
        if (way == Way::Menu)
            main.chooseMenuItem(RedoMenuCommand);
        else
            EXPECT_TRUE(main.pressKey(way == Way::AltKeys ? "Ctrl+Shift+Z" : "Ctrl+Y"));
    }

    // The menu items' texts, and whether each can be chosen.
    static void expectMenu(FakeWindow& main, const std::string& undoText,
                           const std::string& redoText) {
        const FakeWindow::MenuItem* undoItem = main.menuItem(UndoMenuCommand);
        const FakeWindow::MenuItem* redoItem = main.menuItem(RedoMenuCommand);
        ASSERT_NE(undoItem, nullptr);
        ASSERT_NE(redoItem, nullptr);
        EXPECT_EQ(undoItem->text, (undoText.empty() ? "&Undo" : "&Undo " + undoText) + "\tCtrl+Z");
        EXPECT_EQ(undoItem->enabled, !undoText.empty());
        EXPECT_EQ(redoItem->text, redoText.empty() ? "Re&do" : "Re&do " + redoText);
        EXPECT_EQ(redoItem->enabled, !redoText.empty());
    }
};

struct StepCase {
    const char* what;
    std::function<void(UndoTest&, FakeWindow&)> step; // answers queued inside
    std::string name;                                 // as the menu names it
    int selectedAfterUndo;                            // the row concerned, -1: the last row
    int selectedAfterRedo;                            // -2: no row is left
    Way way;
};

std::function<void(UndoTest&, FakeWindow&)> edit(std::uint32_t row, int button,
                                                 std::optional<std::string> name,
                                                 std::optional<std::string> text) {
    return [=](UndoTest& test, FakeWindow& main) {
        test.answerEditor(name, text, button);
        EditorTest::rows(main).selectRow(static_cast<int>(row));
        main.doubleClick(EntryListId);
    };
}
static std::function<void(UndoTest&, FakeWindow&)> newEntry(std::string number, int promptButton,
                                                            int editorButton) {
    return [=](UndoTest& test, FakeWindow& main) {
        test.answerNumber(number, promptButton);
        test.answerEditor("added", "new", editorButton);
        main.click(NewButtonId);
    };
}
// asks: the count stands and is more than one, so Yes is needed.
std::function<void(UndoTest&, FakeWindow&)> deleteEntries(std::string count, int button,
                                                          bool asks) {
    return [=](UndoTest& test, FakeWindow& main) {
        test.answerNumber(count, button);
        if (asks)
            test.shell.answerMessage(shell::AnswerYes);
        main.click(DeleteButtonId);
    };
}

std::vector<StepCase> stepCases() {
    const int odd = static_cast<int>(OddEntry);
    return {
        {"edit, OK after a change", edit(OddEntry, EntryEditOkId, "Smith", "new\r\ntext"),
         "edit of entry 3", odd, odd, Way::Keys},
        // OK keeps 22 bytes of the misc name and the text up to its zero byte: still undone.
        {"edit, OK without a change", edit(OddEntry, EntryEditOkId, {}, {}), "edit of entry 3", odd,
         odd, Way::AltKeys},
        // Cancel stores the text it was given, cut at its zero byte, and sets flags byte 0.
        {"edit, Cancel of a loaded entry it rewrites",
         edit(OddLastEntry, EntryEditCancelId, {}, {}), "edit of entry 299", 299, 299, Way::Menu},
        {"New below the count edits", newEntry("3", EntryNumberOkId, EntryEditOkId),
         "edit of entry 3", odd, odd, Way::Keys},
        {"New with a gap", newEntry("303", EntryNumberOkId, EntryEditOkId),
         "new entry 303 (and 3 blank entries)", -1, 303, Way::Keys},
        {"New with one blank", newEntry("301", EntryNumberOkId, EntryEditOkId),
         "new entry 301 (and 1 blank entry)", -1, 301, Way::Menu},
        // Esc keeps the preset, the count; Esc in the editor still leaves a blank entry.
        {"New, Esc in prompt and editor", newEntry("7", Esc, Esc), "new entry 300", -1, 300,
         Way::AltKeys},
        {"Delete of several", deleteEntries("250", EntryNumberOkId, true), "delete of 250 entries",
         50, 49, Way::Keys},
        {"Delete of all", deleteEntries("4294967295", EntryNumberOkId, true),
         "delete of 300 entries", 0, -2, Way::Menu},
        // Esc keeps the preset 1: the last entry goes at once.
        {"Delete, Esc in the prompt", deleteEntries("20", Esc, false), "delete of 1 entry", 299,
         298, Way::AltKeys},
    };
}

// Each kind of step: undo brings back every byte, the count, the rows and the menu; redo gives
// the table as the step first left it; both select the row concerned, with the list shown and
// the title left alone.
TEST_F(UndoTest, EveryKindOfStepIsUndoneAndRedoneByteForByte) {
    for (const StepCase& c : stepCases()) {
        SCOPED_TRACE(c.what);
        run([&](FakeWindow& main) {
            openFixture(main);
            const TableContent before = contentOf(table);
            expectMenu(main, "", "");

            c.step(*this, main);
            const TableContent after = contentOf(table);
            ASSERT_NE(after, before);
            expectListMatchesTable(main);
            expectMenu(main, c.name, "");
            // A Delete's own title goes with its timer.
            main.fireTimer(TitleTimerId);
            ASSERT_EQ(main.title(), window.normalTitle());
            const std::size_t titles = main.titles().size();

            undo(main, c.way);
            EXPECT_EQ(contentOf(table), before);
            expectListMatchesTable(main);
            EXPECT_TRUE(main.controlVisible(EntryListId));
            EXPECT_EQ(rows(main).selectedRow(), c.selectedAfterUndo >= 0
                                                    ? c.selectedAfterUndo
                                                    : static_cast<int>(Entries) - 1);
            expectMenu(main, "", c.name);

            redo(main, c.way);
            EXPECT_EQ(contentOf(table), after);
            expectListMatchesTable(main);
            EXPECT_TRUE(main.controlVisible(EntryListId));
            if (c.selectedAfterRedo >= -1) {
                EXPECT_EQ(rows(main).selectedRow(), c.selectedAfterRedo);
            }
            expectMenu(main, c.name, "");
            EXPECT_EQ(main.titles().size(), titles) << "undo and redo set no title";
            EXPECT_FALSE(main.timerPending(TitleTimerId));

            // And once more: the step keeps working both ways.
            undo(main, c.way);
            EXPECT_EQ(contentOf(table), before);
            redo(main, c.way);
            EXPECT_EQ(contentOf(table), after);
        });
    }
}

// What changes nothing is no step: the menu stays greyed, Ctrl+Z does nothing.
TEST_F(UndoTest, WhatChangesNothingIsNoStep) {
    const struct {
        const char* what;
        std::function<void(UndoTest&, FakeWindow&)> action;
        int messages; // message boxes the action shows
    } cases[] = {
        {"OK without a change", edit(5, EntryEditOkId, {}, {}), 0},
        {"Cancel", edit(5, EntryEditCancelId, "other", "other"), 0},
        {"Delete answered No",
         [](UndoTest& test, FakeWindow& main) {
             test.answerNumber("3");
             test.shell.answerMessage(shell::AnswerNo);
             main.click(DeleteButtonId);
         },
         1},
        {"New refused",
         [](UndoTest& test, FakeWindow& main) {
             test.answerNumber("120000");
             test.shell.answerMessage(shell::AnswerOk);
             main.click(NewButtonId);
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run([&](FakeWindow& main) {
            openFixture(main);
            const TableContent before = contentOf(table);
            const std::size_t messages = shell.messages.size();
            c.action(*this, main);
            EXPECT_EQ(shell.messages.size(), messages + static_cast<std::size_t>(c.messages));
            EXPECT_EQ(contentOf(table), before);
            expectMenu(main, "", "");
            EXPECT_FALSE(main.pressKey("Ctrl+Z")) << "a greyed item's key chooses nothing";
            EXPECT_EQ(contentOf(table), before);
        });
    }
}

// Steps undo newest first; a new change after an undo drops the steps that could be redone.
TEST_F(UndoTest, ANewChangeDropsTheRedoSteps) {
    run([&](FakeWindow& main) {
        openFixture(main);
        const TableContent loaded = contentOf(table);
        for (const std::uint32_t row : {5u, 6u})
            edit(row, EntryEditOkId, "first", "first")(*this, main);
        ASSERT_NE(contentOf(table), loaded);
        undo(main, Way::Keys);
        undo(main, Way::Keys);
        EXPECT_EQ(contentOf(table), loaded);
        expectMenu(main, "", "edit of entry 5");
        redo(main, Way::Keys);
        expectMenu(main, "edit of entry 5", "edit of entry 6");

        answerNumber(std::nullopt);
        main.click(DeleteButtonId);
        expectMenu(main, "delete of 1 entry", "");
        const TableContent deleted = contentOf(table);
        redo(main, Way::AltKeys);
        redo(main, Way::Keys);
        EXPECT_EQ(contentOf(table), deleted) << "nothing left to redo";
        undo(main, Way::Keys);
        undo(main, Way::Keys);
        EXPECT_EQ(contentOf(table), loaded);
        expectMenu(main, "", "edit of entry 5");
    });
}

// Save leaves the history: undo after a save, then a save again, writes the first file back.
TEST_F(UndoTest, UndoAfterSaveThenSaveGivesTheFirstFileBack) {
    run([&](FakeWindow& main) {
        const std::string first = *files.file(Fixture);
        openFixture(main);
        answerNumber("299");
        shell.answerMessage(shell::AnswerYes);
        main.click(DeleteButtonId);
        ASSERT_EQ(table.entryCount(), 1u);
        main.click(SaveButtonId);
        ASSERT_NE(*files.file(Fixture), first);
        expectMenu(main, "delete of 299 entries", "");

        undo(main, Way::Keys);
        main.click(SaveButtonId);
        EXPECT_EQ(*files.file(Fixture), first);
    });
}

// Open replaces the table: nothing before it can be undone or redone.
TEST_F(UndoTest, OpenClearsTheHistory) {
    run([&](FakeWindow& main) {
        openFixture(main);
        for (int i = 0; i < 2; ++i) {
            answerNumber(std::nullopt);
            main.click(DeleteButtonId);
        }
        undo(main, Way::Keys);
        expectMenu(main, "delete of 1 entry", "delete of 1 entry");

        openFixture(main);
        expectMenu(main, "", "");
        const TableContent opened = contentOf(table);
        EXPECT_FALSE(main.pressKey("Ctrl+Z")) << "a greyed item's key chooses nothing";
        redo(main, Way::Keys); // Redo's keys are the window's own: they run, and find nothing
        EXPECT_EQ(contentOf(table), opened);
    });
}

} // namespace
} // namespace parley::editor::test
