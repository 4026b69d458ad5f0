// The keys people reach for in the main window, and what a file that cannot be opened is told
// with: the short message, and beneath it the file and the system's reason.

#include "tests/editor/commands/editor_fixture.h"
#include "tests/talktable/test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace parley::editor::test {
namespace {

constexpr const char* File = "/data/x.tlk";

class KeysAndMessagesTest : public EditorTest {
protected:
    void SetUp() override {
        files.setFile(File,
                      testing::writtenForm({{1, "a", 0, 0, 0}, {2, "b", 0, 0, 0}}, {"one", "two"}));
    }
};

TEST_F(KeysAndMessagesTest, DeleteKeyRunsDeleteWithItsPrompt) {
    run([&](FakeWindow& main) {
        open(main, File);
        ASSERT_EQ(table.entryCount(), 2u);
        answerNumber("1");
        ASSERT_TRUE(main.pressKey("Del"));
        EXPECT_EQ(shell.dialogsRun.back(), EntryNumberLayout) << "the count is asked first";
        EXPECT_EQ(table.entryCount(), 1u);
        expectListMatchesTable(main);

        // Leaving the prompt without OK keeps its preset, 1, as a click on Delete does.
        answerNumber(std::nullopt, 0);
        ASSERT_TRUE(main.pressKey("Del"));
        EXPECT_EQ(table.entryCount(), 0u);
    });
    EXPECT_TRUE(shell.allAnswered());
}

TEST_F(KeysAndMessagesTest, NewBringsItsRowIntoViewSelected) {
    run([&](FakeWindow& main) {
        open(main, File);
        // Entry 5: three blank ones fill the gap before it.
        answerNumber("5");
        answerEditor("n", "five");
        main.click(NewButtonId);
        ASSERT_EQ(table.entryCount(), 6u);
        EXPECT_EQ(rows(main).selectedRow(), 5);
        EXPECT_EQ(rows(main).log.back(), "selectRow 5") << "selected once its cells are shown";
        expectListMatchesTable(main);
    });
    EXPECT_TRUE(shell.allAnswered());
}

TEST_F(KeysAndMessagesTest, CannotOpenFileNamesTheFileAndTheReasonBeneath) {
    const std::string missing = "/data/missing.tlk";
    const std::string detail = missing + ": No such file or directory";
    const struct {
        const char* how;
        std::function<void(KeysAndMessagesTest&, FakeWindow&)> open;
    } ways[] = {
        {"Open", [&](KeysAndMessagesTest& t, FakeWindow& main) { t.open(main, missing); }},
        {"a drop",
         [&](KeysAndMessagesTest& t, FakeWindow&) {
             t.window.handleDropFiles({{{true, missing}}});
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        shell.messages.clear();
        shell.answerMessage(shell::AnswerOk);
        run([&](FakeWindow& main) { way.open(*this, main); });
        ASSERT_EQ(shell.messages.size(), 1u);
        EXPECT_EQ(shell.messages[0].text, "Cannot open file");
        EXPECT_EQ(shell.messages[0].caption, "Error");
        EXPECT_EQ(shell.messages[0].informativeText, detail);
    }

    // The file named on the command line opens once the window shows.
    shell.messages.clear();
    shell.answerMessage(shell::AnswerOk);
    window.setStartFile(missing);
    run([](FakeWindow&) {});
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].text, "Cannot open file");
    EXPECT_EQ(shell.messages[0].informativeText, detail);
}

TEST(KeysAndMessages, SaveThatCannotOpenItsFileNamesTheFileAndTheReason) {
    // On the real file system: a folder that is not there.
    char folder[] = "/tmp/parley-save-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string target = std::string(folder) + "/missing/x.tlk";
    testing::FakeShell shell;
    talktable::EntryTable table;
    MainDialog window(table);
    shell.answerFileDialog(target);
    shell.answerMessage(shell::AnswerOk);
    shell.run(window, [&](FakeWindow& main) { main.click(SaveAsButtonId); });
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].text, "Cannot open file");
    EXPECT_EQ(shell.messages[0].informativeText, target + ": No such file or directory");
    EXPECT_TRUE(shell.allAnswered());
    EXPECT_EQ(::rmdir(folder), 0) << "nothing was written";
}

} // namespace
} // namespace parley::editor::test
