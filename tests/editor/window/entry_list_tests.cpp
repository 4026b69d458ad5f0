// What the rows of the entry list show, and the row operations the commands use.

#include "tests/editor/window/main_window_fixture.h"

#include "shell/qt/list_model.h"

#include <QAbstractItemView>
#include <QTest>

#include <string>

namespace parley::testing {
namespace {

TEST_F(MainWindowTest, RowsShowNumberMiscNameAndTextUpToTheirFirstZeroByte) {
    std::vector<FixtureEntry> entries{
        {"", "Hi"},
        // All 24 bytes in use: the next record bytes (stringOffset 2) must not show.
        {"ABCDEFGHIJKLMNOPQRSTUVWX", "full name"},
        {std::string("ab\0cd", 5), "bytes after the name's zero"},
        {std::string("\0zz", 3), "a name that starts with zero"},
        {"", std::string("before\0after", 12)},
    };
    entries.resize(12, FixtureEntry{"", ""});
    writeFileBytes(path("cells.tlk"), talkTableBytes(entries));

    QStringList expected{"0||Hi", "1|ABCDEFGHIJKLMNOPQRSTUVWX|full name",
                         "2|ab|bytes after the name's zero", "3||a name that starts with zero",
                         "4||before"};
    for (int i = 5; i < 12; ++i)
        expected << QString::number(i) + "||";

    run([&](QWidget* window) {
        openAndSettle(window, path("cells.tlk"));
        EXPECT_EQ(rowTexts(window), expected);
        // The cells come from the table: the list keeps no copy of any of them.
        const auto* model = dynamic_cast<const shell::qt::ListModel*>(entryView(window)->model());
        ASSERT_NE(model, nullptr);
        EXPECT_FALSE(model->holdsTexts());
    });
}

TEST_F(MainWindowTest, AFullTableEndsWithRowOneHundredNineteenThousandNineHundredNinetyNine) {
    writeFileBytes(path("full.tlk"),
                   talkTableBytes(std::vector<FixtureEntry>(talktable::MaxEntries)));
    run([&](QWidget* window) {
        openAndSettle(window, path("full.tlk"));
        ASSERT_EQ(rowCount(window), 120000);
        EXPECT_EQ(cellText(window, 7, 0), "7");
        EXPECT_EQ(cellText(window, 119999, 0), "119999");
    });
}

TEST_F(MainWindowTest, RowOperationsKeepRowIOnEntryIAndReadTheSelection) {
    writeFileBytes(path("small.tlk"), talkTableBytes({{"", "zero"}, {"one", "1"}, {"", "two"}}));
    run([&](QWidget* window) {
        openAndSettle(window, path("small.tlk"));
        EXPECT_EQ(dialog->entryList().selectedRow(), std::nullopt);

        QAbstractItemView* view = entryView(window);
        for (const int row : {2, 0}) {
            const QModelIndex index = view->model()->index(row, 0);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              view->visualRect(index).center());
            EXPECT_EQ(dialog->entryList().selectedRow(), std::optional<std::uint32_t>(row));
        }

        // EntryList::updateEntryRow refreshes name and text and leaves the number alone.
        table->setMiscName(1, "renamed");
        table->setEntryText(1, "new text");
        dialog->entryList().updateEntryRow(1);
        EXPECT_EQ(rowTexts(window), QStringList({"0||zero", "1|renamed|new text", "2||two"}));

        // A new number row shows only its number until it is updated.
        table->appendBlankEntry();
        dialog->entryList().insertNumberRows(3, 1);
        EXPECT_EQ(rowTexts(window).last(), "3||");

        dialog->entryList().deleteEntryRow(3);
        table->removeLastEntry();
        EXPECT_EQ(rowCount(window), 3);

        // A rebuild of an empty table leaves the three headers and no rows.
        while (table->entryCount() > 0)
            table->removeLastEntry();
        dialog->entryList().rebuild();
        EXPECT_EQ(rowCount(window), 0);
        EXPECT_EQ(view->model()->columnCount(), 3);
        EXPECT_TRUE(view->isVisible());
    });
}

} // namespace
} // namespace parley::testing
