// Open, Save and Save as: the titles of each, what a refused or missing file leaves as it was,
// where the file dialogs start and the title timer they share.

#include "tests/editor/commands/editor_fixture.h"
#include "tests/talktable/test_support.h"

#include <string>
#include <vector>

namespace parley::editor::test {
namespace {

// Small is written by SetUp before each test, no test here ever creates Missing, and Refused is
// put in place by the one test that needs it.
constexpr const char* Small = "/data/small.tlk";
constexpr const char* Missing = "/data/missing.tlk";
constexpr const char* Refused = "/data/refused.tlk";

// The bytes of a table file with two entries, the first without a misc name. It serves both as the
// file to open and as the result expected of Save, so those checks compare the whole file byte for
// byte.
std::string smallTable() {
    return testing::writtenForm({{6, "", 0, 0, 0}, {6, "greeting", 0, 0, 0}},
                                {"Hi", "Hello there"});
}

// The rows that smallTable() must give, as number|misc name|text; entry 0 has no name, hence the
// two bars together. A change to either one needs the same change in the other.
const std::vector<std::string> SmallRows{"0||Hi", "1|greeting|Hello there"};

std::string normalTitleFor(const std::string& file) {
    return std::string(TitlePrefix) + file;
}

class FileCommandsTest : public EditorTest {
public:
    // This replaces any SetUp of the base class and does not call it. As it runs before each test,
    // a test may overwrite or save Small without changing what the next one opens.
    void SetUp() override { files.setFile(Small, smallTable()); }

    // Open, then the title timer it starts: the normal title follows.
    void openAndSettle(FakeWindow& main, const std::string& file) {
        open(main, file);
        // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test
        // goes on from a window that has not settled.
        ASSERT_TRUE(main.fireTimer(TitleTimerId));
        ASSERT_EQ(main.title(), normalTitleFor(file));
    }
};

TEST_F(FileCommandsTest, OpenShowsLoadingThenTheNormalTitleAndEveryEntry) {
    run([&](FakeWindow& main) {
        const std::string first = main.title();
        open(main, Small);
        // The list holds the titles set since the run began. The layout's caption is not among
        // them, and the normal title is not either until the timer fires.
        EXPECT_EQ(main.titles(), std::vector<std::string>({"Loading /data/small.tlk..."}));
        EXPECT_EQ(main.timerDelay(TitleTimerId), 1u) << "as soon as events are handled again";
        EXPECT_EQ(rows(main).rowTexts(), SmallRows);
        EXPECT_EQ(window.currentPath(), Small);
        ASSERT_TRUE(main.fireTimer(TitleTimerId));
        EXPECT_EQ(main.title(), normalTitleFor(Small));
        EXPECT_FALSE(main.timerPending(TitleTimerId));
        EXPECT_EQ(first, "Duskmarch Parleybook V1.1") << "the layout's caption until then";
    });
}

TEST_F(FileCommandsTest, CancelledOpenChangesNothingAndSaveStillWritesTheSameTable) {
    run([&](FakeWindow& main) {
        openAndSettle(main, Small);
        // Counted once the title has settled, so an equal count later shows that no title was set
        // in between, not even one that was put back at once.
        const std::size_t titles = main.titles().size();
        shell.answerFileDialog(std::nullopt);
        main.click(OpenButtonId);
        // The first of the two dialogs is the one that openAndSettle answered, the second the
        // cancelled one.
        ASSERT_EQ(shell.fileDialogs.size(), 2u);
        EXPECT_EQ(shell.fileDialogs[1].mode, shell::FileDialogMode::Open);
        EXPECT_EQ(main.titles().size(), titles);
        EXPECT_FALSE(main.timerPending(TitleTimerId));
        EXPECT_EQ(rows(main).rowTexts(), SmallRows);
        EXPECT_EQ(window.currentPath(), Small);

        // Other bytes on disk show where Save takes its data from: the file can only match
        // smallTable() again if the table in memory was written out in full.
        files.setFile(Small, "overwritten on disk");
        shell.answerMessage(shell::AnswerYes); // it changed on disk: Save over it
        main.click(SaveButtonId);
        EXPECT_EQ(*files.file(Small), smallTable());
    });
}

TEST_F(FileCommandsTest, OpenOfAMissingFileSaysCannotOpenAndKeepsTheChosenPath) {
    run([&](FakeWindow& main) {
        openAndSettle(main, Small);
        const std::size_t titles = main.titles().size();
        shell.answerFileDialog(Missing);
        shell.answerMessage(shell::AnswerOk);
        main.click(OpenButtonId);
        ASSERT_EQ(shell.messages.size(), 1u);
        EXPECT_EQ(shell.messages[0].text, "Cannot open file");
        EXPECT_EQ(shell.messages[0].caption, "Error");
        EXPECT_EQ(shell.messages[0].style, shell::MessageExclamationOk);
        EXPECT_EQ(main.titles().size(), titles);
        EXPECT_FALSE(main.timerPending(TitleTimerId));
        EXPECT_EQ(main.title(), normalTitleFor(Small));
        EXPECT_EQ(rows(main).rowTexts(), SmallRows);
        // Unlike a refused file, a missing one does become the current path, although the title
        // and the rows still belong to the file opened before.
        EXPECT_EQ(window.currentPath(), Missing);
        // A null pointer means that there is no such file: the failed Open has not created one.
        EXPECT_EQ(files.file(Missing), nullptr);
    });
}

TEST_F(FileCommandsTest, ARefusedFileLeavesTableListTitleAndPathAsTheyWere) {
    // The header promises three entries that the file does not hold.
    std::string truncated =
        testing::writtenForm(std::vector<testing::RecordBytes>(3), {"one", "two", "three"});
    // Thirty bytes keep the whole twenty-byte header and only ten bytes of what follows it, so the
    // file fails on its missing entries and not on a damaged header.
    truncated.resize(30);
    files.setFile(Refused, truncated);

    for (const bool openedBefore : {false, true}) {
        SCOPED_TRACE(openedBefore ? "after an earlier Open" : "as the first Open");
        // Both rounds use the same shell, so the message of the first must go before the second
        // can count exactly one.
        shell.messages.clear();
        run([&](FakeWindow& main) {
            if (openedBefore)
                openAndSettle(main, Small);
            // The state is taken after the optional earlier Open, so the same checks serve both
            // rounds: back to an empty window in the first, back to the small table in the second.
            const std::string titleBefore = main.title();
            const std::string pathBefore = window.currentPath();
            const std::vector<std::string> rowsBefore = rows(main).rowTexts();
            const std::uint32_t countBefore = table.entryCount();

            shell.answerFileDialog(Refused);
            shell.answerMessage(shell::AnswerOk);
            main.click(OpenButtonId);
            ASSERT_EQ(shell.messages.size(), 1u);
            // A reference into the list of messages, so it is read before a later command can add
            // another. Its windowTitle is the title at the moment the message came up; a title
            // restored only after the answer would pass the later check on main.title() but not
            // this one.
            const testing::MessageSeen& told = shell.messages[0];
            EXPECT_NE(told.text.find(Refused), std::string::npos) << told.text;
            EXPECT_NE(told.text.find("not a valid talk table"), std::string::npos) << told.text;
            EXPECT_EQ(told.caption, "Error");
            EXPECT_EQ(told.windowTitle, titleBefore) << "the title is back while it shows";

            EXPECT_FALSE(main.timerPending(TitleTimerId));
            EXPECT_EQ(main.title(), titleBefore);
            EXPECT_EQ(window.currentPath(), pathBefore);
            EXPECT_EQ(rows(main).rowTexts(), rowsBefore);
            EXPECT_EQ(table.entryCount(), countBefore);

            if (openedBefore) {
                // Save goes to the earlier file; the refused one is never overwritten.
                main.click(SaveButtonId);
                // Small has not changed on disk since it was opened, so Save writes it without a
                // question. The message still counted below is the one about the refused file.
                EXPECT_EQ(*files.file(Small), smallTable());
                EXPECT_EQ(shell.messages.size(), 1u) << "nothing asked";
            } else {
                // With no path, Save asks for one instead of taking the refused file's.
                shell.answerFileDialog(std::nullopt);
                // The dialog is cancelled, so this click writes nothing; its mode alone shows that
                // Save had no path to use.
                main.click(SaveButtonId);
                EXPECT_EQ(shell.fileDialogs.back().mode, shell::FileDialogMode::Save);
            }
            EXPECT_EQ(*files.file(Refused), truncated);
        });
    }
}

TEST_F(FileCommandsTest, SaveWithNoPathRunsSaveAsAndCancellingItChangesNothing) {
    run([&](FakeWindow& main) {
        shell.answerFileDialog(std::nullopt);
        main.click(SaveButtonId);
        ASSERT_EQ(shell.fileDialogs.size(), 1u);
        EXPECT_EQ(shell.fileDialogs[0].mode, shell::FileDialogMode::Save);
        // No title at all was set, so "Saving ..." did not appear even for a moment before the
        // dialog was cancelled.
        EXPECT_TRUE(main.titles().empty());
        EXPECT_FALSE(main.timerPending(TitleTimerId));
        EXPECT_EQ(main.title(), "Duskmarch Parleybook V1.1");
        EXPECT_TRUE(window.currentPath().empty());
        // The one file is Small from SetUp.
        EXPECT_EQ(files.fileCount(), 1u);
    });
}

// Where the dialogs start, as the editor asks: the current file's folder, with its name
// offered by Save as. (A folder that does not exist is the windowing layer's to replace.)
TEST_F(FileCommandsTest, TheFileDialogsStartInTheCurrentFilesFolderAndSaveAsOffersItsName) {
    files.setFile("/data/sub/small.tlk", smallTable());
    files.setFile("/top.tlk", smallTable());
    struct Case {
        const char* current; // opened before (empty: nothing)
        const char* folder;
        const char* saveName;
    };
    // The file in the root checks that its folder is "/" and not an empty string, which is what
    // the case without a file expects. The file under /gone is deliberately not created.
    const Case cases[] = {
        {"", "", ""},
        {"/data/sub/small.tlk", "/data/sub", "small.tlk"},
        {"/top.tlk", "/", "top.tlk"},
        {"/gone/lost.tlk", "/gone", "lost.tlk"}, // refused, but it becomes current
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        run([&](FakeWindow& main) {
            if (*c.current != '\0') {
                // Only the missing file brings up a message, and its answer has to be waiting
                // before Open is clicked. For the files that exist, an answer would be left over.
                if (files.file(c.current) == nullptr)
                    shell.answerMessage(shell::AnswerOk);
                open(main, c.current);
                ASSERT_EQ(window.currentPath(), c.current);
            }
            // Opening the current file went through a dialog too. Without this, the indexes 0 and
            // 1 below would not be those of the two clicks that follow.
            shell.fileDialogs.clear();
            // The order matters: the checks take dialog 0 for Open and dialog 1 for Save as. Both
            // are cancelled, so the first cannot change the path that the second starts from.
            for (const int button : {OpenButtonId, SaveAsButtonId}) {
                shell.answerFileDialog(std::nullopt);
                main.click(button);
            }
            ASSERT_EQ(shell.fileDialogs.size(), 2u);
            EXPECT_EQ(shell.fileDialogs[0].folder, c.folder);
            EXPECT_EQ(shell.fileDialogs[0].fileName, "") << "Open offers no name";
            EXPECT_EQ(shell.fileDialogs[1].folder, c.folder);
            EXPECT_EQ(shell.fileDialogs[1].fileName, c.saveName);
        });
    }
}

TEST_F(FileCommandsTest, SavingAnEmptyTableSaysSavedAndWritesTheTwentyByteHeader) {
    run([&](FakeWindow& main) {
        ASSERT_EQ(table.entryCount(), 0u);
        shell.answerFileDialog("/data/empty.tlk");
        main.click(SaveButtonId); // no file yet: Save asks where
        ASSERT_NE(files.file("/data/empty.tlk"), nullptr);
        // The length is given because the text contains zero bytes: without it the string would
        // end at the first of them, after eight characters. Eight characters and three groups of
        // four bytes make the 20.
        EXPECT_EQ(*files.file("/data/empty.tlk"), std::string("TLK V3.0"
                                                              "\x00\x00\x00\x00"
                                                              "\x00\x00\x00\x00"
                                                              "\x14\x00\x00\x00",
                                                              20));
        EXPECT_EQ(main.titles(), std::vector<std::string>(
                                     {"Saving /data/empty.tlk...", "/data/empty.tlk saved."}));
        EXPECT_EQ(main.timerDelay(TitleTimerId), 2000u);
    });
}

// The two-second timer of a Save is replaced by the ten-millisecond one of a Delete: once
// that has fired, nothing restores the title again, though a failed Open has meanwhile
// changed the path that a restore would show.
TEST_F(FileCommandsTest, APendingTitleTimerIsReplacedByTheNextCommandsOne) {
    run([&](FakeWindow& main) {
        openAndSettle(main, Small);
        main.click(SaveButtonId);
        ASSERT_EQ(main.title(), std::string(Small) + " saved.");
        ASSERT_EQ(main.timerDelay(TitleTimerId), 2000u);

        // Both answers are queued before the click, because the number prompt and the question
        // come up while the click is being handled.
        answerNumber("2");
        shell.answerMessage(shell::AnswerYes);
        main.click(DeleteButtonId);
        EXPECT_EQ(main.title(), "Deleting...");
        EXPECT_EQ(main.timerDelay(TitleTimerId), 10u) << "the Save's timer is replaced";
        // Firing once uses up the only timer there is. Save and Delete share one timer id, so the
        // two-second timer does not wait behind the ten-millisecond one.
        ASSERT_TRUE(main.fireTimer(TitleTimerId));
        EXPECT_EQ(main.title(), normalTitleFor(Small));
        EXPECT_FALSE(main.timerPending(TitleTimerId));

        shell.answerFileDialog(Missing);
        shell.answerMessage(shell::AnswerOk);
        main.click(OpenButtonId);
        ASSERT_EQ(window.currentPath(), Missing);
        EXPECT_FALSE(main.timerPending(TitleTimerId)) << "nothing left to restore the title";
        // The path is now Missing while the title still names Small. A leftover timer would have
        // built the title from the new path.
        EXPECT_EQ(main.title(), normalTitleFor(Small));
    });
}

// A dialog cancelled while the timer of a Save is pending neither restarts nor stops it.
TEST_F(FileCommandsTest, APendingTitleTimerStaysThroughACancelledDialog) {
    run([&](FakeWindow& main) {
        openAndSettle(main, Small);
        main.click(SaveButtonId);
        for (const int button : {OpenButtonId, SaveAsButtonId}) {
            shell.answerFileDialog(std::nullopt);
            main.click(button);
            // Checked after each dialog, so a change made by Open would not be hidden by the one
            // for Save as.
            EXPECT_EQ(main.timerDelay(TitleTimerId), 2000u) << button;
        }
        ASSERT_TRUE(main.fireTimer(TitleTimerId));
        EXPECT_EQ(main.title(), normalTitleFor(Small));
    });
}

TEST_F(FileCommandsTest, ATitleRestoreWithNoFileGivesThePrefixAlone) {
    run([&](FakeWindow& main) {
        // The timer is started on the window itself and not through a command, so that it fires
        // while the path is still empty. The title then ends with the separator of the prefix and
        // nothing after it.
        window.startTitleTimer(10);
        ASSERT_TRUE(main.fireTimer(TitleTimerId));
        EXPECT_EQ(main.title(), "Duskmarch Parleybook V1.1 - ");
    });
}

} // namespace
} // namespace parley::editor::test
