// The list's view as the windowing layer sets it up: keys, scrolling by rows, the rows'
// height, where the selection shows, reading from right to left, and what assistive tools see.
#include "tests/shell/main_list.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTest>
#include <QTreeView>
#include <QWheelEvent>

#include <memory>
#include <string>
#include <vector>

namespace parley::shell {
namespace {

using testdialogs::ListId;
using testdialogs::RecordingDialog;
using testdialogs::select;
using testdialogs::withList;

// One bit for each of the three columns that CountedCells has text for: bits 0 to 2.
constexpr ListColumns AllThree = 0b111;

// Row r shows "r", "name r" and "text of row r"; or, with `same`, every row the same three.
class CountedCells final : public ListCellSource {
public:
    // When set, every row answers with row 1's texts, "1", "name 1" and "text of row 1", so two
    // rows can be compared as pictures.
    bool same = false;

    // The view returned points into text_, so it holds until the next call that builds a text; a
    // caller that needs two cells at once has to copy the first. Row 3, column 1 gives "name 3".
    std::string_view cellText(int row, int column) const override {
        if (same)
            row = 1;
        static const char* const prefixes[] = {"", "name ", "text of row "};
        // Keeps the index inside prefixes, which has entries for columns 0 to 2. Another column
        // gets an empty text.
        if (column < 0 || column > 2)
            return {};
        text_ = prefixes[column] + std::to_string(row);
        return text_;
    }

private:
    // Owns the characters behind the view that cellText returns. It is mutable because cellText is
    // const and still rebuilds it.
    mutable std::string text_;
};

// Runs body on the list showing `rows` rows of `cells`, shown and laid out.
void withRows(int rows, CountedCells& cells,
              const std::function<void(RecordingDialog&, ListControl&, QTableView&)>& body) {
    // The source is set before the rows are inserted, since those rows take their texts from it,
    // and taken away again once body has run. An ASSERT that fails in body returns from body
    // alone, so the source is still taken away.
    withList([&](RecordingDialog& dialog, ListControl& list, QTableView& view) {
        list.setCellSource(&cells);
        list.insertSourceRows(0, rows, AllThree);
        // Lets the pending layout work run first, so that body measures final row positions and
        // sizes.
        QApplication::processEvents();
        body(dialog, list, view);
        list.setCellSource(nullptr);
    });
}

// Tells whether the row's whole height is inside the viewport; its width is not looked at.
// QRect::bottom() is the last pixel within the rectangle, so in a viewport 200 pixels high the
// lowest allowed value is 199.
bool fullyShown(const QTableView& view, int row) {
    const QRect rect = view.visualRect(view.model()->index(row, 0));
    return rect.isValid() && rect.top() >= 0 && rect.bottom() <= view.viewport()->height() - 1;
}

// The row at the viewport's upper edge, even if it is partly cut, or -1 if no row is there.
int topRow(const QTableView& view) {
    return view.rowAt(0);
}

// Every case runs on the same list of 1000 rows and starts by selecting its own `from` row, so no
// case depends on where the one before it ended.
TEST(ListView, KeysMoveTheOneSelectedRowAndKeepItInView) {
    struct Case {
        const char* what;
        int from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int to; // -1: a page on from `from`, -2: a page back
    };
    // Rows run from 0 to 999, so moves past either end must stop there. The digit case starts on
    // row 0: the next row whose first cell begins with "7" is row 7, well before 70 or 700.
    const Case cases[] = {
        {"Down", 10, Qt::Key_Down, {}, 11},
        {"Up", 10, Qt::Key_Up, {}, 9},
        {"Up on the first row", 0, Qt::Key_Up, {}, 0},
        {"Down on the last row", 999, Qt::Key_Down, {}, 999},
        {"End", 3, Qt::Key_End, {}, 999},
        {"Ctrl+End", 3, Qt::Key_End, Qt::ControlModifier, 999},
        {"Home", 700, Qt::Key_Home, {}, 0},
        {"Ctrl+Home", 700, Qt::Key_Home, Qt::ControlModifier, 0},
        {"Page Down", 0, Qt::Key_PageDown, {}, -1},
        {"Page Down from the middle", 500, Qt::Key_PageDown, {}, -1},
        {"Page Down near the end", 998, Qt::Key_PageDown, {}, 999},
        {"Page Up", 500, Qt::Key_PageUp, {}, -2},
        {"Page Up near the start", 2, Qt::Key_PageUp, {}, 0},
        {"a typed digit finds its row", 0, Qt::Key_7, {}, 7},
    };
    CountedCells cells;
    withRows(1000, cells, [&](RecordingDialog&, ListControl& list, QTableView& view) {
        // The number of whole rows that fit; the division drops a cut one. With 205 pixels and
        // rows of 20 it is 10.
        const int page = view.viewport()->height() / view.rowHeight(0);
        // With at least 4 rows to a page, the lowest row accepted for Page Down is `from` + 2, so
        // a key that moved by a single row could not pass for a page.
        ASSERT_GT(page, 3);
        for (const Case& c : cases) {
            list.selectRow(c.from);
            // The scrolling that follows the selection is finished before the key arrives, because
            // a page key works from what is in view.
            QApplication::processEvents();
            QTest::keyClick(&view, c.key, c.modifiers);
            QApplication::processEvents();
            const int row = view.currentIndex().row();
            if (c.to >= 0) {
                EXPECT_EQ(row, c.to) << c.what;
            } else if (c.to == -1) {
                // A page may keep a row or two of the last one in sight, so a small range is
                // accepted: from row 500 with a page of 10, rows 508 to 510.
                EXPECT_GE(row, c.from + page - 2) << c.what;
                EXPECT_LE(row, c.from + page) << c.what;
            } else {
                // The same range mirrored: from row 500 with a page of 10, rows 490 to 492.
                EXPECT_LE(row, c.from - page + 2) << c.what;
                EXPECT_GE(row, c.from - page) << c.what;
            }
            // The current row and the selected row are separate things in Qt; the key has to move
            // both to the same row.
            EXPECT_EQ(list.nextSelectedRow(-1), row) << c.what;
            // Asking again from the selected row finds no further one, so the row the key left is
            // no longer selected.
            EXPECT_EQ(list.nextSelectedRow(row), -1) << c.what << ": one selected row";
            EXPECT_TRUE(fullyShown(view, row)) << c.what;
        }
    });
}

// Checks the upper edge after a jump to the end and after wheel turns, the two moves that could
// leave a row half scrolled away.
TEST(ListView, ScrollsByWholeRowsSoTheTopRowIsNeverCut) {
    CountedCells cells;
    withRows(1000, cells, [&](RecordingDialog&, ListControl&, QTableView& view) {
        EXPECT_EQ(view.verticalScrollMode(), QAbstractItemView::ScrollPerItem);
        select(view, 0);
        QTest::keyClick(&view, Qt::Key_End);
        QApplication::processEvents();
        EXPECT_TRUE(fullyShown(view, 999));
        // The viewport's height need not be a whole number of rows. With the last row fully shown,
        // the top row must still begin at pixel 0, so any spare height is left below the last row.
        const int top = topRow(view);
        EXPECT_EQ(view.visualRect(view.model()->index(top, 0)).top(), 0) << "after End";
        // With per-item scrolling the bar's value is the number of the top row, not a pixel
        // offset.
        EXPECT_EQ(view.verticalScrollBar()->value(), top) << "the bar counts rows";

        // Starts the wheel turns from row 0. Two notches and then one go down before the single
        // notch up, so the upward turn has rows to go back over.
        view.scrollToTop();
        for (const int notches : {2, 1, -1}) {
            const int before = topRow(view);
            const QPoint at = view.viewport()->rect().center();
            // One wheel notch is 120 units, and a negative y turns towards the end of the list.
            // Two notches send -240; at 3 lines a notch that must move the top row by 6.
            QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), {}, QPoint(0, -120 * notches),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view.viewport(), &wheel);
            QApplication::processEvents();
            // The distance is measured from the row on top before this turn, so the sign counts
            // too: -1 notch must give a negative difference.
            EXPECT_EQ(topRow(view) - before, notches * QApplication::wheelScrollLines())
                << notches << " notches";
            EXPECT_EQ(view.visualRect(view.model()->index(topRow(view), 0)).top(), 0);
        }
    });
}

// Puts the texts most likely to stretch a row into row 0, then compares its height with other
// rows, with a tree view and with a larger font.
TEST(ListView, EveryRowIsOneLineHighInAnyFont) {
    CountedCells cells;
    withRows(1000, cells, [&](RecordingDialog&, ListControl& list, QTableView& view) {
        list.insertRow(0, "two\nlines");
        // A very long text and a line break in the last column: neither wrapping nor the second
        // line may add height.
        list.setCellText(0, 2, std::string(5000, 'w') + "\r\nmore");
        QApplication::processEvents();
        // As high as a tree view of rows of one height measures its rows in the same font.
        QTreeView tree;
        // With uniform heights the tree uses one measured height for all its rows, which makes it
        // a fair yardstick for the list.
        tree.setUniformRowHeights(true);
        // Both views share the list's model, and the tree does not own it. The tree is local to
        // this body, so it goes first.
        tree.setModel(view.model());
        tree.setFont(view.font());
        tree.resize(view.size());
        tree.show();
        // The tree's row rectangles are read below, so it has to be on screen and laid out by
        // then.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
        const int height = view.rowHeight(0);
        EXPECT_EQ(height, tree.visualRect(view.model()->index(1, 0)).height());
        EXPECT_EQ(view.rowHeight(500), height);
        // Row 1 begins exactly one row height down, so row 0 above it is no taller despite its
        // line breaks.
        EXPECT_EQ(view.visualRect(view.model()->index(1, 2)).top(), height);

        QFont font = view.font();
        font.setPointSize(font.pointSize() * 3);
        view.setFont(font);
        QApplication::processEvents();
        // The font is three times as large, but margins in a row need not grow with it, so the
        // test asks for more than double rather than for triple.
        EXPECT_GT(view.rowHeight(0), 2 * height) << "the rows grow with the font";
        // Row 999 is far out of view; the new height has to reach it as well as the rows on
        // screen.
        EXPECT_EQ(view.rowHeight(999), view.rowHeight(0));
    });
}

// A style that shows what a report list must not: the selection across the whole row, and a
// mark under the mouse on the row and the cell.
class ShowingStyle final : public QProxyStyle {
public:
    // Fusion is built into Qt, so the base look does not depend on the desktop. QProxyStyle takes
    // ownership of the style it is given.
    ShowingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    // Answers 1 to the hint that asks for the selection to cover the decoration and the whole row,
    // and leaves every other hint to Fusion.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_ItemView_ShowDecorationSelected)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        // The base style paints first and the red goes over it; the other way round the panel
        // could cover the mark.
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if ((element == PE_PanelItemViewRow || element == PE_PanelItemViewItem) &&
            (option->state & State_MouseOver) != 0)
            painter->fillRect(option->rect, Qt::red);
    }
};

// Grabs the viewport as a picture and compares cells of rows with equal texts, so any difference
// comes from the row's state. Runs four times: with the view's usual style and with ShowingStyle,
// each in both reading directions.
TEST(ListView, TheSelectionShowsOnTheFirstCellOnlyAndNothingUnderTheMouse) {
    for (const bool showing : {false, true}) {
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            CountedCells cells;
            cells.same = true; // so that any two rows look alike but for their state
            withRows(50, cells, [&](RecordingDialog& dialog, ListControl& list, QTableView& view) {
                // The view does not own this style, so it is handed back with setStyle(nullptr) at
                // the end of the body, before the object goes.
                ShowingStyle style;
                if (showing)
                    view.setStyle(&style);
                view.setLayoutDirection(direction);
                // A widget gets the keyboard focus only in an active window, and the focus mark is
                // part of what the pictures compare.
                testing::activate(testing::dialogWidget(dialog));
                list.selectRow(3);
                view.setFocus(Qt::OtherFocusReason);
                ASSERT_TRUE(testing::waitFor([&] { return view.hasFocus(); }));
                // The pointer rests on row 6.
                view.viewport()->setAttribute(Qt::WA_Hover);
                // Row 6 is neither selected nor current, so any mark found on it can only come
                // from the mouse.
                const QPoint over = view.visualRect(view.model()->index(6, 1)).center();
                // Both a mouse move and a hover move are sent straight to the viewport, so the
                // result does not depend on where the real pointer is or on which of the two the
                // view follows.
                QMouseEvent move(QEvent::MouseMove, over, view.viewport()->mapToGlobal(over),
                                 Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(view.viewport(), &move);
                QHoverEvent hover(QEvent::HoverMove, over, view.viewport()->mapToGlobal(over),
                                  QPoint(0, 0));
                QApplication::sendEvent(view.viewport(), &hover);
                QApplication::processEvents();
                QImage shown = view.viewport()->grab().toImage();
                // Reads `shown` by reference, so after the second grab below the same function
                // cuts cells out of the new picture.
                const auto cellImage = [&](int row, int column) {
                    const QRect rect = view.visualRect(view.model()->index(row, column));
                    // The picture is in device pixels and visualRect is not. At a ratio of 2, a
                    // cell at (0, 60) of size 100 by 20 is cut out at (0, 120) with size 200 by
                    // 40.
                    const qreal ratio = shown.devicePixelRatio();
                    return shown.copy(QRect(rect.topLeft() * ratio, rect.size() * ratio));
                };
                const std::string where = std::string(showing ? "a style that shows more" : "") +
                                          (direction == Qt::RightToLeft ? " rtl" : " ltr");
                EXPECT_NE(cellImage(3, 0), cellImage(4, 0)) << where << ": the selected cell";
                // Row 3 is selected and row 4 is not, yet from the second column on they must
                // match pixel for pixel.
                EXPECT_EQ(cellImage(3, 1), cellImage(4, 1)) << where;
                EXPECT_EQ(cellImage(3, 2), cellImage(4, 2)) << where;
                // Row 5 is the plain neighbour to compare with. Each column is checked because a
                // mark may cover the whole row or one cell.
                for (int column = 0; column < 3; ++column)
                    EXPECT_EQ(cellImage(6, column), cellImage(5, column))
                        << where << ": under the mouse, column " << column;
                // The current cell moved on along the row: the focus still shows on the first.
                QTest::keyClick(&view, direction == Qt::LeftToRight ? Qt::Key_Right : Qt::Key_Left);
                // Without this the next checks could pass merely because the key had moved
                // nothing.
                ASSERT_EQ(view.currentIndex().column(), 1) << where;
                shown = view.viewport()->grab().toImage();
                EXPECT_NE(cellImage(3, 0), cellImage(4, 0)) << where << ", moved on";
                EXPECT_EQ(cellImage(3, 1), cellImage(4, 1)) << where << ", moved on";
                view.setStyle(nullptr);
            });
        }
    }
}

// Checks the mirrored geometry first and then the keys, whose sense along the row is turned round
// as well.
TEST(ListView, RightToLeftTheFirstColumnIsAtTheRightAndTheKeysGoAcross) {
    CountedCells cells;
    withRows(50, cells, [&](RecordingDialog&, ListControl& list, QTableView& view) {
        view.setLayoutDirection(Qt::RightToLeft);
        // Makes the columns wider than the viewport, so there is something to scroll across.
        view.horizontalHeader()->resizeSection(2, 2000);
        QApplication::processEvents();
        const QRect first = view.visualRect(view.model()->index(0, 0));
        // right() is the last pixel inside the cell, hence the width less 1: the first column
        // touches the right edge.
        EXPECT_EQ(first.right(), view.viewport()->width() - 1);
        EXPECT_EQ(view.indexAt(first.center()), view.model()->index(0, 0));
        const QRect second = view.visualRect(view.model()->index(0, 1));
        // Adjacent columns share no pixel and leave no gap, so the second ends one pixel before
        // the first begins.
        EXPECT_EQ(second.right(), first.left() - 1) << "the next column to its left";

        // Towards the later columns is Left here; the row stays the selected one.
        list.selectRow(5);
        QScrollBar* across = view.horizontalScrollBar();
        ASSERT_GT(across->maximum(), 0) << "the columns are wider than the list";
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(&view, Qt::Key_Left);
        QApplication::processEvents();
        // From the first column, three presses are enough to reach the wide third one, which
        // cannot be shown without scrolling.
        EXPECT_NE(across->value(), 0) << "scrolled across";
        EXPECT_EQ(view.currentIndex().row(), 5);
        EXPECT_EQ(list.nextSelectedRow(-1), 5);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(&view, Qt::Key_Right);
        QApplication::processEvents();
        EXPECT_EQ(across->value(), 0) << "and back";
    });
}

// Asks the view through Qt's accessibility interfaces, as a screen reader would, and compares the
// answers with the list's own, in both directions.
TEST(ListView, AssistiveToolsSeeATableOfTheRowsWithItsHeadingsAndSelection) {
    static constexpr int Rows = 120000;
    CountedCells cells;
    withRows(Rows, cells, [&](RecordingDialog&, ListControl& list, QTableView& view) {
        // Qt's accessibility cache owns this interface, so the test does not delete it. The same
        // pointer serves until the end of the body.
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&view);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->role(), QAccessible::Table);
        QAccessibleTableInterface* rows = table->tableInterface();
        ASSERT_NE(rows, nullptr);
        EXPECT_EQ(rows->rowCount(), Rows);
        EXPECT_EQ(rows->columnCount(), 3);
        EXPECT_EQ(rows->columnDescription(1), QStringLiteral("Misc name"));

        struct Case {
            int row;
            int column;
            QString text;
        };
        // The first row, one near the top and the very last, one in each column; the last gives
        // "text of row 119999".
        const Case cases[] = {{0, 0, "0"}, {3, 1, "name 3"}, {Rows - 1, 2, "text of row 119999"}};
        for (const Case& c : cases) {
            QAccessibleInterface* cell = rows->cellAt(c.row, c.column);
            ASSERT_NE(cell, nullptr) << c.row;
            EXPECT_EQ(cell->text(QAccessible::Name), c.text);
            EXPECT_EQ(cell->role(), QAccessible::Cell);
            EXPECT_EQ(cell->tableCellInterface()->rowIndex(), c.row);
            EXPECT_EQ(cell->tableCellInterface()->columnIndex(), c.column);
            const QList<QAccessibleInterface*> headings =
                cell->tableCellInterface()->columnHeaderCells();
            // The list is read next at index 0, so a wrong size has to end the test here.
            ASSERT_EQ(headings.size(), 1);
            EXPECT_EQ(headings[0]->text(QAccessible::Name),
                      QString::fromStdString(list.columnHeading(c.column)));
            // Qt makes a new header cell for each such question and keeps none of them; one
            // registered is deleted with the cache's own call.
            QAccessible::deleteAccessibleInterface(
                QAccessible::registerAccessibleInterface(headings[0]));
        }

        // The selection both ways: the list's, as the tool reads it, and the tool's.
        list.selectRow(5);
        EXPECT_TRUE(rows->isRowSelected(5));
        EXPECT_EQ(rows->selectedRows(), QList<int>{5});
        // The tool's choice must replace row 5. If row 5 stayed selected, the next check would
        // find 5 before 7.
        EXPECT_TRUE(rows->selectRow(7));
        EXPECT_EQ(list.nextSelectedRow(-1), 7);
        EXPECT_EQ(list.nextSelectedRow(7), -1);

        // The focus, once the list has it, is on the current row's first cell.
        list.selectRow(9);
        testing::activate(view.window());
        view.setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(testing::waitFor([&] { return view.hasFocus(); }));
        QAccessibleInterface* focused = table->focusChild();
        ASSERT_NE(focused, nullptr);
        // The very same object is expected, not merely an equal one: the table keeps one interface
        // for a cell and hands it out again.
        EXPECT_EQ(focused, rows->cellAt(9, 0));
        EXPECT_TRUE(focused->state().focused);

        // After the rows change, the table answers for the rows as they are now.
        list.deleteRow(Rows - 1);
        // `rows` was fetched before the deletion, so this shows that an interface a tool already
        // holds follows the model.
        EXPECT_EQ(rows->rowCount(), Rows - 1);
    });
}

} // namespace
} // namespace parley::shell
