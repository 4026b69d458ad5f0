// Save and a file that another program changed, replaced or deleted since it was opened or
// saved: asked once, No writes nothing, a deleted file is written anew.

#include "talktable/file_identity.h"
#include "tests/editor/commands/editor_fixture.h"
#include "tests/talktable/test_support.h"

#include <fcntl.h>

#include <functional>
#include <string>

namespace parley::editor::test {
namespace {

constexpr const char* File = "/data/x.tlk";
constexpr const char* Question =
    "/data/x.tlk was changed by another program since it was opened. Save over it?";

std::string tableFile(const char* text) {
    return testing::writtenForm({{6, "name", 0, 0, 0}}, {text});
}

// Another program's way with the file, through the same file system.
void rewriteInPlace(testing::MemoryFileSystem& files) {
    // The same length: only the modification time tells.
    const std::string bytes = tableFile("ONE");
    const int fd = files.open(File, O_WRONLY, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(files.pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ASSERT_EQ(files.close(fd), 0);
}

void renameOver(testing::MemoryFileSystem& files) {
    files.setFile("/data/x.tlk.new", tableFile("theirs"));
    ASSERT_EQ(files.rename("/data/x.tlk.new", File), 0);
}

class SaveQuestionTest : public EditorTest {
protected:
    void SetUp() override { files.setFile(File, tableFile("one")); }

    // Opens the file and deletes its entry, so that there is something to save.
    void openAndChange(FakeWindow& main) {
        open(main, File);
        answerNumber("1");
        main.click(DeleteButtonId);
        ASSERT_EQ(table.entryCount(), 0u);
    }
    void expectAsked(std::size_t messagesBefore) {
        ASSERT_EQ(shell.messages.size(), messagesBefore + 1);
        const testing::MessageSeen& asked = shell.messages.back();
        EXPECT_EQ(asked.caption, "File changed on disk");
        EXPECT_EQ(asked.text, Question);
        EXPECT_EQ(asked.style, shell::MessageExclamationYesNo);
    }
};

TEST_F(SaveQuestionTest, AChangedOrReplacedFileIsAskedAboutAndNoWritesNothing) {
    const struct {
        const char* what;
        std::function<void(testing::MemoryFileSystem&)> change;
    } cases[] = {{"rewritten in place", rewriteInPlace}, {"renamed over", renameOver}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        files.setFile(File, tableFile("one"));
        run([&](FakeWindow& main) {
            openAndChange(main);
            c.change(files);
            const std::string theirs = *files.file(File);

            const std::size_t before = shell.messages.size();
            const std::size_t titles = main.titles().size();
            shell.answerMessage(shell::AnswerNo);
            main.click(SaveButtonId);
            expectAsked(before);
            EXPECT_EQ(*files.file(File), theirs) << "No writes nothing";
            EXPECT_TRUE(window.document().unsaved());
            EXPECT_EQ(main.titles().size(), titles) << "no \"Saving\" title, no \"saved.\"";

            // Asked again at the next Save, which Yes lets write.
            shell.answerMessage(shell::AnswerYes);
            ASSERT_TRUE(main.pressKey("Ctrl+S"));
            expectAsked(before + 1);
            EXPECT_EQ(*files.file(File), testing::writtenForm({}, {}));
            EXPECT_FALSE(window.document().unsaved());

            // The file as this Save left it is the one noted: no question any more.
            ASSERT_TRUE(main.pressKey("Ctrl+Z"));
            main.click(SaveButtonId);
            EXPECT_EQ(shell.messages.size(), before + 2);
            EXPECT_EQ(*files.file(File), tableFile("one"));
            ASSERT_TRUE(main.pressKey("Ctrl+Y"));
        });
    }
}

TEST_F(SaveQuestionTest, AnUnchangedOrDeletedFileIsWrittenWithoutAQuestion) {
    const struct {
        const char* what;
        std::function<void(testing::MemoryFileSystem&)> change;
    } cases[] = {{"unchanged", [](testing::MemoryFileSystem&) {}},
                 {"deleted", [](testing::MemoryFileSystem& f) { ASSERT_EQ(f.unlink(File), 0); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        files.setFile(File, tableFile("one"));
        run([&](FakeWindow& main) {
            openAndChange(main);
            c.change(files);
            const std::size_t before = shell.messages.size();
            main.click(SaveButtonId);
            EXPECT_EQ(shell.messages.size(), before);
            ASSERT_NE(files.file(File), nullptr);
            EXPECT_EQ(*files.file(File), testing::writtenForm({}, {}));
            EXPECT_FALSE(window.document().unsaved());
        });
    }
}

// The identity noted is the file's as the last Open or Save left it, for the path it names.
TEST_F(SaveQuestionTest, TheIdentityNotedFollowsOpenAndSaveOnly) {
    const auto now = [&](const char* path) {
        return talktable::identifyFile(files, path).identity;
    };
    run([&](FakeWindow& main) {
        EXPECT_EQ(window.document().fileIdentity(), std::nullopt) << "no file yet";
        openAndChange(main);
        const talktable::FileIdentity opened = now(File);
        EXPECT_EQ(window.document().fileIdentity(), opened);
        renameOver(files);
        EXPECT_EQ(window.document().fileIdentity(), opened) << "another program's change";
        shell.answerMessage(shell::AnswerYes);
        main.click(SaveButtonId);
        EXPECT_NE(now(File), opened);
        EXPECT_EQ(window.document().fileIdentity(), now(File));

        shell.answerFileDialog("/data/y.tlk");
        main.click(SaveAsButtonId);
        EXPECT_EQ(window.document().fileIdentity(), now("/data/y.tlk"));
        shell.answerFileDialog("/data/none.tlk");
        shell.answerMessage(shell::AnswerOk); // "Cannot open file"
        main.click(OpenButtonId);
        EXPECT_EQ(window.document().fileIdentity(), std::nullopt) << "a file never read";
    });
}

// Save as names its file itself (its dialog asks before replacing one): it never asks this.
TEST_F(SaveQuestionTest, SaveAsOverTheChangedFileAsksNothingMore) {
    run([&](FakeWindow& main) {
        openAndChange(main);
        renameOver(files);
        const std::size_t before = shell.messages.size();
        shell.answerFileDialog(File);
        main.click(SaveAsButtonId);
        EXPECT_EQ(shell.messages.size(), before);
        EXPECT_EQ(*files.file(File), testing::writtenForm({}, {}));
    });
}

} // namespace
} // namespace parley::editor::test
