// What the editor keeps between runs, on a settings store in memory: the recent files, each
// file's code page, the window's size and columns, and a settings file that cannot be used.

#include "tests/editor/commands/editor_fixture.h"
#include "tests/talktable/test_support.h"

#include "shell/settings_store.h"
#include "talktable/code_page.h"
#include "talktable/code_page_detection.h"

#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace parley::editor::test {
namespace {

using talktable::CodePage;

// The store's keys and values as a map; each flush, and each request of one soon, counted.
class MemorySettings final : public shell::SettingsStore {
public:
    // The transparent comparator lets find take a string_view without building a string first. The
    // map is open to the tests: they read it to see what was stored and write to it to plant
    // damaged values.
    std::map<std::string, std::string, std::less<>> values;
    int flushes = 0;
    // Kept apart from flushes so that a test can tell a write the caller waits for from one merely
    // asked for: opening files must raise this count and leave the other at 0.
    int flushesSoon = 0;

    std::optional<std::string> value(std::string_view key) const override {
        const auto found = values.find(key);
        return found != values.end() ? std::optional<std::string>(found->second) : std::nullopt;
    }
    void setValue(std::string_view key, std::string_view value) override {
        values[std::string(key)] = std::string(value);
    }
    // Takes the key itself and the whole group below it. The slash is added before the prefix is
    // compared, so removing "recent" also erases "recent/1" but leaves a key such as "recently"
    // alone.
    void remove(std::string_view key) override {
        const std::string group = std::string(key) + "/";
        std::erase_if(values, [&](const auto& kept) {
            return kept.first == key || kept.first.starts_with(group);
        });
    }
    // Reports success every time, so a failing write is not played out with this store.
    bool flush() override {
        ++flushes;
        return true;
    }
    void flushSoon() override { ++flushesSoon; }
};

// Used both to create the files and to name them in expectations, so the two cannot drift apart.
std::string fileNamed(int i) {
    return "/data/f" + std::to_string(i) + ".tlk";
}

// Names Windows-1250 for a table whose first text is "central", nothing for any other.
std::optional<CodePage> fakeDetector(const talktable::EntryTable& table) {
    // The count is checked first so that entry 0 is not asked of an empty table.
    if (table.entryCount() > 0 && std::string_view(table.entryText(0)) == "central")
        return CodePage::Windows1250;
    return std::nullopt;
}

// The store belongs to the test and not to the window, so it outlives a run. A second MainDialog
// given the same store then stands for the next start of the editor.
class SettingsTest : public EditorTest {
protected:
    MemorySettings store;

    // Runs before the window does, so a test may still replace the store, add a detector or fill
    // in values before its run. Twelve files are two more than the recent list holds, enough to
    // push the oldest out. The number i goes into each record's flags, which makes the files
    // differ.
    void SetUp() override {
        window.useSettings(&store);
        for (int i = 0; i < 12; ++i)
            files.setFile(
                fileNamed(i),
                testing::writtenForm({{static_cast<std::uint32_t>(i), "n", 0, 0, 0}}, {"text"}));
    }
    // The shown items of the recent files submenu, in order.
    static std::vector<std::string> recentItems(FakeWindow& main) {
        // Menu commands of neighbouring items lie 16 apart, so item i is RecentFileMenuCommands +
        // 16 * i. A missing item and a hidden one are both passed over, so an empty result does
        // not tell which of the two it was.
        std::vector<std::string> shown;
        for (std::size_t i = 0; i < MaxRecentFiles; ++i)
            if (const FakeWindow::MenuItem* item =
                    main.menuItem(RecentFileMenuCommands + 16 * static_cast<unsigned>(i));
                item != nullptr && item->shown)
                shown.push_back(item->text);
        return shown;
    }
    // The text of the checked item of the "Text encoding" submenu.
    static std::string checkedEncoding(FakeWindow& main) {
        // Stops at the first checked item of the submenu and gives an empty string when there is
        // none. A second checked item would go unnoticed here.
        for (const auto& [command, item] : main.menuItems())
            if (item.submenu == EncodingSubmenu && item.check == shell::MenuCheck::Checked)
                return item.text;
        return {};
    }
};

TEST_F(SettingsTest, RecentFilesAreTheLastTenOpenedOrSavedMostRecentFirst) {
    run([&](FakeWindow& main) {
        EXPECT_TRUE(recentItems(main).empty());
        EXPECT_FALSE(main.menuItem(ClearRecentFilesMenuCommand)->enabled);
        for (int i = 0; i < 12; ++i)
            open(main, fileNamed(i));
        // Opened again: first, and listed once.
        open(main, fileNamed(5));
        // Saved under another name: first as well.
        shell.answerFileDialog("/data/saved & kept.tlk");
        main.click(SaveAsButtonId);

        // Opening f0 to f11 leaves f11 down to f2. Opening f5 again moves it to the front without
        // dropping anything, and the new name from Save as then pushes out f2, so the list ends at
        // f3.
        const std::vector<std::string> expected{"/data/saved & kept.tlk",
                                                fileNamed(5),
                                                fileNamed(11),
                                                fileNamed(10),
                                                fileNamed(9),
                                                fileNamed(8),
                                                fileNamed(7),
                                                fileNamed(6),
                                                fileNamed(4),
                                                fileNamed(3)};
        EXPECT_EQ(window.settings().recentFiles(), expected);
        EXPECT_EQ(store.flushes, 0) << "no Open or Save waits for the settings file";
        EXPECT_GT(store.flushesSoon, 0);
        const std::vector<std::string> items = recentItems(main);
        // An assertion that ends the test, because items[9] below would otherwise read past the
        // end of a shorter list.
        ASSERT_EQ(items.size(), 10u);
        // A single & in a menu text marks the access key, so one that belongs to the path must be
        // doubled.
        EXPECT_EQ(items[0], "&1 /data/saved && kept.tlk") << "an & of the path shows as it is";
        EXPECT_EQ(items[1], "&2 /data/f5.tlk");
        // The tenth item takes 0 as its access key, since 1 already belongs to the first.
        EXPECT_EQ(items[9], "1&0 /data/f3.tlk");
        EXPECT_TRUE(main.menuItem(ClearRecentFilesMenuCommand)->enabled);

        // An item opens its file.
        main.chooseMenuItem(RecentFileMenuCommands + 16 * 2);
        // Offset 16 * 2 is the third item, which is f11 in the list above. Opening it from the
        // menu counts as a use, so it moves to the front.
        EXPECT_EQ(window.currentPath(), fileNamed(11));
        EXPECT_EQ(window.settings().recentFiles().front(), fileNamed(11));
    });
    EXPECT_TRUE(shell.allAnswered());
    // The file dialogs offer the recent files' folders, each once.
    ASSERT_FALSE(shell.fileDialogs.empty());
    EXPECT_EQ(shell.fileDialogs.back().history, std::vector<std::string>{"/data"});
}

// Works on EditorSettings alone, with no window. The working folder is the real one of the test
// process, and table.tlk need not exist there, because only paths are handled.
TEST(EditorSettingsPaths, ARelativePathIsKeptFromTheWorkingFolder) {
    MemorySettings store;
    EditorSettings settings(&store);
    char folder[4096];
    // getcwd returns null when the folder's path does not fit the buffer; the test then stops
    // instead of building a path from unset bytes.
    ASSERT_NE(::getcwd(folder, sizeof folder), nullptr);
    const std::string absolute = std::string(folder) + "/table.tlk";
    settings.addRecentFile("table.tlk");
    settings.addRecentFile("./table.tlk");
    // Both spellings come to the same absolute path, so the file is listed once. The code page and
    // the removal below rely on the same rule: what is set under the relative name is found under
    // the absolute one.
    EXPECT_EQ(settings.recentFiles(), std::vector<std::string>{absolute});
    settings.setCodePageFor("table.tlk", CodePage::Windows1254);
    EXPECT_EQ(settings.codePageFor(absolute), CodePage::Windows1254);
    settings.removeRecentFile("table.tlk");
    EXPECT_TRUE(settings.recentFiles().empty());
}

TEST_F(SettingsTest, AMissingRecentFileIsDroppedOnUseWithAMessage) {
    run([&](FakeWindow& main) {
        open(main, fileNamed(0));
        open(main, fileNamed(1));
        // Deleted only after both files were opened, so the list still names it. f1 was opened
        // last, which makes f0 the second item.
        ASSERT_EQ(files.unlink(fileNamed(0).c_str()), 0);
        const std::size_t before = shell.messages.size();
        // The answer has to be queued before the menu item is chosen, because the message comes up
        // during that call.
        shell.answerMessage(shell::AnswerOk);
        main.chooseMenuItem(RecentFileMenuCommands + 16); // the second: f0
        ASSERT_EQ(shell.messages.size(), before + 1);
        EXPECT_EQ(shell.messages.back().text, "The file " + fileNamed(0) +
                                                  " no longer exists. It is taken off the recent "
                                                  "files.");
        EXPECT_EQ(window.currentPath(), fileNamed(1)) << "nothing else was opened";
        EXPECT_EQ(window.settings().recentFiles(), std::vector<std::string>{fileNamed(1)});
        EXPECT_EQ(recentItems(main), std::vector<std::string>{"&1 " + fileNamed(1)});
    });
    EXPECT_TRUE(shell.allAnswered());
}

TEST_F(SettingsTest, ClearRecentFilesEmptiesTheList) {
    run([&](FakeWindow& main) {
        open(main, fileNamed(0));
        open(main, fileNamed(1));
        main.chooseMenuItem(ClearRecentFilesMenuCommand);
        EXPECT_TRUE(window.settings().recentFiles().empty());
        EXPECT_TRUE(recentItems(main).empty());
        EXPECT_FALSE(main.menuItem(ClearRecentFilesMenuCommand)->enabled);
    });
    // Looks into the store itself: the first path's key must be gone there too, or the list would
    // come back at the next run.
    EXPECT_EQ(store.values.count("recent/1"), 0u);
    EXPECT_GT(store.flushesSoon, 0) << "written soon, not left for the end of the run";
}

// The three sources are tried in order: the page chosen for this path, then the detector's, then
// Windows-1252. The menu text names the source after the page, with nothing added for the default.
TEST_F(SettingsTest, AFileOpensInTheCodePageChosenForItElseTheDetectedOneElseWestern) {
    // With the fake, detection depends only on the first text, so f0 and f1 are never detected and
    // central.tlk is detected as Windows-1250.
    window.setCodePageDetector(&fakeDetector);
    files.setFile("/data/central.tlk", testing::writtenForm({{1, "", 0, 0, 0}}, {"central"}));
    run([&](FakeWindow& main) {
        open(main, fileNamed(0));
        EXPECT_EQ(window.codePage(), CodePage::Windows1252);
        EXPECT_EQ(window.codePageReason(), CodePageReason::Default);
        EXPECT_EQ(checkedEncoding(main), "&Western (Windows-1252)");

        main.chooseMenuItem(EncodingMenuCommands + 16 * 2); // Cyrillic
        EXPECT_EQ(checkedEncoding(main), "C&yrillic (Windows-1251) - chosen");

        open(main, "/data/central.tlk");
        EXPECT_EQ(window.codePage(), CodePage::Windows1250);
        EXPECT_EQ(checkedEncoding(main), "&Central European (Windows-1250) - detected");

        // Opened straight after a detected file and after a choice made for f0, to show that
        // neither carries over to another path.
        open(main, fileNamed(1));
        EXPECT_EQ(window.codePage(), CodePage::Windows1252) << "neither chosen nor detected";
        EXPECT_EQ(checkedEncoding(main), "&Western (Windows-1252)");

        open(main, fileNamed(0));
        EXPECT_EQ(window.codePage(), CodePage::Windows1251);
        EXPECT_EQ(window.codePageReason(), CodePageReason::Chosen);

        // A choice wins over the detection, and goes with the table saved under a new name.
        open(main, "/data/central.tlk");
        main.chooseMenuItem(EncodingMenuCommands + 16 * 3); // Greek
        shell.answerFileDialog("/data/copy.tlk");
        main.click(SaveAsButtonId);
        // Another file is opened in between, so that the page found next has to come from what was
        // kept for the path and not from the table still open.
        open(main, fileNamed(1));
        open(main, "/data/central.tlk");
        EXPECT_EQ(window.codePage(), CodePage::Windows1253);
        open(main, "/data/copy.tlk");
        EXPECT_EQ(window.codePage(), CodePage::Windows1253);
    });
    EXPECT_TRUE(shell.allAnswered());
    // A new run on the same settings remembers.
    talktable::EntryTable otherTable;
    // A separate window with a table of its own, sharing the files and the store with the first.
    // The choice made for f0 can reach it only through the store.
    MainDialog next(otherTable, &files);
    next.useSettings(&store);
    shell.run(next, [&](FakeWindow& main) {
        open(main, fileNamed(0));
        EXPECT_EQ(next.codePage(), CodePage::Windows1251);
    });
}

TEST_F(SettingsTest, EncodingOnTheCommandLineWinsOverChosenAndDetected) {
    window.setCodePageDetector(&fakeDetector);
    files.setFile("/data/central.tlk", testing::writtenForm({{1, "", 0, 0, 0}}, {"central"}));
    // Puts a choice for f0 straight into the store, so each of the two files opened below has
    // something the command line must override: f0 a chosen Windows-1251, central.tlk a detected
    // Windows-1250.
    EditorSettings(&store).setCodePageFor(fileNamed(0), CodePage::Windows1251);
    window.setRunCodePage(CodePage::Windows1257);
    run([&](FakeWindow& main) {
        // Already shown before a file is opened, since this page holds for the whole run and not
        // for one path.
        EXPECT_EQ(checkedEncoding(main), "&Baltic (Windows-1257) - from --encoding");
        for (const std::string& path : {fileNamed(0), std::string("/data/central.tlk")}) {
            open(main, path);
            EXPECT_EQ(window.codePage(), CodePage::Windows1257) << path;
        }
    });
}

TEST_F(SettingsTest, TheWindowsSizeStateAndHandSetColumnsAreRestoredAtTheNextRun) {
    run([&](FakeWindow& main) {
        // A width of 0 is how the fake window shows that no size was ever given to it.
        EXPECT_EQ(main.windowPlacement().normalSize.width, 0) << "nothing kept yet";
        main.place({{900, 640}, true});
        // Only column 1 is touched, so below it has a key in the store while column 0 has none and
        // stays with the layout.
        rows(main).setColumnWidth(1, 120);
        main.click(ExitButtonId);
    });
    EXPECT_EQ(store.flushes, 1) << "written as the run ends, with all that is still unwritten";
    EXPECT_EQ(store.values.at("window/width"), "900");
    EXPECT_EQ(store.values.at("window/maximised"), "true");
    EXPECT_EQ(store.values.count("window/column0"), 0u) << "a width given by the layout";

    talktable::EntryTable otherTable;
    MainDialog next(otherTable, &files);
    // The store must be handed over before the run starts, because the size and columns are
    // checked as soon as the window is up.
    next.useSettings(&store);
    shell.run(next, [&](FakeWindow& main) {
        EXPECT_EQ(main.windowPlacement().normalSize.width, 900);
        EXPECT_EQ(main.windowPlacement().normalSize.height, 640);
        EXPECT_TRUE(main.windowPlacement().maximised);
        EXPECT_EQ(rows(main).columnWidthSetByHand(1), 120);
        EXPECT_EQ(rows(main).columnWidthSetByHand(0), std::nullopt);
        // Esc and the close box keep them too.
        main.place({{700, 500}, false});
        main.cancel();
    });
    EXPECT_EQ(store.flushes, 2);
    EXPECT_EQ(store.values.at("window/width"), "700");
    EXPECT_EQ(store.values.at("window/maximised"), "false");
    // The second run never touched this column. Its width is still there because a restored width
    // goes on counting as set by hand.
    EXPECT_EQ(store.values.at("window/column1"), "120");
}

// Each damaged row breaks a different rule: not a number, negative, far too large, zero, a number
// with letters after it, an empty path, and an unknown code page name. None may stop the run or
// bring up a message, and each must leave its default in force.
TEST_F(SettingsTest, ValuesThatMakeNoSenseCountAsNotSet) {
    const struct {
        const char* key;
        const char* value;
    } damaged[] = {{"window/width", "wide"},
                   {"window/height", "-5"},
                   {"window/column0", "99999999"},
                   {"window/column1", "0"},
                   {"window/column2", "12px"},
                   {"recent/1", ""},
                   {"codePages/1", "klingon\t/data/f0.tlk"}};
    for (const auto& d : damaged)
        store.values[d.key] = d.value;
    store.values["recent/2"] = fileNamed(3); // after a gap: the list ended before it
    // A record is the page's name, a tab and the path. Unlike the recent list, which ends at its
    // first empty entry, these records are read on past a bad one, so f1 still gets its page.
    store.values["codePages/2"] = "windows-1251\t" + fileNamed(1);
    run([&](FakeWindow& main) {
        EXPECT_EQ(main.windowPlacement().normalSize.width, 0);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(rows(main).columnWidthSetByHand(c), std::nullopt) << c;
        EXPECT_TRUE(recentItems(main).empty());
        open(main, fileNamed(0));
        EXPECT_EQ(window.codePage(), CodePage::Windows1252);
        open(main, fileNamed(1));
        EXPECT_EQ(window.codePage(), CodePage::Windows1251) << "a good record after a bad one";
    });
}

TEST_F(SettingsTest, ASettingsFileThatCannotBeUsedIsToldOnceBeforeTheStartFile) {
    // Takes back the store that SetUp handed over. It stays in the test only to prove, at the end,
    // that nothing was written to it.
    window.useSettings(nullptr);
    window.setSettingsProblem("The settings file /c/parleybook.conf is damaged.");
    window.setStartFile("/data/missing.tlk");
    // Two answers for two messages, in this order: the settings problem, then the start file that
    // does not exist. Opening f0 afterwards must not bring the first one up again, which the count
    // of 2 checks.
    shell.answerMessage(shell::AnswerOk);
    shell.answerMessage(shell::AnswerOk);
    run([&](FakeWindow& main) {
        open(main, fileNamed(0));
        // Without a store the item is absent altogether, whereas with a store and an empty list it
        // is there but disabled.
        EXPECT_EQ(main.menuItem(ClearRecentFilesMenuCommand), nullptr) << "no recent files";
    });
    ASSERT_EQ(shell.messages.size(), 2u);
    EXPECT_EQ(shell.messages[0].text, "The settings file /c/parleybook.conf is damaged.");
    EXPECT_EQ(shell.messages[0].caption, "Settings");
    EXPECT_EQ(shell.messages[1].text, "Cannot open file");
    EXPECT_TRUE(store.values.empty());
    EXPECT_EQ(store.flushes, 0);
    EXPECT_EQ(store.flushesSoon, 0);
}

// Uses the real detector, not the fake one. Sixteen entries of running text are evidence enough; a
// single short word in the same code page must give no answer rather than a guess.
TEST(CodePageDetection, ATableOfCyrillicTextsIsFoundConfidentlyOneWordIsNot) {
    const std::string line =
        talktable::encodeUtf8Exactly(
            CodePage::Windows1251, "Добрый день, путник! Ты ищешь ночлег? Трактир за мостом полон, "
                                   "но можешь переночевать в амбаре. Берегись волков.")
            .bytes;
    talktable::EntryTable table;
    for (std::uint32_t i = 0; i < 16; ++i) {
        table.appendBlankEntry();
        table.setEntryText(i, line);
    }
    EXPECT_EQ(detectConfidentCodePage(table), CodePage::Windows1251);

    talktable::EntryTable word;
    word.appendBlankEntry();
    word.setEntryText(0, talktable::encodeUtf8Exactly(CodePage::Windows1251, "день").bytes);
    EXPECT_EQ(detectConfidentCodePage(word), std::nullopt);

    // ASCII bytes stand for the same characters in all the Windows code pages, so such a table
    // gives no hint of which one was used.
    talktable::EntryTable ascii;
    ascii.appendBlankEntry();
    ascii.setEntryText(0, "Good day, traveller.");
    EXPECT_EQ(detectConfidentCodePage(ascii), std::nullopt);
}

TEST(CodePageDetection, TheSampleIsTakenFromTheWholeTable) {
    const std::string polish =
        talktable::encodeUtf8Exactly(CodePage::Windows1250,
                                     "Dzień dobry, wędrowcze! Czy szukasz schronienia na noc? "
                                     "Gospoda za mostem jest pełna, ale możesz spać w stodole.")
            .bytes;
    const std::string greek =
        talktable::encodeUtf8Exactly(CodePage::Windows1253,
                                     "Καλημέρα, ταξιδιώτη! Ψάχνεις κατάλυμα για τη νύχτα; Το "
                                     "πανδοχείο πέρα από τη γέφυρα είναι γεμάτο.")
            .bytes;
    // Each half alone is more than the sample holds.
    constexpr std::uint32_t Half = 6000;
    // Guards the premise of the test: if the sample size grows, or the text shrinks, so far that
    // half the table no longer exceeds it clearly, this fails first and says why.
    ASSERT_GT(Half * polish.size(), 4 * talktable::CodePageSampleBytes);
    talktable::EntryTable table;
    // Entries 0 to 5999 are Polish and 6000 to 11999 Greek. A sample taken only from the start
    // would see nothing but Polish and answer Windows-1250, so getting no answer shows that both
    // halves were looked at.
    for (std::uint32_t i = 0; i < 2 * Half; ++i) {
        table.appendBlankEntry();
        table.setEntryText(i, i < Half ? polish : greek);
    }
    EXPECT_EQ(detectConfidentCodePage(table), std::nullopt) << "two languages, half and half";
    // The counter-check: the same number of entries, now all Polish, gives a confident answer. The
    // missing answer before was therefore due to the mixture and not to the size of the table.
    for (std::uint32_t i = Half; i < 2 * Half; ++i)
        table.setEntryText(i, polish);
    EXPECT_EQ(detectConfidentCodePage(table), CodePage::Windows1250);
}

} // namespace
} // namespace parley::editor::test
