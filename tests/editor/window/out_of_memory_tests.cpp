// Running out of memory in Open: a message, table and list in step, and the program goes on.

#include "tests/editor/window/main_window_fixture.h"
#include "tests/support/allocation_failure.h"

#include "editor/entry_number_dialog.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTest>

#include <optional>

namespace parley::testing {
namespace {

using OutOfMemoryTest = MainWindowTest;

TEST_F(OutOfMemoryTest, OpenThatCannotBuildTheListSaysSoAndLeavesTableAndListEmpty) {
    // Enough rows that the list's one byte per row (which of its cells show the table) is a
    // large block, the first one the Open asks for; it fails.
    std::vector<FixtureEntry> entries;
    for (int i = 0; i < 40000; ++i)
        entries.push_back(
            {"name" + std::to_string(i), std::string(40, static_cast<char>('a' + i % 26))});
    const std::string large = path("large.tlk");
    writeFileBytes(large, talkTableBytes(entries));
    const std::string small = path("small.tlk");
    writeFileBytes(small, talkTableBytes({{"one", "first"}, {"two", "second"}}));

    run([&](QWidget* window) {
        openAndSettle(window, small);
        bool told = false;
        whenActive(isMessageBox(), [&](QWidget* box) {
            told = true;
            EXPECT_EQ(box->windowTitle(), "Error");
            EXPECT_TRUE(messageBoxText(box).contains("not enough memory"))
                << messageBoxText(box).toStdString();
            answerMessageBox(box, shell::AnswerOk);
        });
        {
            AllocationFailure failure(32 * 1024, 0);
            openFile(window, large);
            EXPECT_GT(AllocationFailure::refused(), 0);
        }
        EXPECT_TRUE(told);
        EXPECT_EQ(table->entryCount(), 0u);
        EXPECT_EQ(rowCount(window), 0);
        EXPECT_EQ(dialog->currentPath(), "");
        EXPECT_EQ(window->windowTitle(), normalTitleFor(""));
        EXPECT_TRUE(entryView(window)->isVisible());

        // The program goes on: the next Open works as ever.
        openAndSettle(window, small);
        EXPECT_EQ(rowTexts(window), QStringList({"0|one|first", "1|two|second"}));
    });
}

TEST_F(OutOfMemoryTest, NewThatCannotFillTheGapTakesBackWhatItAdded) {
    const std::string small = path("small.tlk");
    writeFileBytes(small, talkTableBytes({{"one", "first"}, {"two", "second"}}));
    run([&](QWidget* window) {
        openAndSettle(window, small);
        whenActive(isLayout(editor::EntryNumberLayout), [](QWidget* prompt) {
            auto* field = prompt->findChild<QLineEdit*>();
            ASSERT_NE(field, nullptr);
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, "60000");
            clickButton(prompt, editor::EntryNumberOkId);
        });
        bool told = false;
        whenActive(isMessageBox(), [&](QWidget* box) {
            told = true;
            EXPECT_TRUE(messageBoxText(box).contains("not enough memory"))
                << messageBoxText(box).toStdString();
            answerMessageBox(box, shell::AnswerOk);
        });
        {
            // The list's room for its rows grows past 32 KiB on the way to 60000 rows.
            AllocationFailure failure(32 * 1024, 0);
            clickButton(window, editor::NewButtonId);
            EXPECT_GT(AllocationFailure::refused(), 0);
        }
        EXPECT_TRUE(told);
        EXPECT_EQ(table->entryCount(), 2u);
        EXPECT_EQ(rowTexts(window), QStringList({"0|one|first", "1|two|second"}));
        EXPECT_TRUE(entryView(window)->isVisible());
    });
}

// 100000 entries: Delete's step asks the system for 4 MB of pages for their records.
constexpr int Entries = 100000;

// Answers the entry number prompt with every entry.
void answerEveryEntry(QWidget* prompt) {
    auto* field = prompt->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, std::to_string(Entries).c_str());
    clickButton(prompt, editor::EntryNumberOkId);
}

TEST_F(OutOfMemoryTest, DeleteAndRedoWithoutRoomForTheirStepSaySoAndChangeNothing) {
    std::vector<FixtureEntry> entries(Entries, FixtureEntry{"n", "text"});
    const std::string large = path("large.tlk");
    writeFileBytes(large, talkTableBytes(entries));

    run([&](QWidget* window) {
        openAndSettle(window, large);
        std::optional<PageMappingFailure> noPages;
        bool told = false;
        auto expectTold = [&] {
            whenActive(isMessageBox(), [&](QWidget* box) {
                noPages.reset(); // the rest of the run has memory again
                told = true;
                EXPECT_EQ(box->windowTitle(), "Error");
                EXPECT_TRUE(messageBoxText(box).contains("not enough memory"))
                    << messageBoxText(box).toStdString();
                answerMessageBox(box, shell::AnswerOk);
            });
        };
        auto expectAllThere = [&](const char* after) {
            EXPECT_TRUE(told) << after;
            EXPECT_EQ(table->entryCount(), static_cast<unsigned>(Entries)) << after;
            EXPECT_EQ(rowCount(window), Entries) << after;
            EXPECT_EQ(window->windowTitle(), normalTitleFor(large)) << after;
            EXPECT_TRUE(entryView(window)->isVisible()) << after;
        };

        // Delete of every entry, the memory running out once it was answered Yes.
        whenActive(isLayout(editor::EntryNumberLayout), answerEveryEntry);
        whenActive(isMessageBox(), [&](QWidget* question) {
            noPages.emplace(1 << 20);
            expectTold();
            answerMessageBox(question, shell::AnswerYes);
        });
        clickButton(window, editor::DeleteButtonId);
        EXPECT_GT(PageMappingFailure::refused(), 0);
        expectAllThere("Delete");
        EXPECT_FALSE(dialog->document().history().canUndo())
            << "no step for a Delete that did nothing";

        // The same Delete with memory, undone; then its redo finds no room.
        whenActive(isLayout(editor::EntryNumberLayout), answerEveryEntry);
        whenActive(isMessageBox(),
                   [](QWidget* question) { answerMessageBox(question, shell::AnswerYes); });
        clickButton(window, editor::DeleteButtonId);
        ASSERT_TRUE(testing::waitFor([&] { return table->entryCount() == 0; }, 5000));
        dialog->undoCommand();
        ASSERT_EQ(table->entryCount(), static_cast<unsigned>(Entries));
        ASSERT_TRUE(
            testing::waitFor([&] { return window->windowTitle() == normalTitleFor(large); }, 5000));

        told = false;
        noPages.emplace(1 << 20);
        expectTold();
        dialog->redoCommand();
        EXPECT_GT(PageMappingFailure::refused(), 0);
        expectAllThere("Redo");
        EXPECT_TRUE(dialog->document().history().canRedo()) << "the step stays to be redone";
    });
}

} // namespace
} // namespace parley::testing
