// Running out of memory in Open: a message, table and list in step, and the program goes on.

#include "tests/editor/window/allocation_failure.h"
#include "tests/editor/window/main_window_fixture.h"

#include "editor/entry_number_dialog.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTest>

namespace parley::testing {
namespace {

using OutOfMemoryTest = MainWindowTest;

TEST_F(OutOfMemoryTest, OpenThatCannotBuildTheListSaysSoAndLeavesTableAndListEmpty) {
    // Enough rows that the list needs several large blocks; the third one fails.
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
            AllocationFailure failure(200 * 1024, 2);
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
            AllocationFailure failure(200 * 1024, 2);
            clickButton(window, editor::NewButtonId);
            EXPECT_GT(AllocationFailure::refused(), 0);
        }
        EXPECT_TRUE(told);
        EXPECT_EQ(table->entryCount(), 2u);
        EXPECT_EQ(rowTexts(window), QStringList({"0|one|first", "1|two|second"}));
        EXPECT_TRUE(entryView(window)->isVisible());
    });
}

} // namespace
} // namespace parley::testing
