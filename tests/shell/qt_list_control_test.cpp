// The report-style list control over its own rows of byte texts.
#include "tests/shell/main_list.h"
#include "tests/support/gui_harness.h"

#include "shell/qt/list_model.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <string>

namespace parley::shell {
namespace {

using testdialogs::ListId;
using testdialogs::RecordingDialog;
using testdialogs::select;
using testdialogs::withList;
using testing::control;

// Checks the list through two doors: ListControl's own getters, and the QTableView and model
// behind it. Both have to agree for the list to look as it reports, so a change to the column
// setup has to keep the two in step.
TEST(QtListControl, ColumnsHaveTheirHeadingsAndWidthsAndDoNotSort) {
    withList([](RecordingDialog&, ListControl& list, QTableView& view) {
        EXPECT_EQ(list.columnCount(), 3);
        EXPECT_EQ(list.columnHeading(0), "ID");
        EXPECT_EQ(list.columnHeading(1), "Misc name");
        EXPECT_EQ(list.columnHeading(2), "Text");
        EXPECT_EQ(list.columnWidth(0), 50);
        EXPECT_EQ(list.columnWidth(1), 100);
        EXPECT_EQ(list.columnWidth(2), 400);
        EXPECT_EQ(view.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Text"));
        // Sections that cannot be clicked give the user no way to ask for a sort, so row indexes
        // keep the order in which rows were inserted. The other row tests address rows by that
        // index.
        EXPECT_FALSE(view.horizontalHeader()->sectionsClickable());
        EXPECT_FALSE(view.horizontalHeader()->isSortIndicatorShown());
        EXPECT_EQ(view.selectionMode(), QAbstractItemView::SingleSelection);
        EXPECT_FALSE(view.verticalHeader()->isVisible()) << "no row numbers beside the rows";
        EXPECT_FALSE(view.showGrid());
        EXPECT_FALSE(view.wordWrap());
        EXPECT_FALSE(view.tabKeyNavigation()) << "Tab leaves the list";
        // Rows of one height whatever their cells hold.
        list.insertRow(0, "0");
        list.insertRow(1, "1");
        // The line break is there to tempt the view into a taller row; the height check below
        // fails if row height ever follows the contents of a cell.
        list.setCellText(1, 2, "two\nlines");
        const QRect first = view.visualRect(view.model()->index(0, 0));
        const QRect second = view.visualRect(view.model()->index(1, 0));
        EXPECT_EQ(first.left(), view.horizontalHeader()->sectionViewportPosition(0));
        EXPECT_EQ(second.height(), first.height());
        // QRect::bottom() is top plus height minus one, so the next row starts at bottom plus one
        // when nothing lies between. With the grid on, QTableView takes one pixel off the
        // rectangle for the grid line and this sum would no longer hold.
        EXPECT_EQ(second.top(), first.bottom() + 1);
    });
}

// Walks one list through insertion, writing and removal with good and bad indexes. insertRow
// answers with the index the row really got, clamped to the end, while the setters and deleteRow
// ignore an index outside the list instead of growing it.
TEST(QtListControl, RowsHoldTheirCellsAsGiven) {
    withList([](RecordingDialog&, ListControl& list, QTableView&) {
        EXPECT_EQ(list.insertRow(0, "0"), 0);
        EXPECT_EQ(list.insertRow(1, "1"), 1);
        // Inserting in the middle pushes the later rows down: "1" moves from row 1 to row 2, which
        // makes the end index 3 for the next call with 99.
        EXPECT_EQ(list.insertRow(1, "between"), 1);
        EXPECT_EQ(list.insertRow(99, "end"), 3) << "past the end inserts at the end";
        list.setCellText(0, 1, "name");
        // The byte E9 followed by a CR LF pair is not valid UTF-8, and it has to come back byte
        // for byte: cellText returns the stored bytes, and decoding and flattening of line breaks
        // belong to the display text alone.
        list.setCellText(0, 2, "caf\xE9\r\nline two");
        list.setCellText(7, 1, "no such row");
        list.setCellText(0, 3, "no such column");
        ASSERT_EQ(list.rowCount(), 4);
        EXPECT_EQ(list.cellText(0, 0), "0");
        EXPECT_EQ(list.cellText(0, 1), "name");
        EXPECT_EQ(list.cellText(0, 2), "caf\xE9\r\nline two");
        EXPECT_EQ(list.cellText(1, 0), "between");
        EXPECT_EQ(list.cellText(1, 1), "") << "a new row's other cells are empty";
        EXPECT_EQ(list.cellText(2, 0), "1");
        EXPECT_EQ(list.cellText(3, 0), "end");
        list.deleteRow(1);
        // Row 17 does not exist, so of the four rows just "between" goes, leaving "0", "1" and
        // "end".
        list.deleteRow(17);
        ASSERT_EQ(list.rowCount(), 3);
        EXPECT_EQ(list.cellText(1, 0), "1");
        list.deleteAllRows();
        EXPECT_EQ(list.rowCount(), 0);
        EXPECT_EQ(list.columnCount(), 3);
        EXPECT_EQ(list.columnWidth(2), 400) << "deleting the rows keeps the columns";
    });
}

// Separates the stored text from the painted one. cellText gives back all 5000 bytes, while the
// model's display data stops at DisplayLimit characters so that painting and measuring stay cheap
// whatever a cell holds.
TEST(QtListControl, LongCellsAreKeptWholeButClippedForPainting) {
    withList([](RecordingDialog&, ListControl& list, QTableView& view) {
        const std::string longText(5000, 'w');
        list.insertRow(0, "0");
        list.setCellText(0, 2, longText);
        EXPECT_EQ(list.cellText(0, 2), longText);
        const QString shown = view.model()->index(0, 2).data().toString();
        // The one character beyond DisplayLimit is the ellipsis, U+2026, that marks the cut.
        EXPECT_EQ(shown.size(), static_cast<qsizetype>(qt::ListModel::DisplayLimit + 1));
        EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
        // Line breaks turn into spaces so that a cell paints on one line. CR LF counts as a single
        // break: "a\r\nb" gives "a b" with one space, while a lone LF or CR gives one space each.
        // Byte 80 becomes the euro sign, which shows windows-1252 decoding and not Latin-1.
        EXPECT_EQ(qt::cellDisplayText("a\r\nb\nc\rd\x80"), QStringLiteral("a b c d\u20AC"));
    });
}

// The search starts strictly after the given row, so -1 means from the top, and passing the row
// just found moves past it. With row 3 selected, 2 finds 3 and 3 finds nothing.
TEST(QtListControl, NextSelectedRowFindsTheSelectionAfterFrom) {
    withList([](RecordingDialog&, ListControl& list, QTableView& view) {
        for (int i = 0; i < 5; ++i)
            list.insertRow(i, std::to_string(i));
        EXPECT_EQ(list.nextSelectedRow(-1), -1) << "nothing selected";
        select(view, 3);
        EXPECT_EQ(list.nextSelectedRow(-1), 3);
        EXPECT_EQ(list.nextSelectedRow(2), 3);
        EXPECT_EQ(list.nextSelectedRow(3), -1);
        select(view, 0);
        EXPECT_EQ(list.nextSelectedRow(-1), 0) << "single selection: the old row is no longer";
        EXPECT_EQ(list.nextSelectedRow(0), -1);
    });
}

// A Qt item view in single selection mode by default moves on to a neighbour when its current row
// is removed. The list must not do so, or a command acting on the selection would hit a row the
// user never chose.
TEST(QtListControl, RemovingTheSelectedRowLeavesNoSelection) {
    withList([](RecordingDialog&, ListControl& list, QTableView& view) {
        for (int i = 0; i < 5; ++i)
            list.insertRow(i, std::to_string(i));
        select(view, 1);
        list.deleteRow(4);
        EXPECT_EQ(list.nextSelectedRow(-1), 1) << "removing another row keeps the selection";
        // After the removal above four rows are left, so row 3 is the last one and its only
        // neighbour is the row before it.
        select(view, 3);
        list.deleteRow(3);
        EXPECT_EQ(list.nextSelectedRow(-1), -1) << "no neighbour is selected in its place";
        EXPECT_EQ(list.rowCount(), 3);
    });
}

// Hiding must not cost the user the selection, and the answer is read from the control after
// showing, when the view is back in use.
TEST(QtListControl, HidingAndShowingKeepsTheSelection) {
    withList([](RecordingDialog& dialog, ListControl& list, QTableView& view) {
        for (int i = 0; i < 5; ++i)
            list.insertRow(i, std::to_string(i));
        select(view, 2);
        dialog.showControl(ListId, false);
        EXPECT_FALSE(view.isVisible());
        EXPECT_FALSE(dialog.controlVisible(ListId));
        dialog.showControl(ListId, true);
        EXPECT_TRUE(dialog.controlVisible(ListId));
        EXPECT_EQ(list.nextSelectedRow(-1), 2);
    });
}

// Counts what the model tells its views.
struct ModelSignals {
    int resets = 0;
    int rowChanges = 0; // insertions, removals and cell changes

    explicit ModelSignals(QAbstractItemModel& model) {
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { ++resets; });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this] { ++rowChanges; });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this] { ++rowChanges; });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, [this] { ++rowChanges; });
    }
};

// Rows are appended at the end, but the Text cell is written at index i, counted from zero. The
// two meet only when the list is empty at the call; on a filled list the texts would land in older
// rows.
void fill(ListControl& list, int rows) {
    for (int i = 0; i < rows; ++i) {
        list.insertRow(list.rowCount(), std::to_string(i));
        list.setCellText(i, 2, "text " + std::to_string(i));
    }
}

// Showing a list again must not reset the model unless rows really changed. A reset makes the view
// drop its selection and current index, so a needless one would disturb a user who merely had the
// list hidden for a moment.
TEST(QtListControl, AHideAndShowWithNoChangeLeavesTheViewAlone) {
    withList([](RecordingDialog& dialog, ListControl& list, QTableView& view) {
        fill(list, 200);
        select(view, 120);
        view.scrollTo(view.model()->index(120, 0), QAbstractItemView::PositionAtTop);
        // Lets the pending layout and scrolling finish, so that the scroll value read next is a
        // settled one to compare with.
        QApplication::processEvents();
        const int scrolled = view.verticalScrollBar()->value();
        ModelSignals seen(*view.model());
        dialog.showControl(ListId, false);
        // Calls with an index outside the list change nothing, and so must not count as a change
        // made while hidden: together with the row -1 removal below they would otherwise cause a
        // reset on showing.
        list.setCellText(999, 1, "no such row");
        list.deleteRow(-1);
        dialog.showControl(ListId, true);
        QApplication::processEvents();
        EXPECT_EQ(seen.resets, 0) << "nothing changed, so nothing is reset";
        EXPECT_EQ(list.nextSelectedRow(-1), 120);
        EXPECT_EQ(view.currentIndex().row(), 120);
        EXPECT_EQ(view.verticalScrollBar()->value(), scrolled);
    });
}

// While the list is hidden the view gets no signals, and showing it delivers the whole batch as
// one model reset. That spares the view from handling hundreds of single insertions, here 300 rows
// with two calls each.
TEST(QtListControl, RowsChangedWhileHiddenReachTheViewAsOneReset) {
    withList([](RecordingDialog& dialog, ListControl& list, QTableView& view) {
        ModelSignals seen(*view.model());
        dialog.showControl(ListId, false);
        fill(list, 300);
        // Removing the last row of the batch leaves 299 rows, 0 to 298, so the checks below also
        // prove that a removal inside the batch was not lost.
        list.deleteRow(299);
        EXPECT_EQ(seen.rowChanges, 0);
        EXPECT_EQ(seen.resets, 0) << "the view hears of it when shown";
        dialog.showControl(ListId, true);
        EXPECT_EQ(seen.rowChanges, 0);
        EXPECT_EQ(seen.resets, 1);

        // Right after showing, the view, the control and the painted rows agree.
        ASSERT_EQ(list.rowCount(), 299);
        EXPECT_EQ(view.model()->rowCount(), 299);
        EXPECT_EQ(list.cellText(298, 0), "298");
        EXPECT_EQ(list.cellText(298, 2), "text 298");
        EXPECT_EQ(view.model()->index(298, 2).data().toString(), QStringLiteral("text 298"));
        QApplication::processEvents();
        // The point is in viewport coordinates, a little inside the top left corner. Row 0 there
        // shows that the view laid its rows out anew after the reset and starts at the top.
        EXPECT_EQ(view.indexAt(QPoint(5, 2)).row(), 0);
        view.scrollToBottom();
        QApplication::processEvents();
        EXPECT_TRUE(view.visualRect(view.model()->index(298, 0)).isValid());

        // Shown again, changes go one by one as before.
        list.insertRow(list.rowCount(), "shown");
        EXPECT_EQ(seen.rowChanges, 1);
        EXPECT_EQ(seen.resets, 1);
    });
}

// A model reset clears the view's selection, so the list has to track where the selected row goes
// during hidden changes and select it again on showing.
TEST(QtListControl, TheSelectionFollowsItsRowThroughHiddenChanges) {
    withList([](RecordingDialog& dialog, ListControl& list, QTableView& view) {
        fill(list, 10);
        select(view, 4);
        dialog.showControl(ListId, false);
        fill(list, 0);
        for (int i = 0; i < 50; ++i)
            list.insertRow(list.rowCount(), "appended");
        // The selected row starts at 4. The 50 appended rows lie after it and do not move it, the
        // two insertions at the top take it to 6, removing row 1 brings it back to 5, and removing
        // row 8, behind it, leaves it there.
        list.insertRow(0, "before");
        list.insertRow(0, "before");
        list.deleteRow(1);
        list.deleteRow(8);
        EXPECT_EQ(list.nextSelectedRow(-1), 5) << "read while hidden, it is where its row went";
        dialog.showControl(ListId, true);
        EXPECT_EQ(list.nextSelectedRow(-1), 5) << "right after showing";
        EXPECT_EQ(list.nextSelectedRow(5), -1);
        // The row at 5 still carries the ID it had at row 4, so it is the same row and not just
        // the right number.
        EXPECT_EQ(list.cellText(5, 0), "4");
        EXPECT_EQ(view.currentIndex().row(), 5);
        EXPECT_TRUE(view.selectionModel()->isRowSelected(5, {}));
    });
}

// When the selected row is removed while hidden, a row that later takes its index must not inherit
// the selection. Both cases end with ten rows and a fresh row 3, so a list that remembered just
// the number 3 would fail here.
TEST(QtListControl, HiddenRemovalsOfTheSelectedRowLeaveNoSelection) {
    struct Case {
        const char* what;
        std::function<void(ListControl&)> change;
    };
    const Case cases[] = {
        {"deleteRow of the selected row",
         [](ListControl& list) {
             list.deleteRow(3);
             list.insertRow(3, "new 3");
         }},
        {"deleteAllRows and a refill",
         [](ListControl& list) {
             list.deleteAllRows();
             fill(list, 10);
         }},
    };
    for (const Case& c : cases) {
        // The cases share nothing: fill relies on an empty list, and the count of ten at the end
        // would be off if rows were left over from the case before.
        withList([&](RecordingDialog& dialog, ListControl& list, QTableView& view) {
            fill(list, 10);
            select(view, 3);
            dialog.showControl(ListId, false);
            c.change(list);
            EXPECT_EQ(list.nextSelectedRow(-1), -1) << c.what << ", hidden";
            dialog.showControl(ListId, true);
            EXPECT_EQ(list.nextSelectedRow(-1), -1) << c.what;
            // The control's answer and the view's own selection model are checked separately,
            // because a reset followed by a wrong restoration could leave them at odds. The
            // current index counts too, since keyboard movement goes on from it.
            EXPECT_FALSE(view.selectionModel()->hasSelection()) << c.what;
            EXPECT_FALSE(view.currentIndex().isValid()) << c.what;
            EXPECT_EQ(list.rowCount(), 10) << c.what;
        });
    }
}

// Widths belong to the columns and not to the rows, so a rebuild of the rows must not touch them,
// even when the user changed one by hand. The column added while hidden tests the harder case in
// which the batch changes the column count as well.
TEST(QtListControl, ColumnWidthsSurviveAHiddenRebuild) {
    withList([](RecordingDialog& dialog, ListControl& list, QTableView& view) {
        fill(list, 20);
        view.horizontalHeader()->resizeSection(1, 133); // as a drag of the header divider does
        dialog.showControl(ListId, false);
        list.deleteAllRows();
        fill(list, 40);
        list.insertColumn(3, "Extra", 77);
        EXPECT_EQ(list.columnWidth(1), 133) << "read while hidden";
        EXPECT_EQ(list.columnWidth(3), 77);
        dialog.showControl(ListId, true);
        QApplication::processEvents();
        const int expected[] = {50, 133, 400, 77};
        for (int column = 0; column < 4; ++column) {
            EXPECT_EQ(list.columnWidth(column), expected[column]) << "column " << column;
            // Checked against the header as well as the control, since the header's section sizes
            // are what the user sees.
            EXPECT_EQ(view.horizontalHeader()->sectionSize(column), expected[column])
                << "column " << column;
        }
        EXPECT_EQ(list.columnHeading(3), "Extra");
        EXPECT_EQ(list.cellText(39, 2), "text 39");
        // The rows were filled without a text for the new column, so its cells read as empty.
        EXPECT_EQ(list.cellText(39, 3), "");
    });
}

// The widths of the three columns now.
std::vector<int> widths(const ListControl& list) {
    return {list.columnWidth(0), list.columnWidth(1), list.columnWidth(2)};
}

// The Text column starts at 400 and takes on whatever the list gains over its starting width: 300
// more pixels give 700, and going back gives 400 again. Once its own divider is dragged this stops
// for good, as far as the steps here go.
TEST(QtListControl, TheLastColumnTakesTheRoomAWiderWindowGivesButKeepsAWidthSetByHand) {
    withList([](RecordingDialog& dialog, ListControl& list, QTableView& view) {
        QWidget* window = testing::dialogWidget(dialog);
        const QSize smallest = window->size();
        const int listWidth = view.width();
        // Takes a whole window size, not a step, and waits until the list has grown or shrunk by
        // the same number of pixels as the window. The events processed afterwards let the column
        // widths follow before they are read.
        const auto resizeWindow = [&](QSize size) {
            window->resize(size);
            ASSERT_TRUE(testing::waitFor(
                [&] { return view.width() == listWidth + size.width() - smallest.width(); }));
            QApplication::processEvents();
        };
        fill(list, 20);
        EXPECT_EQ(widths(list), (std::vector<int>{50, 100, 400})) << "at the smallest size";

        resizeWindow(smallest + QSize(300, 100));
        EXPECT_EQ(widths(list), (std::vector<int>{50, 100, 700}));
        EXPECT_EQ(view.horizontalHeader()->sectionSize(2), 700);
        resizeWindow(smallest);
        EXPECT_EQ(widths(list), (std::vector<int>{50, 100, 400})) << "back at the smallest";

        // As a drag of a header divider does; the Text column goes on taking the room.
        view.horizontalHeader()->resizeSection(1, 133);
        resizeWindow(smallest + QSize(200, 0));
        EXPECT_EQ(widths(list), (std::vector<int>{50, 133, 600}));

        // Hidden and filled anew, the list keeps the widths.
        dialog.showControl(ListId, false);
        list.deleteAllRows();
        fill(list, 30);
        EXPECT_EQ(widths(list), (std::vector<int>{50, 133, 600})) << "read while hidden";
        dialog.showControl(ListId, true);
        QApplication::processEvents();
        EXPECT_EQ(widths(list), (std::vector<int>{50, 133, 600}));

        // The Text column set by hand keeps its width whatever the window does.
        view.horizontalHeader()->resizeSection(2, 333);
        resizeWindow(smallest + QSize(400, 0));
        EXPECT_EQ(widths(list), (std::vector<int>{50, 133, 333}));
        resizeWindow(smallest);
        EXPECT_EQ(widths(list), (std::vector<int>{50, 133, 333}));
    });
}

// A plain click selects without sending a command, and the double click sends exactly one. The
// comparison of the whole command list catches an extra notification as well as a missing one.
TEST(QtListControl, DoubleClickOnARowNotifiesTheDialog) {
    withList([](RecordingDialog& dialog, ListControl& list, QTableView& view) {
        for (int i = 0; i < 3; ++i)
            list.insertRow(i, std::to_string(i));
        QApplication::processEvents();
        const QRect row = view.visualRect(view.model()->index(1, 0));
        ASSERT_TRUE(row.isValid());
        // An item view takes its mouse events on the viewport, and visualRect answers in viewport
        // coordinates, so the point fits without conversion.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, row.center());
        EXPECT_EQ(dialog.commands, (std::vector<RecordingDialog::CommandSeen>{
                                       {ListId, Notification::DoubleClicked}}));
        EXPECT_EQ(list.nextSelectedRow(-1), 1);
    });
}

// Counts paint events of the widget it is installed on. Items are painted on a view's viewport, so
// that is where the tests install it, not on the view itself.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on, so the viewport still paints as it would without the counter.
        return false;
    }
};

// A source of cells like the editor's: row r, column c shows texts[r][c] (empty past them).
class VectorCells final : public ListCellSource {
public:
    std::vector<std::vector<std::string>> texts;
    // Lets a test have 120000 rows without holding 120000 rows of strings, so its time and memory
    // go to the list and not to the source.
    bool everyRow = false; // every row shows the cells of texts[0]
    // Counts calls, including those for cells the source does not have. It is mutable because
    // cellText is const.
    mutable int asked = 0;

    // The returned view points into texts, so it holds until that string is changed or removed.
    // Rows and columns outside the data give an empty view, which the tests use on purpose when
    // rows move past the end of the source.
    std::string_view cellText(int row, int column) const override {
        ++asked;
        if (everyRow)
            row = 0;
        if (row < 0 || column < 0 || static_cast<std::size_t>(row) >= texts.size())
            return {};
        const auto& cells = texts[static_cast<std::size_t>(row)];
        return static_cast<std::size_t>(column) < cells.size()
                   ? std::string_view(cells[static_cast<std::size_t>(column)])
                   : std::string_view();
    }
};

// Bit c stands for column c: 0b001 marks the first column alone, 0b110 the second and third.
constexpr ListColumns AllThree = 0b111;

std::vector<std::string> shownRow(const ListControl& list, int row) {
    std::vector<std::string> cells;
    for (int column = 0; column < list.columnCount(); ++column)
        cells.push_back(list.cellText(row, column));
    return cells;
}

// A cell either holds its own text or is marked as shown from the source. The marks travel with
// rows and columns as these are inserted or deleted, but the source is asked with the cell's
// present indexes, so a moved cell can show another entry.
TEST(QtListControl, SourceCellsShowWhatTheSourceHoldsNowAndNoCopy) {
    withList([](RecordingDialog&, ListControl& list, QTableView& view) {
        VectorCells source;
        source.texts = {{"0", "zero", "first"}, {"1", "one", "second"}, {"2", "two", "third"}};
        list.setCellSource(&source);
        EXPECT_EQ(list.insertSourceRows(0, 2, AllThree), 0);
        EXPECT_EQ(list.insertSourceRows(9, 1, 0b001), 2) << "past the end inserts at the end";
        EXPECT_EQ(list.insertSourceRows(0, 0, AllThree), 0) << "no rows: nothing changes";
        ASSERT_EQ(list.rowCount(), 3);
        EXPECT_EQ(shownRow(list, 0), (std::vector<std::string>{"0", "zero", "first"}));
        EXPECT_EQ(shownRow(list, 2), (std::vector<std::string>{"2", "", ""}))
            << "only the cells asked for show the source";

        // The source's texts are read when shown: a change there shows without a copy.
        source.texts[1][2] = "changed";
        EXPECT_EQ(list.cellText(1, 2), "changed");
        EXPECT_EQ(view.model()->index(1, 2).data().toString(), QStringLiteral("changed"));
        auto* model = dynamic_cast<qt::ListModel*>(view.model());
        ASSERT_NE(model, nullptr);
        // Shows that the model kept the marks alone and made no copies of the source's texts along
        // the way.
        EXPECT_FALSE(model->holdsTexts());

        // Marks add to those already there: the row had 0b001 from its insertion, and with 0b110
        // the first cell goes on showing "2".
        list.showSourceCells(2, 0b110);
        EXPECT_EQ(shownRow(list, 2), (std::vector<std::string>{"2", "two", "third"}));
        list.showSourceCells(7, AllThree); // no such row

        // A text set for a cell replaces the source there, and the other rows stay aligned.
        list.setCellText(0, 1, "held");
        list.insertRow(1, "own row");
        ASSERT_EQ(list.rowCount(), 4);
        EXPECT_EQ(shownRow(list, 0), (std::vector<std::string>{"0", "held", "first"}));
        EXPECT_EQ(shownRow(list, 1), (std::vector<std::string>{"own row", "", ""}));
        EXPECT_EQ(shownRow(list, 2), (std::vector<std::string>{"2", "two", "third"}))
            << "the source is asked for the row's present index";
        EXPECT_EQ(shownRow(list, 3), (std::vector<std::string>{"", "", ""}))
            << "row 3 is past what the source holds";
        // The way back from a held text: marking the cell again drops "held" and shows the
        // source's "zero".
        list.showSourceCells(0, 0b010);
        EXPECT_EQ(list.cellText(0, 1), "zero");

        // A column inserted before the source's columns moves their marks along.
        list.insertColumn(0, "Extra", 30);
        EXPECT_EQ(shownRow(list, 0), (std::vector<std::string>{"", "zero", "first", ""}))
            << "the source is asked by column index, so its cells follow the index";
        list.deleteRow(0);
        EXPECT_EQ(list.cellText(0, 1), "own row") << "held cells move with the column too";
        // The source is a local of this test and the list outlives it, so the list lets go of the
        // pointer here. The rows and their marks stay, with nothing to show.
        list.setCellSource(nullptr);
        EXPECT_EQ(list.cellText(1, 1), "") << "without a source its cells are empty";
    });
}

// Guards the two things that keep a big table usable: rows go in under one notification, and texts
// are fetched only as cells are needed for painting.
TEST(QtListControl, ManySourceRowsGoInAsOneInsertionAndPaintClipped) {
    static constexpr int Rows = 120000;
    withList([](RecordingDialog& dialog, ListControl& list, QTableView& view) {
        // Every row the same cells, among them a text of the longest kind.
        VectorCells source;
        source.texts = {{"n", "name", std::string(65535, 'w')}};
        source.everyRow = true;
        list.setCellSource(&source);
        ModelSignals seen(*view.model());
        list.insertSourceRows(0, Rows, AllThree);
        EXPECT_EQ(seen.rowChanges, 1) << "one insertion for all rows";
        EXPECT_EQ(list.rowCount(), Rows);

        // Shown, only the painted cells are asked for, however long their texts.
        source.asked = 0;
        view.scrollToBottom();
        PaintCounter counter;
        view.viewport()->installEventFilter(&counter);
        view.viewport()->update();
        EXPECT_TRUE(testing::waitFor([&] { return counter.paints > 0; }, 2000));
        view.viewport()->removeEventFilter(&counter);
        EXPECT_GT(source.asked, 0);
        // The table has 360000 cells, so a bound of 3000 leaves ample room for several passes over
        // the visible rows and still fails at once if the view walks through all rows.
        EXPECT_LT(source.asked, 3 * 1000) << "cells off screen are not read";
        const QString shown = view.model()->index(Rows - 1, 2).data().toString();
        EXPECT_EQ(shown.size(), static_cast<qsizetype>(qt::ListModel::DisplayLimit + 1));

        // Hidden, the rows go as one reset, and the selection follows inserted rows.
        select(view, 5);
        dialog.showControl(ListId, false);
        list.insertSourceRows(0, 3, AllThree);
        // Three rows went in above the selected row 5, which is now row 8, although the control
        // has not told the view yet.
        EXPECT_EQ(list.nextSelectedRow(-1), 8);
        dialog.showControl(ListId, true);
        EXPECT_EQ(list.nextSelectedRow(-1), 8);
        EXPECT_EQ(list.rowCount(), Rows + 3);
    });
}

// Counts paints while rows change one by one under a hidden list, then makes sure that painting
// comes back with the list.
TEST(QtListControl, AHiddenListIsNotRedrawnWhileRowsChange) {
    withList([](RecordingDialog& dialog, ListControl& list, QTableView& view) {
        PaintCounter counter;
        view.viewport()->installEventFilter(&counter);
        dialog.showControl(ListId, false);
        for (int i = 0; i < 50; ++i) {
            list.insertRow(i, std::to_string(i));
            list.setCellText(i, 2, "text");
            // Events are processed inside the loop so that a repaint asked for by any single
            // change would be delivered and counted, not merged or left pending.
            QApplication::processEvents();
        }
        list.deleteRow(49);
        QApplication::processEvents();
        EXPECT_EQ(counter.paints, 0);
        dialog.showControl(ListId, true);
        EXPECT_TRUE(testing::waitFor([&] { return counter.paints > 0; }, 2000))
            << "shown again, it draws";
        view.viewport()->removeEventFilter(&counter);
    });
}

// Not a benchmark: a generous bound that a per-row cost growing with the row count breaks.
// The rows as the editor fills them: from its cell source, all in one go while hidden, then
// one by one at the end while shown.
TEST(QtListControl, StaysFastAtTheTablesCapacity) {
    static constexpr int Rows = 120000;
    withList([](RecordingDialog& dialog, ListControl& list, QTableView& view) {
        VectorCells source;
        source.texts = {{"n", "misc_name", "Some text of an entry of the table."}};
        source.everyRow = true;
        list.setCellSource(&source);
        QElapsedTimer clock;
        clock.start();
        dialog.showControl(ListId, false);
        list.deleteAllRows();
        list.insertSourceRows(0, Rows, AllThree);
        dialog.showControl(ListId, true);
        // Layout and painting after the reset are deferred to the event loop; handling them here
        // makes them part of the measured fill time.
        QApplication::processEvents();
        const qint64 fillMs = clock.restart();
        EXPECT_EQ(list.rowCount(), Rows);

        // With the list shown and its last row selected, remove and append at the end.
        select(view, Rows - 1);
        view.scrollToBottom();
        QApplication::processEvents();
        // Restarting drops the time spent on selecting and scrolling from the figure for the shown
        // changes.
        clock.restart();
        for (int i = 0; i < 2000; ++i)
            list.deleteRow(list.rowCount() - 1);
        // Appending as many rows as were removed brings the list back to 120000, so the hidden
        // removals below start from the full count.
        for (int i = 0; i < 2000; ++i)
            list.insertSourceRows(list.rowCount(), 1, AllThree);
        QApplication::processEvents();
        const qint64 visibleMs = clock.restart();

        dialog.showControl(ListId, false);
        while (list.rowCount() > 0)
            list.deleteRow(list.rowCount() - 1);
        dialog.showControl(ListId, true);
        QApplication::processEvents();
        const qint64 removeMs = clock.elapsed();

        std::printf("[ timing ] fill %d rows hidden: %lld ms; 2000 removals + 2000 appends shown: "
                    "%lld ms; %d removals hidden: %lld ms\n",
                    Rows, static_cast<long long>(fillMs), static_cast<long long>(visibleMs), Rows,
                    static_cast<long long>(removeMs));
        // Generous enough for a sanitizer build on a busy machine; a cost per row that grows
        // with the row count takes minutes here (the shown removals: seconds).
        EXPECT_LT(fillMs, 20000);
        EXPECT_LT(visibleMs, 3000);
        EXPECT_LT(removeMs, 20000);
        EXPECT_EQ(list.rowCount(), 0);
        list.setCellSource(nullptr);
    });
}

} // namespace
} // namespace parley::shell

namespace parley::shell {
namespace {

// selectRow has to do three things at once, select, make current and scroll, without taking the
// keyboard focus. Another control is given the focus first, so that a stray focus change has
// something to disturb.
TEST(QtListControl, SelectRowSelectsAndScrollsIntoViewButLeavesTheFocusWhereItWas) {
    withList([](RecordingDialog& dialog, ListControl& list, QTableView& view) {
        fill(list, 2000);
        QWidget* exitButton = control(testing::dialogWidget(dialog), 1006);
        exitButton->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(testing::waitFor([&] { return QApplication::focusWidget() == exitButton; }));
        list.selectRow(1500);
        EXPECT_EQ(list.nextSelectedRow(-1), 1500);
        EXPECT_EQ(list.nextSelectedRow(1500), -1) << "the one selected row";
        EXPECT_EQ(view.currentIndex().row(), 1500) << "arrow keys go on from the row";
        // Intersecting is enough: a row partly cut off at the edge of the viewport still counts as
        // scrolled into view.
        EXPECT_TRUE(view.viewport()->rect().intersects(view.visualRect(view.currentIndex())));
        // A focus change could also arrive by way of the event loop, so pending events are handled
        // before the focus is checked.
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), exitButton) << "Enter still presses Exit";
        EXPECT_FALSE(view.hasFocus());

        // With 2000 rows the last index is 1999, so 2000 tests the first index past the end. A bad
        // index keeps the old selection rather than clearing it.
        for (const int outside : {-1, 2000, 5000}) {
            list.selectRow(outside);
            EXPECT_EQ(list.nextSelectedRow(-1), 1500) << outside << " changes nothing";
        }
        list.selectRow(0);
        EXPECT_EQ(list.nextSelectedRow(-1), 0);
        EXPECT_TRUE(view.viewport()->rect().intersects(view.visualRect(view.currentIndex())));
    });
}

// During a hidden batch the view does not know the new rows yet, so the choice is kept by the
// control, read back from there, and handed to the view after the reset.
TEST(QtListControl, SelectRowWhileHiddenTakesEffectWhenShown) {
    withList([](RecordingDialog& dialog, ListControl& list, QTableView& view) {
        fill(list, 10);
        dialog.showControl(ListId, false);
        list.insertRow(10, "10"); // a change that starts the hidden batch
        list.selectRow(7);
        EXPECT_EQ(list.nextSelectedRow(-1), 7);
        dialog.showControl(ListId, true);
        EXPECT_EQ(list.nextSelectedRow(-1), 7);
        EXPECT_EQ(view.currentIndex().row(), 7);
    });
}

// What a tooltip shows over a cell, as the view asks for it when the mouse rests there; empty
// when none shows.
QString toolTipOver(QTableView& view, int row, int column) {
    QToolTip::hideText(); // hidden after a moment, not at once
    // A tooltip still fading from the call before would be taken for this cell's, and a cell
    // without one would seem to have it.
    EXPECT_TRUE(testing::waitFor([] { return !QToolTip::isVisible(); }, 2000));
    const QPoint at = view.visualRect(view.model()->index(row, column)).center();
    QHelpEvent event(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// A cell whose text shows in full gets no tooltip. One that does not gets its original text from
// the start, with the line breaks that the cell itself flattens to spaces.
TEST(QtListControl, ACutCellShowsTheStartOfItsWholeTextAsATooltip) {
    withList([](RecordingDialog&, ListControl& list, QTableView& view) {
        // The tooltip is rich text, so markup characters must come out escaped or "bold" would be
        // rendered as bold. CR LF becomes one line break, which the pre-wrap style keeps.
        const std::string lines = "a <b>bold</b> & \"this\"\r\nline two\nthree";
        // The tooltip stops after 400 characters and an ellipsis, so neither the last 100 letters
        // nor the END behind them may appear.
        const std::string longText = std::string(500, 'w') + "END";
        struct Case {
            int column;
            std::string text;
            QString expected; // empty: no tooltip
        };
        const Case cases[] = {
            {2, "fits", {}},
            {2, "", {}},
            {1, std::string(60, 'm'), // wider than the 100-pixel column
             "<p style='white-space:pre-wrap'>" + QString(60, u'm') + "</p>"},
            {2, lines,
             "<p style='white-space:pre-wrap'>a &lt;b&gt;bold&lt;/b&gt; &amp; &quot;this&quot;\n"
             "line two\nthree</p>"},
            {2, "caf\xE9\x80", {}}, // decoded for the width, fits
            {2, longText,
             "<p style='white-space:pre-wrap'>" + QString(400, u'w') + QChar(0x2026) + "</p>"},
        };
        int row = 0;
        for (const Case& c : cases) {
            list.insertRow(row, std::to_string(row));
            list.setCellText(row, c.column, c.text);
            EXPECT_EQ(toolTipOver(view, row, c.column).toStdString(), c.expected.toStdString())
                << "row " << row;
            ++row;
        }
        // A lone CR counts as a line break too, and both bytes are decoded as windows-1252.
        EXPECT_EQ(qt::cellToolTipText("\xE9\r\xE8"),
                  QStringLiteral("<p style='white-space:pre-wrap'>\u00E9\n\u00E8</p>"));
        QToolTip::hideText();
    });
}

// A column of UTF-8 texts with a note on each cell (another table's texts, and what they
// say of the row), and a column taken away again.
class NotedCells final : public ListCellSource {
public:
    std::string_view cellText(int row, int column) const override {
        static_cast<void>(row);
        return column == 1 ? std::string_view("\xD0\x9C\xD0\xB8\xD1\x80") // Мир
                           : std::string_view("\xCC");                    // Ì in windows-1252
    }
    // Decides how the list decodes a column's bytes. The column 0 text, a lone CC, is no complete
    // UTF-8 sequence, and the column 1 bytes read as windows-1252 would give six wrong characters,
    // so a mix-up of the two shows either way.
    bool columnIsUtf8(int column) const override { return column == 1; }
    // Just the cell in row 0 of column 1 has a note. Its angle brackets test that notes are
    // escaped like cell texts.
    std::string_view cellNote(int row, int column) const override {
        return column == 1 && row == 0 ? std::string_view("Noted <here>") : std::string_view();
    }
};

// Follows one UTF-8 column through decoding, notes and deletion, with a held text in the column
// furthest right to see that it moves along.
TEST(QtListControl, AColumnOfUtf8WithNotesShowsThemAndGoesWhenDeleted) {
    withList([](RecordingDialog&, ListControl& list, QTableView& view) {
        NotedCells source;
        list.setCellSource(&source);
        list.insertColumn(3, "Other", 100);
        ASSERT_EQ(list.columnCount(), 4);
        // Only column 1 reads as UTF-8; the source's marks cover columns 0 and 1.
        list.insertSourceRows(0, 2, 0b0011);
        list.setCellText(0, 3, "held");
        EXPECT_EQ(view.model()->index(0, 1).data().toString(),
                  QStringLiteral("\u041C\u0438\u0440"));
        EXPECT_EQ(view.model()->index(0, 0).data().toString(), QStringLiteral("\u00CC"));
        // A noted cell's tooltip shows however wide the column is, the note first.
        EXPECT_TRUE(view.model()->index(0, 1).data(qt::ListModel::NotedRole).toBool());
        EXPECT_FALSE(view.model()->index(1, 1).data(qt::ListModel::NotedRole).toBool());
        EXPECT_EQ(
            toolTipOver(view, 0, 1).toStdString(),
            "<p>Noted &lt;here&gt;</p><p style='white-space:pre-wrap'>\u041C\u0438\u0440</p>");
        EXPECT_EQ(toolTipOver(view, 1, 1).toStdString(), "") << "no note, not cut: none";
        // A cut UTF-8 text is cut between characters.
        EXPECT_EQ(qt::cellDisplayText(std::string(259, 'a') + "\xD0\x9C", true),
                  QString(259, u'a') + QChar(0x2026));

        // Columns 2 and 3 become 1 and 2 with their headings, widths and held texts. The deleted
        // column's mark goes with it: if it stayed at index 1, the Text column would start showing
        // the source there.
        list.deleteColumn(1);
        EXPECT_EQ(list.columnCount(), 3);
        EXPECT_EQ(list.columnHeading(1), "Text") << "the columns after it move left";
        EXPECT_EQ(list.columnWidth(2), 100);
        EXPECT_EQ(list.cellText(0, 0), "\xCC");
        EXPECT_EQ(list.cellText(0, 1), "") << "the source's marks move with their columns";
        EXPECT_EQ(list.cellText(0, 2), "held") << "held cells too";
        list.deleteColumn(7); // no such column
        EXPECT_EQ(list.columnCount(), 3);
        list.setCellSource(nullptr);
        QToolTip::hideText();
    });
}

} // namespace
} // namespace parley::shell
