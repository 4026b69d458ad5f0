// A double-click in the real list where no row is: nothing to edit. What Edit, New and Delete
// ask, store and show is proven on the toolkit-free shell (tests/editor/commands).

#include "editor/main_dialog.h"
#include "tests/editor/entries/entries_fixture.h"

#include <QAbstractItemView>
#include <QTest>

#include <gtest/gtest.h>

namespace parley::editor::test {
namespace {

using EditTest = MainWindowTest;

TEST_F(EditTest, DoubleClickWithoutSelectionDoesNothing) {
    run([&](QWidget* window) {
        fill(3);
        const UnexpectedModals guard(window);
        // Below the last row: nothing is selected there.
        QAbstractItemView* view = listView(window);
        ASSERT_NE(view, nullptr);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                           QPoint(10, view->viewport()->height() - 3));
        ASSERT_FALSE(mainDialog.entryList().selectedRow().has_value());
        mainDialog.editCommand();
        QTest::qWait(50);
        EXPECT_TRUE(guard.seen().isEmpty()) << guard.seen().join(", ").toStdString();
        expectListMatchesTable();
    });
}

} // namespace
} // namespace parley::editor::test
