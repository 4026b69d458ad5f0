// Files dropped on the main window, as the windowing layer hands them over: one local file
// opens as Open opens it; anything else opens nothing and says why.

#include "tests/editor/commands/editor_fixture.h"
#include "tests/talktable/test_support.h"

#include <string>
#include <vector>

namespace parley::editor::test {
namespace {

// The path that the tests open and drop; SetUp stores a file under it.
constexpr const char* Small = "/data/small.tlk";

class DropTest : public EditorTest {
public:
    // Google Test calls this before the body of each test, so Small can be opened from the start.
    // Its one record has an empty name and the text "Hi", which the list shows as "0||Hi": number,
    // name, text.
    void SetUp() override {
        files.setFile(Small, testing::writtenForm({{6, "", 0, 0, 0}}, {"Hi"}));
    }
    void drop(std::vector<shell::DroppedItem> items) { window.handleDropFiles({std::move(items)}); }
};

TEST_F(DropTest, OneLocalFileOpensAsOpenDoes) {
    run([&](FakeWindow& main) {
        drop({{true, Small}});
        EXPECT_EQ(window.currentPath(), Small);
        // The whole list of titles is compared, so a drop that set one title more, or none, would
        // fail here.
        EXPECT_EQ(main.titles(), std::vector<std::string>({"Loading /data/small.tlk..."}));
        EXPECT_EQ(rows(main).rowTexts(), std::vector<std::string>({"0||Hi"}));
        EXPECT_TRUE(shell.fileDialogs.empty()) << "no file dialog";
    });
}

// A file that does not open keeps its path as Open keeps it; one refused after it opened
// leaves the earlier path.
TEST_F(DropTest, ADroppedFileThatCannotBeOpenedIsRefusedAsOpenRefusesIt) {
    files.setFile("/data/notes.tlk", "TLK V3.0 and then far too little");
    struct Case {
        const char* file;
        const char* message; // contained in the error box's text
        const char* currentAfter;
    };
    const Case cases[] = {
        {"/data/notes.tlk", "not a valid talk table", Small},
        {"/data/missing.tlk", "Cannot open file", "/data/missing.tlk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The shell lives for the whole test, not for one round: without this the second case
        // would find two messages and fail the count below.
        shell.messages.clear();
        run([&](FakeWindow& main) {
            // Small is opened first so that there is a path and a row to lose. The row survives
            // both refusals, while the path moves on to the missing file, so path and rows need
            // not belong together afterwards.
            open(main, Small);
            // Queued before the drop, because the error box opens and is answered while drop is
            // still running.
            shell.answerMessage(shell::AnswerOk);
            drop({{true, c.file}});
            ASSERT_EQ(shell.messages.size(), 1u);
            EXPECT_EQ(shell.messages[0].caption, "Error");
            EXPECT_NE(shell.messages[0].text.find(c.message), std::string::npos)
                << shell.messages[0].text;
            EXPECT_EQ(rows(main).rowTexts(), std::vector<std::string>({"0||Hi"}));
            EXPECT_EQ(window.currentPath(), c.currentAfter);
        });
    }
}

TEST_F(DropTest, SeveralItemsOrOneElsewhereOpenNothingAndSayWhy) {
    struct Case {
        const char* what;
        std::vector<shell::DroppedItem> dropped;
        const char* message;
    };
    // The second case holds one local file and one address and still gets the message about the
    // number of files: the count decides before the kind of item.
    const std::vector<Case> cases{
        {"two files",
         {{true, Small}, {true, "/data/other.tlk"}},
         "Only one file at a time can be opened: drop a single file."},
        {"a file and a web address",
         {{true, Small}, {false, "https://example.org/a.tlk"}},
         "Only one file at a time can be opened: drop a single file."},
        {"a web address",
         {{false, "https://example.org/a.tlk"}},
         "Only a file on this computer can be opened, not https://example.org/a.tlk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shell.messages.clear();
        run([&](FakeWindow& main) {
            shell.answerMessage(shell::AnswerOk);
            drop(c.dropped);
            ASSERT_EQ(shell.messages.size(), 1u);
            EXPECT_EQ(shell.messages[0].text, c.message);
            EXPECT_EQ(shell.messages[0].caption, "Error");
            EXPECT_TRUE(main.titles().empty());
            EXPECT_EQ(rows(main).rowCount(), 0);
            EXPECT_TRUE(window.currentPath().empty());
        });
    }
    run([&](FakeWindow&) {
        drop({});
        EXPECT_TRUE(window.currentPath().empty()) << "an empty drop does nothing";
    });
}

} // namespace
} // namespace parley::editor::test
