// The original beside the translation on the toolkit-free shell: each entry's state as the
// list shows it, Open and Close original, and Next and Previous untranslated round the end.

#include "editor/original_table.h"
#include "tests/editor/commands/editor_fixture.h"
#include "tests/talktable/test_support.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace parley::editor::test {
namespace {

using talktable::CodePage;
using talktable::EntryState;

// Runs the editor's main window on a fake shell, with one table as the original and another as its
// translation. A test stores the original's bytes as a file, fills the translation's table or
// opens it, opens the original, and then compares the state worked out for an entry with what the
// list or the entry editor shows. Entries are paired by position, so entry 3 of one table is
// judged against entry 3 of the other. Answers to dialogs and messages are queued on the shell
// before the action that asks for them.
constexpr const char* Original = "/data/en.tlk";
constexpr const char* Translation = "/data/pl.tlk";

// A file of these (misc name, text) entries, as a save writes it.
std::string tableFile(const std::vector<std::pair<std::string, std::string>>& entries) {
    // The two lists run in step: records[i] holds the misc name and texts[i] the text of the same
    // entry, so each turn of the loop must add to both.
    std::vector<testing::RecordBytes> records;
    std::vector<std::string> texts;
    for (const auto& [name, text] : entries) {
        records.push_back({7, name, 0, 0, 0});
        texts.push_back(text);
    }
    return testing::writtenForm(std::move(records), texts);
}

class OriginalTest : public EditorTest {
public:
    // The translation's entries (bytes of its code page), and the list rebuilt.
    void entries(const std::vector<std::pair<std::string, std::string>>& list) {
        // The entries go straight into the table, past the window's own commands, so the list has
        // to be rebuilt before its rows can be compared.
        testing::appendEntries(table, list);
        window.entryList().rebuild();
    }
    // Open original through its file dialog, answered with path.
    void openOriginal(FakeWindow& main, const std::string& path) {
        // The path is queued first because choosing the menu item runs the file dialog at once,
        // and the dialog takes its answer from the shell.
        shell.answerFileDialog(path);
        main.chooseMenuItem(OpenOriginalMenuCommand);
    }
};

// The state of an entry as the list shows it: a mark before the original's text, and a
// tooltip that names it. Texts are compared as characters, whatever the two code pages.
TEST_F(OriginalTest, EachEntryShowsItsStateAsAMarkAndATooltip) {
    // One row of the list: what the two tables hold at the same position and the state that must
    // come of it. An original with no text counts as translated whatever the table holds, even
    // nothing; Empty needs an original that has text.
    struct Case {
        const char* what;
        std::string originalText; // in the original's code page; nullopt below: no entry
        bool inOriginal;
        std::string translatedText; // in the table's code page
        EntryState state;
    };
    // The original in windows-1257, the table in windows-1252: Ø is 0xA8 in 1257 and 0xD8 in
    // 1252, and 0xD8 is Ų in 1257.
    const std::vector<Case> cases{
        {"the same bytes", "Hello", true, "Hello", EntryState::Untranslated},
        {"the same characters in other bytes", "\xA8", true, "\xD8", EntryState::Untranslated},
        {"the same bytes, other characters", "\xD8", true, "\xD8", EntryState::Translated},
        {"a translation", "Hello", true, "Witaj", EntryState::Translated},
        {"no text where the original has one", "Hello", true, "", EntryState::Empty},
        {"nothing to translate", "", true, "anything", EntryState::Translated},
        {"both empty", "", true, "", EntryState::Translated},
        {"past the original's last entry", "", false, "new", EntryState::NotInOriginal},
    };
    std::vector<std::pair<std::string, std::string>> originals, translations;
    for (const Case& c : cases) {
        // Pairing is by position, so a case that is not in the original has to come last. Left out
        // in the middle, it would move each later original text up by one and set it beside the
        // wrong translation.
        if (c.inOriginal)
            originals.emplace_back("", c.originalText);
        translations.emplace_back("", c.translatedText);
    }
    files.setFile(Original, tableFile(originals));
    run([&](FakeWindow& main) {
        entries(translations);
        // Given its code page here, the original is read as windows-1257 while the table stays in
        // windows-1252. The cases with equal characters in other bytes, and equal bytes for other
        // characters, depend on that difference.
        ASSERT_TRUE(window.openOriginal(Original, CodePage::Windows1257));
        RecordingListControl& list = rows(main);
        // The original adds a fourth column to the three the list has without one. The loop below
        // reads that column, so a wrong count ends the body here.
        ASSERT_EQ(list.columnCount(), 4);
        EXPECT_EQ(list.columnHeading(OriginalColumn), "Original");
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(c.what);
            const auto row = static_cast<int>(i);
            EXPECT_EQ(window.original().stateOf(static_cast<std::uint32_t>(i)), c.state);
            // The cell holds the state's mark, a blank and the original's text in UTF-8. For the
            // entry past the original's end the text is empty, which leaves the mark and the
            // blank, "+ ".
            const std::string expected =
                std::string(entryStateMark(c.state)) + " " +
                talktable::decodeToUtf8(CodePage::Windows1257, c.originalText);
            EXPECT_EQ(list.cellText(row, OriginalColumn), expected);
            EXPECT_EQ(list.cellNote(row, OriginalColumn), entryStateToolTip(c.state));
            // The other cells are as without an original.
            EXPECT_EQ(list.cellNote(row, TextColumn), "");
            // This column is compared with the table's own bytes, undecoded, unlike the original's
            // column, which is compared as UTF-8.
            EXPECT_EQ(list.cellText(row, TextColumn), c.translatedText);
        }
        // Each state has a mark and a tooltip of its own.
        const EntryState all[] = {EntryState::Untranslated, EntryState::Translated,
                                  EntryState::Empty, EntryState::NotInOriginal};
        // Goes through each ordered pair of different states, 4 times 3, so two states sharing a
        // mark or a tooltip would fail here.
        for (const EntryState a : all)
            for (const EntryState b : all)
                if (a != b) {
                    EXPECT_NE(entryStateMark(a), entryStateMark(b));
                    EXPECT_NE(entryStateToolTip(a), entryStateToolTip(b));
                }
        // With 8 cases the positions are 0 to 7, so 8 is past both tables and has no state. That
        // is not NotInOriginal, which position 7 has because the table holds an entry there and
        // the original does not.
        EXPECT_EQ(window.original().stateOf(static_cast<std::uint32_t>(cases.size())),
                  std::nullopt);
    });
}

TEST_F(OriginalTest, AnEditChangesTheStateItShows) {
    files.setFile(Original, tableFile({{"", "Yes"}}));
    run([&](FakeWindow& main) {
        entries({{"", "Yes"}});
        ASSERT_TRUE(window.openOriginal(Original, CodePage::Windows1252));
        EXPECT_EQ(window.original().stateOf(0), EntryState::Untranslated);
        // The new text is typed and confirmed in the dialog, so the change takes the path of a
        // real edit; the state must then go from Untranslated to Translated with no reopening of
        // the original.
        shell.answerDialog(EntryEditOriginalLayout, [](FakeWindow& editor) {
            editor.setControlText(EntryTextBoxId, "Tak");
            editor.click(EntryEditOkId);
        });
        window.editEntry(0);
        EXPECT_EQ(window.original().stateOf(0), EntryState::Translated);
        EXPECT_EQ(rows(main).cellNote(0, OriginalColumn),
                  entryStateToolTip(EntryState::Translated));
        // The original is never written and takes no part in the history.
        ASSERT_NE(files.file(Original), nullptr);
        // Building the file again from the same entry gives the bytes stored at the start, so the
        // comparison covers the whole file.
        EXPECT_EQ(*files.file(Original), tableFile({{"", "Yes"}}));
        // Undo puts "Yes" back, which equals the original again. The original itself must still be
        // open afterwards, as opening it is not a step that undo takes back.
        main.chooseMenuItem(UndoMenuCommand);
        EXPECT_EQ(window.original().stateOf(0), EntryState::Untranslated);
        EXPECT_TRUE(window.original().isOpen());
    });
}

TEST_F(OriginalTest, OpenAndCloseOriginalAddAndRemoveTheColumnAndTheMenuFollows) {
    files.setFile(Original, tableFile({{"greet", "Hello"}, {"", "Bye"}}));
    files.setFile(Translation, tableFile({{"greet", "Witaj"}, {"", "Bye"}, {"", "Nowy"}}));
    run([&](FakeWindow& main) {
        EXPECT_FALSE(main.menuItem(CloseOriginalMenuCommand)->enabled);
        EXPECT_FALSE(main.menuItem(NextUntranslatedMenuCommand)->enabled);
        EXPECT_FALSE(main.pressKey("Ctrl+U")) << "no key without an original";
        open(main, Translation);
        // The row is selected before the original opens, so that the check below can tell whether
        // adding the column disturbs the selection.
        main.list(EntryListId)->selectRow(1);
        openOriginal(main, Original);
        EXPECT_TRUE(main.menuItem(CloseOriginalMenuCommand)->enabled);
        EXPECT_EQ(window.currentPath(), Translation) << "the original is not the current file";
        // Each row reads as position, misc name, text and original, joined by bars. Entry 0
        // differs from its original and gets the check mark, entry 1 has the same text and gets
        // the bullet, and entry 2 is past the original's two entries.
        EXPECT_EQ(rows(main).rowTexts(),
                  (std::vector<std::string>{"0|greet|Witaj|\xE2\x9C\x93 Hello",
                                            "1||Bye|\xE2\x80\xA2 Bye", "2||Nowy|+ "}));
        EXPECT_EQ(rows(main).selectedRow(), 1) << "the selection stays";

        // Another current table keeps the original open, and shows beside it.
        files.setFile("/data/other.tlk", tableFile({{"", "Hello"}}));
        open(main, "/data/other.tlk");
        EXPECT_TRUE(window.original().isOpen());
        // The rows come from the current table alone: the original still has a second entry,
        // "Bye", but no row is shown for it.
        EXPECT_EQ(rows(main).rowTexts(), (std::vector<std::string>{"0||Hello|\xE2\x80\xA2 Hello"}));

        main.chooseMenuItem(CloseOriginalMenuCommand);
        EXPECT_FALSE(window.original().isOpen());
        // Back to the three columns, and the row text loses its last part together with its bar.
        EXPECT_EQ(rows(main).columnCount(), 3);
        EXPECT_EQ(rows(main).rowTexts(), (std::vector<std::string>{"0||Hello"}));
        EXPECT_FALSE(main.menuItem(CloseOriginalMenuCommand)->enabled);
        EXPECT_TRUE(shell.messages.empty());
    });
}

// A refused original changes nothing and says why; one already open stays.
TEST_F(OriginalTest, ARefusedOriginalChangesNothingAndSaysWhy) {
    // This one is good and is opened first in the turns that start with an original; the refused
    // files are then tried over it.
    files.setFile(Original, tableFile({{"", "Hello"}}));
    files.setFile("/data/notes.tlk", "TLK V3.0 and then far too little");
    struct Case {
        const char* file;
        const char* message;
    };
    // The first file does not exist and the second exists but cannot be read as a table, so the
    // two failures must be told apart by their messages.
    const std::vector<Case> cases{
        {"/data/missing.tlk", "The original /data/missing.tlk could not be opened"},
        {"/data/notes.tlk", "/data/notes.tlk is not a valid talk table"},
    };
    for (const bool withOriginal : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.file) + (withOriginal ? " over an original" : ""));
            // The shell is shared by the turns, so messages of the turn before would spoil the
            // count of one below.
            shell.messages.clear();
            run([&](FakeWindow& main) {
                entries({{"", "Hello"}});
                if (withOriginal) {
                    ASSERT_TRUE(window.openOriginal(Original, CodePage::Windows1252));
                }
                // Taken after the good original may have been opened, so the comparison at the end
                // also covers the column and marks it added.
                const std::vector<std::string> before = rows(main).rowTexts();
                shell.answerMessage(shell::AnswerOk);
                openOriginal(main, c.file);
                ASSERT_EQ(shell.messages.size(), 1u);
                // Looks for the expected words inside the message, leaving room for more text
                // around them.
                EXPECT_NE(shell.messages[0].text.find(c.message), std::string::npos)
                    << shell.messages[0].text;
                EXPECT_EQ(shell.messages[0].caption, "Error");
                EXPECT_EQ(window.original().isOpen(), withOriginal);
                if (withOriginal) {
                    EXPECT_EQ(window.original().path(), Original);
                }
                EXPECT_EQ(rows(main).rowTexts(), before);
                EXPECT_FALSE(window.document().unsaved());
                if (withOriginal)
                    main.chooseMenuItem(CloseOriginalMenuCommand);
            });
        }
    }
}

TEST_F(OriginalTest, NextAndPreviousUntranslatedGoRoundTheEnd) {
    // Untranslated: entries 1 and 3.
    files.setFile(Original, tableFile({{"", "a"}, {"", "b"}, {"", "c"}, {"", "d"}, {"", "e"}}));
    struct Case {
        std::optional<int> selected;
        const char* keys;
        int expected;
    };
    // The search leaves out the selected entry itself: from 1, going forward gives 3, not 1. With
    // nothing selected, forward finds the first untranslated entry and backward the last.
    const std::vector<Case> cases{
        {std::nullopt, "Ctrl+U", 1},
        {std::nullopt, "Ctrl+Shift+U", 3},
        {0, "Ctrl+U", 1},
        {1, "Ctrl+U", 3},
        {3, "Ctrl+U", 1}, // round the end
        {4, "Ctrl+U", 1},
        {3, "Ctrl+Shift+U", 1},
        {1, "Ctrl+Shift+U", 3}, // round the start
        {2, "Ctrl+Shift+U", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + " from " +
                     (c.selected ? std::to_string(*c.selected) : "none"));
        run([&](FakeWindow& main) {
            // The lower-case "b" and "d" equal their originals, while "A", "C" and "E" differ from
            // theirs by case alone, which is enough to count as translated.
            entries({{"", "A"}, {"", "b"}, {"", "C"}, {"", "d"}, {"", "E"}});
            ASSERT_TRUE(window.openOriginal(Original, CodePage::Windows1252));
            if (c.selected)
                rows(main).selectRow(*c.selected);
            EXPECT_TRUE(main.pressKey(c.keys));
            EXPECT_EQ(rows(main).selectedRow(), c.expected);
            // The turns share one window, so the original is closed before the next turn fills the
            // table and opens it again.
            main.chooseMenuItem(CloseOriginalMenuCommand);
        });
    }
    EXPECT_TRUE(shell.messages.empty());
}

TEST_F(OriginalTest, NoUntranslatedEntrySaysSoAndKeepsTheSelection) {
    files.setFile(Original, tableFile({{"", "a"}, {"", "b"}}));
    for (const unsigned command : {NextUntranslatedMenuCommand, PreviousUntranslatedMenuCommand}) {
        shell.messages.clear();
        run([&](FakeWindow& main) {
            // One entry for each state other than Untranslated: "A" is translated, the blank one
            // is empty, and "new" is past the original's two entries. Neither command may stop at
            // an empty entry.
            entries({{"", "A"}, {"", ""}, {"", "new"}});
            ASSERT_TRUE(window.openOriginal(Original, CodePage::Windows1252));
            // Row 1 is the empty entry, so the selection staying there shows that the search moved
            // nothing when it found nothing.
            rows(main).selectRow(1);
            shell.answerMessage(shell::AnswerOk);
            main.chooseMenuItem(command);
            ASSERT_EQ(shell.messages.size(), 1u);
            EXPECT_EQ(shell.messages[0].text, "No untranslated entry");
            EXPECT_EQ(rows(main).selectedRow(), 1);
            main.chooseMenuItem(CloseOriginalMenuCommand);
        });
    }
}

// With an original open the entry editor shows its misc name and text above the text box;
// without one it is the editor as ever.
TEST_F(OriginalTest, TheEntryEditorShowsTheOriginalsNameAndTextOnlyWhileOneIsOpen) {
    files.setFile(Original, tableFile({{"greet", "Hello\nworld"}}));
    run([&](FakeWindow&) {
        entries({{"greet", "Witaj"}, {"", "past the original"}});
        ASSERT_TRUE(window.openOriginal(Original, CodePage::Windows1252));
        struct Seen {
            std::string name, text, box;
        };
        // Declared outside the loop because the queued answers hold it by reference and run later,
        // inside the two editEntry calls. They are used up in order, so seen[0] belongs to entry 0
        // and seen[1] to entry 1.
        std::vector<Seen> seen;
        for (int i = 0; i < 2; ++i)
            shell.answerDialog(EntryEditOriginalLayout, [&](FakeWindow& editor) {
                seen.push_back({editor.controlText(OriginalMiscNameBoxId),
                                editor.controlText(OriginalTextBoxId),
                                editor.controlText(EntryTextBoxId)});
                editor.click(EntryEditOkId);
            });
        window.editEntry(0);
        window.editEntry(1);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].name, "greet");
        // The file holds a bare LF, and the box shows it as CR LF.
        EXPECT_EQ(seen[0].text, "Hello\r\nworld");
        EXPECT_EQ(seen[0].box, "Witaj");
        // Entry 1 has no counterpart, yet the same layout opens, with the original's boxes empty.
        EXPECT_EQ(seen[1].name, "");
        EXPECT_EQ(seen[1].text, "");
        EXPECT_EQ(seen[1].box, "past the original");

        window.closeOriginalCommand();
        Shown plain;
        answerEditor(std::nullopt, std::nullopt, EntryEditOkId, &plain);
        window.editEntry(0);
        EXPECT_TRUE(plain.opened);
        // The layouts in the order they were run: two editors with the original, then the plain
        // one once it is closed.
        EXPECT_EQ(shell.dialogsRun, (std::vector<int>{EntryEditOriginalLayout,
                                                      EntryEditOriginalLayout, EntryEditLayout}));
        // All three editors were left with OK, so confirming a text that was not changed must not
        // mark the document as unsaved.
        EXPECT_FALSE(window.document().unsaved()) << "unchanged entries stay unchanged";
    });
}

// The states compare characters: another code page for the table's texts reads its bytes
// anew, while the original keeps its own.
TEST_F(OriginalTest, ChangingTheTablesCodePageComparesItsTextsAnew) {
    files.setFile(Original, tableFile({{"", "\xA8"}})); // Ø in windows-1257
    run([&](FakeWindow& main) {
        entries({{"", "\xD8"}}); // Ø in windows-1252, Ų in windows-1257
        ASSERT_TRUE(window.openOriginal(Original, CodePage::Windows1257));
        EXPECT_EQ(window.original().stateOf(0), EntryState::Untranslated);
        // The table's byte stays 0xD8 but now reads as Ų, which no longer equals the original's Ø.
        // Going back to windows-1252 below makes them equal again, so the state follows the
        // reading of the bytes, not a change to them.
        window.setCodePage(CodePage::Windows1257);
        EXPECT_EQ(window.original().stateOf(0), EntryState::Translated);
        EXPECT_EQ(window.original().codePage(), CodePage::Windows1257);
        window.setCodePage(CodePage::Windows1252);
        EXPECT_EQ(window.original().stateOf(0), EntryState::Untranslated);
        EXPECT_EQ(rows(main).cellNote(0, OriginalColumn),
                  entryStateToolTip(EntryState::Untranslated));
    });
}

// The original's code page is its own: the same bytes read as other characters.
TEST_F(OriginalTest, TheOriginalIsReadInItsOwnCodePage) {
    files.setFile(Original, tableFile({{"\xC0", "\xC0\xE8"}}));
    // The two bytes 0xC0 0xE8 are the Cyrillic letters "Аи" in windows-1251 and the Latin "Àè" in
    // windows-1252; the strings are their UTF-8 forms. The list is a temporary, but the loop keeps
    // it alive until it ends.
    for (const auto& [page, text] : std::vector<std::pair<CodePage, std::string>>{
             {CodePage::Windows1251, "\xD0\x90\xD0\xB8"},
             {CodePage::Windows1252, "\xC3\x80\xC3\xA8"}}) {
        run([&](FakeWindow&) {
            entries({{"", "x"}});
            ASSERT_TRUE(window.openOriginal(Original, page));
            EXPECT_EQ(window.original().textUtf8(0), text);
            EXPECT_EQ(window.original().codePage(), page);
            // Closed so that the next turn opens the same file afresh under the other code page.
            window.closeOriginalCommand();
        });
    }
}

} // namespace
} // namespace parley::editor::test
