// Find, Find next and previous and Go to entry: where each search starts and ends, what the
// prompts offer and what is said when nothing is found.

#include "editor/find_dialog.h"
#include "tests/editor/commands/editor_fixture.h"
#include "tests/talktable/test_support.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace parley::editor::test {
namespace {

// What the Find prompt offered.
struct FindShown {
    // Set only when the prompt really came up. The other defaults look just like an empty prompt
    // with nothing ticked, so they cannot tell the two apart.
    bool opened = false;
    std::string title;
    std::string text;
    bool matchCase = false;
    bool namesOnly = false;
};

class FindTest : public EditorTest {
public:
    // Entries with these misc names and texts (bytes of the code page), and the list rebuilt.
    void entries(const std::vector<std::pair<std::string, std::string>>& list) {
        // The entries go straight into the table, after those already there, and no editor command
        // runs. The list has to be rebuilt to get rows for them.
        testing::appendEntries(table, list);
        window.entryList().rebuild();
    }

    // The next Find prompt: typed (nullopt: the offered text) and the choices, then Find, or
    // Esc.
    void answerFind(std::optional<std::string> typed, bool matchCase = false,
                    bool namesOnly = false, FindShown* shown = nullptr, bool escape = false) {
        // The handler runs later, when the key press opens the prompt, and by then this call has
        // returned. Its arguments are therefore copied; shown is copied as a pointer, so the
        // caller's FindShown must still exist at that time.
        shell.answerDialog(FindLayout, [=](FakeWindow& prompt) {
            // Read before anything is typed or ticked, so these are the values that the prompt
            // offered.
            if (shown != nullptr) {
                shown->opened = true;
                shown->title = prompt.title();
                shown->text = prompt.controlText(FindTextBoxId);
                shown->matchCase = prompt.controlChecked(FindMatchCaseId);
                shown->namesOnly = prompt.controlChecked(FindNamesOnlyId);
            }
            // With escape set, the typed text and both choices are ignored; they never reach the
            // prompt.
            if (escape) {
                prompt.cancel();
                return;
            }
            if (typed)
                prompt.setControlText(FindTextBoxId, *typed);
            // Both boxes are set even when the offered text is kept. A caller that wants the
            // offered choices as well has to pass the same values again.
            prompt.setControlChecked(FindMatchCaseId, matchCase);
            prompt.setControlChecked(FindNamesOnlyId, namesOnly);
            prompt.click(FindButtonId);
        });
    }
    // Ctrl+F, answered.
    void find(FakeWindow& main, const std::string& text, bool matchCase = false,
              bool namesOnly = false) {
        // The prompt is answered in here, but a search without a hit also brings up a message,
        // whose answer the caller must queue before calling find.
        answerFind(text, matchCase, namesOnly);
        EXPECT_TRUE(main.pressKey("Ctrl+F"));
    }
    [[nodiscard]] std::optional<std::uint32_t> selected() const {
        return window.entryList().selectedRow();
    }
};

TEST_F(FindTest, FindStartsAfterTheSelectionWrapsAndF3AndShiftF3Repeat) {
    run([&](FakeWindow& main) {
        // "gate" is in entries 2, 5 and 8 when case is ignored. From row 6 the search goes on at 7
        // and stops at 8; F3 then passes 9, goes round to 2 and on to 5; Shift+F3 goes back to 2
        // and from there round the start to 8.
        entries({{"a", "x"},
                 {"b", "x"},
                 {"c", "the gate"},
                 {"d", "x"},
                 {"e", "x"},
                 {"f", "GATE"},
                 {"g", "x"},
                 {"h", "x"},
                 {"i", "gates"},
                 {"j", "x"}});
        rows(main).selectRow(6);
        FindShown shown;
        answerFind("gate", false, false, &shown);
        ASSERT_TRUE(main.pressKey("Ctrl+F"));
        EXPECT_EQ(shown.title, "Find");
        EXPECT_EQ(shown.text, "") << "no search yet";
        EXPECT_FALSE(shown.matchCase);
        EXPECT_FALSE(shown.namesOnly);
        EXPECT_EQ(selected(), 8u);
        // Counted after the first search, so the check at the end covers the four repeats.
        const std::size_t titles = main.titles().size();
        ASSERT_TRUE(main.pressKey("F3"));
        EXPECT_EQ(selected(), 2u); // round the end
        ASSERT_TRUE(main.pressKey("F3"));
        EXPECT_EQ(selected(), 5u);
        ASSERT_TRUE(main.pressKey("Shift+F3"));
        EXPECT_EQ(selected(), 2u);
        ASSERT_TRUE(main.pressKey("Shift+F3"));
        EXPECT_EQ(selected(), 8u); // round the start
        EXPECT_EQ(shell.dialogsRun.size(), 1u) << "no prompt for the repeats";
        EXPECT_EQ(main.titles().size(), titles) << "the title protocol is left alone";
    });
}

TEST_F(FindTest, WithoutAHitFindSaysSoAndChangesNothing) {
    struct Case {
        std::uint32_t entries;
        std::optional<int> selected;
    };
    // A selection in the middle, no selection, and a table with no entries at all, where a search
    // that goes round must still come to an end.
    for (const Case c : {Case{10, 3}, Case{10, std::nullopt}, Case{0, std::nullopt}}) {
        run([&](FakeWindow& main) {
            fill(c.entries);
            if (c.selected)
                rows(main).selectRow(*c.selected);
            shell.messages.clear();
            shell.answerMessage(shell::AnswerOk);
            find(main, "dragon");
            ASSERT_EQ(shell.messages.size(), 1u);
            EXPECT_EQ(shell.messages[0].caption, "Find");
            EXPECT_EQ(shell.messages[0].text, "Cannot find \"dragon\"");
            EXPECT_EQ(shell.messages[0].style, shell::MessageExclamationOk);
            // A failed search neither moves the selection nor makes one: row 3 stays selected, and
            // no selection stays none.
            EXPECT_EQ(selected(),
                      c.selected ? std::optional<std::uint32_t>(*c.selected) : std::nullopt);
            expectListMatchesTable(main);

            // F3 repeats it, and says so again.
            shell.answerMessage(shell::AnswerOk);
            // A search that found nothing is remembered like any other, so F3 has a text to look
            // for and does not open the prompt.
            ASSERT_TRUE(main.pressKey("F3"));
            ASSERT_EQ(shell.messages.size(), 2u);
            EXPECT_EQ(shell.messages[1].text, "Cannot find \"dragon\"");
        });
    }
}

TEST_F(FindTest, MatchCaseAndMiscNamesOnlyNarrowTheSearch) {
    struct Case {
        const char* text;
        bool matchCase;
        bool namesOnly;
        std::optional<std::uint32_t> expected;
    };
    // Nothing is selected, so each search begins at entry 0. "gate" with its case misses "the
    // Gate" and stops at the name "gatekeeper" in 1; "Gate" in names only finds none. "Keeper"
    // with its case passes "gatekeeper" and stops at 2, while "keeper" without it stops at 1.
    const Case cases[] = {
        {"Gate", false, false, 0}, {"gate", true, false, 1},  {"Gate", true, true, std::nullopt},
        {"GATE", false, true, 1},  {"Keeper", true, true, 2}, {"keeper", false, false, 1},
    };
    for (const Case& c : cases) {
        run([&](FakeWindow& main) {
            entries({{"Guard", "the Gate"}, {"gatekeeper", "x"}, {"Keeper", "gate"}});
            const std::string what =
                std::string(c.text) + (c.matchCase ? " case" : "") + (c.namesOnly ? " names" : "");
            shell.messages.clear();
            // Only the case without a hit gets an answer, since the others must not bring up a
            // message.
            if (!c.expected)
                shell.answerMessage(shell::AnswerOk);
            find(main, c.text, c.matchCase, c.namesOnly);
            EXPECT_EQ(selected(), c.expected) << what;
            if (!c.expected) {
                ASSERT_EQ(shell.messages.size(), 1u) << what;
                EXPECT_EQ(shell.messages[0].text, "Cannot find \"" + std::string(c.text) + "\"");
            }
        });
    }
}

// The box and the table hold Windows-1252 bytes; the message says what was typed, in UTF-8.
TEST_F(FindTest, AnAccentedWordIsFoundInEitherCase) {
    run([&](FakeWindow& main) {
        // A hex escape takes in every hex digit after it. These work because a space, an m or a t
        // follows; an accented letter before one of a to f would need the literal split in two.
        entries({{"Cook", "une tarte"}, {"Cook", "Un caf\xE9 cr\xE8me"}, {"\xC9tienne", "x"}});
        find(main, "CAF\xC9");
        EXPECT_EQ(selected(), 1u);
        find(main, "\xE9tienne");
        EXPECT_EQ(selected(), 2u);

        shell.answerMessage(shell::AnswerOk);
        // With its case, the capital form matches nothing, as entry 1 has the small letters. The
        // selection therefore stays on entry 2, where the search before left it.
        find(main, "CAF\xC9", true);
        // Stops the test here if no message came, because back() on an empty list is undefined.
        ASSERT_FALSE(shell.messages.empty());
        EXPECT_EQ(shell.messages.back().text, "Cannot find \"CAF\xC3\x89\"") << "quoted as typed";
        EXPECT_EQ(selected(), 2u);
    });
}

TEST_F(FindTest, ThePromptOffersTheLastSearchAndEscChangesNothing) {
    run([&](FakeWindow& main) {
        entries({{"a", "gate"}, {"b", "Gate"}, {"c", "x"}});
        // Entry 0 differs only in case, so landing on 1 shows that the choice was used; the prompt
        // must offer that same choice next time.
        find(main, "Gate", true, false);
        EXPECT_EQ(selected(), 1u);

        FindShown shown;
        answerFind(std::nullopt, false, false, &shown, true);
        ASSERT_TRUE(main.pressKey("Ctrl+F"));
        ASSERT_TRUE(shown.opened);
        EXPECT_EQ(shown.text, "Gate");
        EXPECT_TRUE(shown.matchCase);
        EXPECT_FALSE(shown.namesOnly);
        EXPECT_EQ(selected(), 1u) << "Esc searches nothing";

        // Find on the offered text searches again with the offered choices.
        answerFind(std::nullopt, true, false);
        ASSERT_TRUE(main.pressKey("Ctrl+F"));
        EXPECT_EQ(selected(), 1u); // round to itself: the one "Gate"
        // The selection would be 1 after a miss too. That no message came is what shows the search
        // went past 2 and 0 and counted its own starting entry as a hit.
        EXPECT_TRUE(shell.messages.empty());
    });
}

TEST_F(FindTest, FindNextWithoutAnEarlierSearchAsksForOne) {
    for (const char* keys : {"F3", "Shift+F3"}) {
        // Each key has a run of its own, because the search made with the first would be there for
        // the second to repeat without a prompt.
        run([&](FakeWindow& main) {
            entries({{"a", "x"}, {"b", "gate"}, {"c", "gate"}});
            FindShown shown;
            answerFind("gate", false, false, &shown);
            ASSERT_TRUE(main.pressKey(keys));
            EXPECT_TRUE(shown.opened) << keys;
            // Shift+F3 also ends on 1: the search from the prompt goes forward whichever key
            // opened it. Backward round the start it would have met the hit in 2 first.
            EXPECT_EQ(selected(), 1u) << keys;
        });
    }
}

TEST_F(FindTest, GoToSelectsAnEntryOrSaysThereIsNone) {
    run([&](FakeWindow& main) {
        fill(300);
        rows(main).selectRow(257);
        struct Case {
            const char* typed;
            const char* message; // nullptr: goes there
        };
        // The entries are numbered 0 to 299, so 300 is the first number too high, and 4294967295
        // is the largest that 32 bits hold. Order matters: the two failures leave row 257
        // selected, 299 is then the preset for the last case, and that case leaves row 0 for the
        // Esc check.
        const Case cases[] = {
            {"300", "There is no entry 300; the table has 300 entries."},
            {"4294967295", "There is no entry 4294967295; the table has 300 entries."},
            {"299", nullptr},
            {"0", nullptr},
        };
        for (const Case& c : cases) {
            const std::optional<std::uint32_t> before = selected();
            std::string preset;
            // Capturing by reference works here because the prompt opens during the key press
            // below, while preset and c still exist.
            shell.answerDialog(GoToLayout, [&](FakeWindow& prompt) {
                preset = prompt.controlText(GoToNumberBoxId);
                prompt.setControlText(GoToNumberBoxId, c.typed);
                prompt.click(GoToOkId);
            });
            shell.messages.clear();
            if (c.message != nullptr)
                shell.answerMessage(shell::AnswerOk);
            ASSERT_TRUE(main.pressKey("Ctrl+G"));
            // Reading before is valid only with a row selected, which the selectRow(257) above
            // ensures for the first case and each case keeps for the next.
            EXPECT_EQ(preset, std::to_string(*before)) << "preset: the selected row";
            if (c.message != nullptr) {
                ASSERT_EQ(shell.messages.size(), 1u);
                EXPECT_EQ(shell.messages[0].text, c.message);
                EXPECT_EQ(shell.messages[0].caption, "Go to entry");
                EXPECT_EQ(shell.messages[0].style, shell::MessageExclamationOk);
                EXPECT_EQ(selected(), before) << c.typed;
            } else {
                EXPECT_EQ(selected(), static_cast<std::uint32_t>(std::stoul(c.typed)));
            }
        }

        shell.answerDialog(GoToLayout, [](FakeWindow& prompt) {
            // A number that exists and is not the selected one, so going there in spite of Esc
            // would show.
            prompt.setControlText(GoToNumberBoxId, "12");
            prompt.cancel();
        });
        ASSERT_TRUE(main.pressKey("Ctrl+G"));
        EXPECT_EQ(selected(), 0u) << "Esc goes nowhere";
    });
}

} // namespace
} // namespace parley::editor::test
