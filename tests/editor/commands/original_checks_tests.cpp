// The entry editor's checks against the original on the toolkit-free shell: what the list under
// the text box shows as the text is typed, and the length ratio the user sets in the window menu
// and the settings keep.

#include "editor/length_ratio.h"
#include "editor/length_ratio_dialog.h"
#include "tests/editor/commands/editor_fixture.h"
#include "tests/talktable/test_support.h"

#include "resources/dialog_layout.h"
#include "shell/settings_store.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace parley::editor::test {
namespace {

using talktable::CodePage;

constexpr const char* Original = "/data/en.tlk";

std::string tableFile(const std::vector<std::string>& texts) {
    std::vector<testing::RecordBytes> records(texts.size(), {7, "", 0, 0, 0});
    return testing::writtenForm(std::move(records), texts);
}

class MemorySettings final : public shell::SettingsStore {
public:
    std::map<std::string, std::string, std::less<>> values;

    std::optional<std::string> value(std::string_view key) const override {
        const auto found = values.find(key);
        return found != values.end() ? std::optional<std::string>(found->second) : std::nullopt;
    }
    void setValue(std::string_view key, std::string_view value) override {
        values[std::string(key)] = std::string(value);
    }
    void remove(std::string_view key) override { values.erase(std::string(key)); }
    bool flush() override { return true; }
    void flushSoon() override {}
};

class OriginalChecksTest : public EditorTest {
public:
    // The translation's texts (bytes of its code page), and the list rebuilt.
    void entries(const std::vector<std::string>& texts) {
        for (const std::string& text : texts) {
            const std::uint32_t i = table.entryCount();
            table.appendBlankEntry();
            table.setEntryText(i, text);
        }
        window.entryList().rebuild();
    }

    // Edits `entry`: what the checks list shows when the editor opens, then after each text
    // typed (line breaks as the box gives them, CR LF); the editor is left with Cancel.
    std::vector<std::string> checksWhileTyping(std::uint32_t entry, int layout,
                                               const std::vector<std::string>& typed) {
        std::vector<std::string> shown;
        shell.answerDialog(layout, [&](FakeWindow& editor) {
            shown.push_back(editor.controlText(OriginalChecksBoxId));
            for (const std::string& text : typed) {
                editor.type(EntryTextBoxId, text);
                shown.push_back(editor.controlText(OriginalChecksBoxId));
            }
            editor.click(EntryEditCancelId);
        });
        window.editEntry(entry);
        return shown;
    }
};

// The list under the text box, case by case, as the text is typed against the original's.
TEST_F(OriginalChecksTest, TheListShowsWhatDiffersFromTheOriginalAsTheTextIsTyped) {
    struct Case {
        const char* what;
        std::string original; // windows-1252, as the file holds it
        std::string typed;    // as the box gives it
        std::optional<double> ratio;
        std::string shown;
    };
    const std::string differ = "Placeholders differ from the original's:";
    const std::vector<Case> cases{
        {"all agree", "Hello <FullName>,\nwelcome.", "Witaj <FullName>,\r\nwitaj.", 1.5, ""},
        {"a placeholder missing", "Hi <FullName>, take <CUSTOM0>.", "Hej <FullName>, we\xBC.",
         std::nullopt, differ + " missing <CUSTOM0>"},
        {"a placeholder not in the original", "Hi <FullName>.", "Hej <FullName> <StartAction>.",
         std::nullopt, differ + " not in the original <StartAction>"},
        {"one of each, a closing tag among them", "<StartAction>Go</Start>",
         "<StartAction>Idz</Stop>", std::nullopt,
         differ + " missing </Start>; not in the original </Stop>"},
        {"twice in the original, once in the text", "<CUSTOM0> and <CUSTOM0>", "<CUSTOM0> oraz",
         std::nullopt, differ + " missing <CUSTOM0>"},
        {"not placeholders: a < b > c", "a < b > c", "a <> b", std::nullopt, ""},
        {"a line break more", "One\ntwo", "Jeden\r\ndwa\r\ntrzy", std::nullopt,
         "2 line breaks where the original has 1"},
        {"a line break fewer, CR LF in the original", "One\r\ntwo", "Jeden dwa", std::nullopt,
         "0 line breaks where the original has 1"},
        {"longer than the ratio", "Hello", "Good day to you", 1.5,
         "15 characters, 3 times the original's 5 (more than 1.5)"},
        {"within the ratio", "Hello", "Dzien dobry", 3.0, ""},
        {"no ratio set: length is not noted", "Hello", "Good day to you", std::nullopt, ""},
        {"all three at once", "Hi <FullName>\nbye", "Hej\r\n\r\nna razie,\r\ndo widzenia", 1.2,
         differ + " missing <FullName>\n3 line breaks where the original has 1\n"
                  "26 characters, 1.5 times the original's 17 (more than 1.2)"},
        {"untranslated: the original's own text", "Hi <FullName>", "Hi <FullName>", 0.5, ""},
        {"empty: nothing to compare yet", "Hi <FullName>", "", 0.5, ""},
        {"characters as the table's code page holds them", "Caf\xE9", "Kaw\xEA", 1.0, ""},
    };
    std::vector<std::string> originals;
    std::vector<std::string> translations;
    for (const Case& c : cases) {
        originals.push_back(c.original);
        translations.push_back("x");
    }
    files.setFile(Original, tableFile(originals));
    run([&](FakeWindow&) {
        entries(translations);
        ASSERT_TRUE(window.openOriginal(Original, CodePage::Windows1252));
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(c.what);
            // The ratio as the window menu sets it.
            shell.answerDialog(LengthRatioLayout, [&](FakeWindow& prompt) {
                prompt.setControlText(LengthRatioBoxId,
                                      c.ratio ? lengthRatioText(*c.ratio) : std::string());
                prompt.click(LengthRatioOkId);
            });
            window.lengthRatioCommand();
            ASSERT_EQ(window.lengthRatio(), c.ratio);
            const std::vector<std::string> shown = checksWhileTyping(
                static_cast<std::uint32_t>(i), EntryEditOriginalLayout, {c.typed});
            ASSERT_EQ(shown.size(), 2u);
            EXPECT_EQ(shown[1], c.shown);
        }
        EXPECT_TRUE(shell.allAnswered());
        EXPECT_FALSE(window.document().unsaved()) << "the checks change no entry";
    });
}

// An original in a code page of its own is compared as characters: the same letter in other
// bytes is the original's text (nothing to note), and lengths count characters.
TEST_F(OriginalChecksTest, AnOriginalInAnotherCodePageIsComparedAsCharacters) {
    // windows-1257: "\xA8" is the letter O with stroke, "\xE0" a with ogonek.
    files.setFile(Original, tableFile({"\xA8 <FullName>", "\xE0\xE0"}));
    run([&](FakeWindow&) {
        entries({"x", "x"});
        ASSERT_TRUE(window.openOriginal(Original, CodePage::Windows1257));
        shell.answerDialog(LengthRatioLayout, [](FakeWindow& prompt) {
            prompt.setControlText(LengthRatioBoxId, "1");
            prompt.click(LengthRatioOkId);
        });
        window.lengthRatioCommand();
        // The same letter in windows-1252 is 0xD8: untranslated, however long.
        EXPECT_EQ(checksWhileTyping(0, EntryEditOriginalLayout, {"\xD8 <FullName>", "\xD8"}),
                  (std::vector<std::string>{
                      "Placeholders differ from the original's: missing <FullName>", "",
                      "Placeholders differ from the original's: missing <FullName>"}));
        EXPECT_EQ(checksWhileTyping(1, EntryEditOriginalLayout, {"\xE4\xE4", "\xE4\xE4\xE4"}),
                  (std::vector<std::string>{
                      "", "", "3 characters, 1.5 times the original's 2 (more than 1)"}));
    });
}

// The list is there from the start, follows every keystroke, and empties once all agree.
TEST_F(OriginalChecksTest, TheListFollowsEachChangeOfTheText) {
    files.setFile(Original, tableFile({"Take <CUSTOM0>.\nNow."}));
    run([&](FakeWindow&) {
        entries({"Take."});
        ASSERT_TRUE(window.openOriginal(Original, CodePage::Windows1252));
        const std::string missingBoth =
            "Placeholders differ from the original's: missing <CUSTOM0>\n"
            "0 line breaks where the original has 1";
        EXPECT_EQ(checksWhileTyping(0, EntryEditOriginalLayout,
                                    {"Take <CUSTOM0", "Take <CUSTOM0>.", "Take <CUSTOM0>.\r\n",
                                     "Take <CUSTOM0>.\r\nNow.", "Take <CUSTOM1>.\r\nNow."}),
                  (std::vector<std::string>{
                      missingBoth, missingBoth, "0 line breaks where the original has 1", "", "",
                      "Placeholders differ from the original's: missing <CUSTOM0>; not in the "
                      "original <CUSTOM1>"}));
    });
}

// Past the original's last entry there is nothing to check against; without an original the
// editor is the one of old, with no list at all.
TEST_F(OriginalChecksTest, NothingIsCheckedPastTheOriginalOrWithoutOne) {
    const resources::DialogLayout* plain = resources::findDialogLayout(EntryEditLayout);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(std::none_of(
        plain->controls.begin(), plain->controls.end(),
        [](const resources::ControlLayout& control) { return control.id == OriginalChecksBoxId; }))
        << "the editor without an original has no checks list";

    files.setFile(Original, tableFile({"<CUSTOM0>"}));
    run([&](FakeWindow&) {
        entries({"a", "<FullName>\r\nand more than twice as long"});
        ASSERT_TRUE(window.openOriginal(Original, CodePage::Windows1252));
        EXPECT_EQ(checksWhileTyping(1, EntryEditOriginalLayout, {"<Extra>\r\n"}),
                  (std::vector<std::string>{"", ""}));
        window.closeOriginalCommand();
        EXPECT_EQ(checksWhileTyping(0, EntryEditLayout, {"<Extra>"}),
                  (std::vector<std::string>{"", ""}));
        EXPECT_EQ(shell.dialogsRun, (std::vector<int>{EntryEditOriginalLayout, EntryEditLayout}));
    });
}

// The ratio as it is typed into its prompt: a decimal point or comma, blanks around it; an
// empty box for none. Anything else is refused with a message and the prompt stays.
TEST(LengthRatioText, ReadsWhatAPersonWrites) {
    const std::vector<std::pair<std::string, std::optional<double>>> cases{
        {"1.5", 1.5},          {" 2 ", 2.0},           {"1,25", 1.25},
        {"0.8", 0.8},          {"3e0", 3.0},           {"", std::nullopt},
        {"  ", std::nullopt},  {"0", std::nullopt},    {"-1", std::nullopt},
        {"abc", std::nullopt}, {"1.5x", std::nullopt}, {"inf", std::nullopt},
        {"nan", std::nullopt}, {"1 5", std::nullopt},  {"1,5,0", std::nullopt},
    };
    for (const auto& [text, ratio] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parseLengthRatio(text), ratio);
    }
    for (const double ratio : {1.5, 0.1, 2.0, 1.0 / 3.0, 1e-9, 12345.678})
        EXPECT_EQ(parseLengthRatio(lengthRatioText(ratio)), ratio) << lengthRatioText(ratio);
}

TEST_F(OriginalChecksTest, TheLengthRatioIsSetInTheWindowMenuAndKeptInTheSettings) {
    MemorySettings store;
    window.useSettings(&store);
    run([&](FakeWindow& main) {
        EXPECT_EQ(window.lengthRatio(), std::nullopt) << "none at first, as with tlktool";
        const FakeWindow::MenuItem* item = main.menuItem(LengthRatioMenuCommand);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text, "Lengt&h ratio...");
        EXPECT_TRUE(item->enabled) << "a setting, with or without an original";
        for (const auto& [command, other] : main.menuItems()) {
            const std::size_t key = other.text.find('&');
            if (command != LengthRatioMenuCommand && other.submenu == item->submenu &&
                key != std::string::npos && key + 1 < other.text.size()) {
                EXPECT_NE(std::tolower(static_cast<unsigned char>(other.text[key + 1])), 'h')
                    << other.text << " has the same access key";
            }
        }

        // A text that is no ratio is refused and the prompt stays until a good one.
        std::string preset;
        shell.answerDialog(LengthRatioLayout, [&](FakeWindow& prompt) {
            preset = prompt.controlText(LengthRatioBoxId);
            prompt.setControlText(LengthRatioBoxId, "double");
            prompt.click(LengthRatioOkId);
            EXPECT_FALSE(prompt.ended());
            prompt.setControlText(LengthRatioBoxId, "1,5");
            prompt.click(LengthRatioOkId);
        });
        shell.answerMessage(shell::AnswerOk);
        main.chooseMenuItem(LengthRatioMenuCommand);
        EXPECT_EQ(preset, "");
        ASSERT_EQ(shell.messages.size(), 1u);
        EXPECT_EQ(shell.messages[0].caption, "Length ratio");
        EXPECT_EQ(window.lengthRatio(), std::optional<double>(1.5));
        EXPECT_EQ(store.values["checks/lengthRatio"], "1.5");

        // Cancel keeps it; the prompt shows it.
        shell.answerDialog(LengthRatioLayout, [&](FakeWindow& prompt) {
            preset = prompt.controlText(LengthRatioBoxId);
            prompt.setControlText(LengthRatioBoxId, "9");
            prompt.click(LengthRatioCancelId);
        });
        main.chooseMenuItem(LengthRatioMenuCommand);
        EXPECT_EQ(preset, "1.5");
        EXPECT_EQ(window.lengthRatio(), std::optional<double>(1.5));
        EXPECT_TRUE(shell.allAnswered());
    });

    // The next run starts with it; an empty box takes it away.
    talktable::EntryTable nextTable;
    MainDialog next(nextTable, &files);
    next.useSettings(&store);
    shell.run(next, [&](FakeWindow& main) {
        EXPECT_EQ(next.lengthRatio(), std::optional<double>(1.5));
        shell.answerDialog(LengthRatioLayout, [](FakeWindow& prompt) {
            prompt.setControlText(LengthRatioBoxId, " ");
            prompt.click(LengthRatioOkId);
        });
        main.chooseMenuItem(LengthRatioMenuCommand);
        EXPECT_EQ(next.lengthRatio(), std::nullopt);
        EXPECT_FALSE(store.values.contains("checks/lengthRatio"));
    });

    // A kept value that is no ratio (a hand-edited file) counts as none.
    store.values["checks/lengthRatio"] = "-2";
    EXPECT_EQ(EditorSettings(&store).lengthRatio(), std::nullopt);
}

} // namespace
} // namespace parley::editor::test
