// Replace through Ctrl+H and its prompt: Replace all as one step, undone and redone byte for
// byte and saved as expected; Replace on the selected entry, then the next; what it says when
// it cannot replace.

#include "editor/replace_dialog.h"
#include "tests/editor/commands/editor_fixture.h"
#include "tests/talktable/test_support.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace parley::editor::test {
namespace {

using TableContent = testing::TableContent;
using testing::contentOf;

constexpr const char* Fixture = "/data/fixture.tlk";
constexpr std::uint32_t Entries = 300;
// An entry with bytes no edit writes: flags bytes 1-3, a trailer, a zero byte inside the text.
constexpr std::uint32_t OddEntry = 3;

struct TableFixture {
    std::vector<testing::RecordBytes> records;
    std::vector<std::string> texts;
};

// "name i" and "text i", one odd entry.
TableFixture fixture(const std::function<std::string(std::string)>& textChange = {}) {
    TableFixture f;
    for (std::uint32_t i = 0; i < Entries; ++i) {
        f.records.push_back({6, "name" + std::to_string(i), 0, 0, 0});
        f.texts.push_back("text " + std::to_string(i));
    }
    f.records[OddEntry] = {0x44332206u, "name3", 0, 0, 0x0A0B0C0Du};
    f.texts[OddEntry] = std::string("text 3\0text", 11);
    if (textChange)
        for (std::string& text : f.texts)
            text = textChange(text);
    return f;
}

std::string fileOf(const TableFixture& f) {
    return testing::writtenForm(f.records, f.texts);
}

class ReplaceTest : public EditorTest {
public:
    void SetUp() override { files.setFile(Fixture, fileOf(fixture())); }

    void openFixture(FakeWindow& main) {
        open(main, Fixture);
        ASSERT_EQ(table.entryCount(), Entries);
    }

    // The next Replace prompt: the boxes and choices set, then the buttons clicked in order
    // (each message they show answered with OK), then Close.
    void answerReplace(const ReplaceQuery& query, std::vector<int> buttons, int messages) {
        for (int i = 0; i < messages; ++i)
            shell.answerMessage(shell::AnswerOk);
        shell.answerDialog(ReplaceLayout, [=](FakeWindow& prompt) {
            prompt.setControlText(ReplaceFindBoxId, query.findText);
            prompt.setControlText(ReplaceWithBoxId, query.replaceText);
            prompt.setControlChecked(ReplaceMatchCaseId, query.matchCase);
            prompt.setControlChecked(ReplaceNamesOnlyId, query.miscNamesOnly);
            prompt.setControlChecked(ReplaceWholeWordsId, query.wholeWords);
            prompt.setControlChecked(ReplaceRegexId, query.regularExpression);
            for (const int button : buttons)
                prompt.click(button);
            prompt.click(ReplaceCloseId);
        });
    }

    static std::string undoText(FakeWindow& main) { return main.menuItem(UndoMenuCommand)->text; }
    static std::string redoText(FakeWindow& main) { return main.menuItem(RedoMenuCommand)->text; }
};

ReplaceQuery query(std::string find, std::string with, bool regex = false) {
    ReplaceQuery q;
    q.findText = std::move(find);
    q.replaceText = std::move(with);
    q.regularExpression = regex;
    return q;
}

TEST_F(ReplaceTest, TheWindowMenuAndCtrlHOpenThePromptPresetFromItsLastUse) {
    run([&](FakeWindow& main) {
        const FakeWindow::MenuItem* item = main.menuItem(ReplaceMenuCommand);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text, "Rep&lace...\tCtrl+H");
        ReplaceQuery used = query("cow", "ox");
        used.wholeWords = true;
        answerReplace(used, {}, 0);
        EXPECT_TRUE(main.pressKey("Ctrl+H"));
        bool preset = false;
        shell.answerDialog(ReplaceLayout, [&](FakeWindow& prompt) {
            // Close reads nothing new: what the buttons last read stays.
            preset = prompt.controlText(ReplaceFindBoxId).empty();
            prompt.cancel();
        });
        main.chooseMenuItem(ReplaceMenuCommand);
        EXPECT_TRUE(preset) << "Close alone took nothing from the boxes";

        answerReplace(used, {ReplaceAllButtonId}, 1);
        main.chooseMenuItem(ReplaceMenuCommand);
        shell.answerDialog(ReplaceLayout, [&](FakeWindow& prompt) {
            EXPECT_EQ(prompt.controlText(ReplaceFindBoxId), "cow");
            EXPECT_EQ(prompt.controlText(ReplaceWithBoxId), "ox");
            EXPECT_TRUE(prompt.controlChecked(ReplaceWholeWordsId));
            EXPECT_FALSE(prompt.controlChecked(ReplaceRegexId));
            prompt.cancel();
        });
        main.chooseMenuItem(ReplaceMenuCommand);
        EXPECT_EQ(shell.messages.back().text, "Cannot find \"cow\"");
        EXPECT_EQ(shell.messages.back().caption, "Replace");
        EXPECT_EQ(shell.dialogsRun.size(), 4u);
    });
    EXPECT_TRUE(shell.allAnswered());
}

// One step for every entry; undo and redo give each state back byte for byte, and Save writes
// the table that was expected.
TEST_F(ReplaceTest, ReplaceAllIsOneStepUndoneRedoneAndSavedByteForByte) {
    run([&](FakeWindow& main) {
        openFixture(main);
        const TableContent before = contentOf(table);
        answerReplace(query("text (\\d+)", "line $1", true), {ReplaceAllButtonId}, 1);
        ASSERT_TRUE(main.pressKey("Ctrl+H"));
        EXPECT_EQ(shell.messages.back().text, "Replaced in 300 entries.");
        const TableContent after = contentOf(table);
        ASSERT_NE(after, before);
        expectListMatchesTable(main);
        EXPECT_TRUE(main.controlVisible(EntryListId));
        EXPECT_EQ(undoText(main), "&Undo replace in 300 entries\tCtrl+Z");
        // The odd entry keeps its flags, trailer and what follows its zero byte.
        EXPECT_EQ(table.entryRecord(OddEntry).flags(), 0x44332206u);
        EXPECT_EQ(table.entryTextBytes(OddEntry), std::string("line 3\0text", 11));

        ASSERT_TRUE(main.pressKey("Ctrl+Z"));
        EXPECT_EQ(contentOf(table), before);
        expectListMatchesTable(main);
        EXPECT_EQ(redoText(main), "Re&do replace in 300 entries");
        ASSERT_TRUE(main.pressKey("Ctrl+Y"));
        EXPECT_EQ(contentOf(table), after);
        expectListMatchesTable(main);
        ASSERT_TRUE(main.pressKey("Ctrl+Z"));
        EXPECT_EQ(contentOf(table), before);
        ASSERT_TRUE(main.pressKey("Ctrl+Y"));

        main.click(SaveButtonId);
        const TableFixture expected = fixture([](std::string text) {
            return "line" + text.substr(4); // "text" -> "line", the number kept
        });
        EXPECT_EQ(*files.file(Fixture), fileOf(expected));
    });
    EXPECT_TRUE(shell.allAnswered());
}

TEST_F(ReplaceTest, EntriesWhoseResultCannotBeTakenAreListedAndLeft) {
    run([&](FakeWindow& main) {
        openFixture(main);
        const TableContent before = contentOf(table);
        // Misc names of entries 1 and 2 would pass 22 bytes; entry 7's text needs a character
        // windows-1252 has no byte for.
        ReplaceQuery names = query("^name([12])$", "$1 is a name far too long", true);
        answerReplace(names, {ReplaceAllButtonId}, 1);
        ASSERT_TRUE(main.pressKey("Ctrl+H"));
        EXPECT_EQ(shell.messages.back().text,
                  "Replaced in 0 entries.\n\nNot replaced in 2 entries, whose result the table "
                  "cannot take:\nentry 1: misc name over 22 bytes\nentry 2: misc name over 22 "
                  "bytes");
        EXPECT_EQ(contentOf(table), before);
        EXPECT_FALSE(main.menuItem(UndoMenuCommand)->enabled);

        answerReplace(query("^text (7|8)$", "\\x{4E2D} $1", true), {ReplaceAllButtonId}, 1);
        ASSERT_TRUE(main.pressKey("Ctrl+H"));
        EXPECT_EQ(shell.messages.back().text,
                  "Replaced in 0 entries.\n\nNot replaced in 2 entries, whose result the table "
                  "cannot take:\nentry 7: a character windows-1252 cannot hold\nentry 8: a "
                  "character windows-1252 cannot hold");
        EXPECT_EQ(contentOf(table), before);

        // The others are replaced all the same, in one step.
        answerReplace(query("^text (7|8|9)$", "$1 \\x{4E2D}", true), {ReplaceAllButtonId}, 1);
        ASSERT_TRUE(main.pressKey("Ctrl+H"));
        answerReplace(query("^text (7|9)$", "nine $1", true), {ReplaceAllButtonId}, 1);
        ASSERT_TRUE(main.pressKey("Ctrl+H"));
        EXPECT_EQ(shell.messages.back().text, "Replaced in 2 entries.");
        EXPECT_EQ(undoText(main), "&Undo replace in 2 entries\tCtrl+Z");
        EXPECT_EQ(std::string(table.entryText(9)), "nine 9");
    });
    EXPECT_TRUE(shell.allAnswered());
}

TEST_F(ReplaceTest, ABadExpressionIsReportedWithItsPlaceAndChangesNothing) {
    run([&](FakeWindow& main) {
        openFixture(main);
        const TableContent before = contentOf(table);
        answerReplace(query("te(xt", "x", true), {ReplaceAllButtonId, ReplaceButtonId}, 2);
        ASSERT_TRUE(main.pressKey("Ctrl+H"));
        ASSERT_EQ(shell.messages.size(), 2u);
        for (const testing::MessageSeen& seen : shell.messages)
            EXPECT_EQ(seen.text, "The regular expression is not valid: missing closing "
                                 "parenthesis at character 6. Nothing was replaced.");
        EXPECT_EQ(contentOf(table), before);
        EXPECT_FALSE(main.menuItem(UndoMenuCommand)->enabled);
    });
    EXPECT_TRUE(shell.allAnswered());
}

// Replace changes the selected entry when it holds a match, then selects the next one that
// does; with no match selected it only goes on. Each change is a step of its own.
TEST_F(ReplaceTest, ReplaceChangesTheSelectedEntryThenSelectsTheNext) {
    run([&](FakeWindow& main) {
        openFixture(main);
        const TableContent before = contentOf(table);
        rows(main).selectRow(0);
        std::vector<int> selected;
        shell.answerDialog(ReplaceLayout, [&](FakeWindow& prompt) {
            prompt.setControlText(ReplaceFindBoxId, "TEXT 2");
            prompt.setControlText(ReplaceWithBoxId, "two");
            for (int i = 0; i < 3; ++i) {
                prompt.click(ReplaceButtonId);
                selected.push_back(rows(main).selectedRow());
            }
            prompt.click(ReplaceCloseId);
        });
        ASSERT_TRUE(main.pressKey("Ctrl+H"));
        EXPECT_EQ(selected, (std::vector<int>{2, 20, 21}));
        EXPECT_EQ(std::string(table.entryText(2)), "two");
        EXPECT_EQ(std::string(table.entryText(20)), "two0");
        EXPECT_EQ(std::string(table.entryText(21)), "text 21");
        EXPECT_EQ(undoText(main), "&Undo replace in entry 20\tCtrl+Z");
        expectListMatchesTable(main);
        ASSERT_TRUE(main.pressKey("Ctrl+Z"));
        EXPECT_EQ(rows(main).selectedRow(), 20);
        ASSERT_TRUE(main.pressKey("Ctrl+Z"));
        EXPECT_EQ(contentOf(table), before);
        EXPECT_EQ(shell.messages.size(), 0u);
    });
    EXPECT_TRUE(shell.allAnswered());
}

} // namespace
} // namespace parley::editor::test
