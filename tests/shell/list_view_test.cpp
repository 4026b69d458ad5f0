// The report-style list view: where rows and columns are, keys, scrolling and mirroring, on a
// plain table model of any size.
#include "tests/support/gui_harness.h"

#include "shell/qt/list_view.h"

#include <QAbstractTableModel>
#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace parley::shell::qt {
namespace {

// Rows of three cells that say where they are ("r", "name r", "text of row r"), any number
// of them, kept as a count.
class CountedRows final : public QAbstractTableModel {
public:
    explicit CountedRows(int rows) : rows_(rows) {}

    // A table is flat, so a valid parent, which is one of its cells, has no rows below it.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : rows_;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : 3;
    }
    // The text is worked out from the index, so row 3, column 1 gives "name 3". After a removal
    // the rows left are numbered anew instead of keeping their old text.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        static const char* const prefixes[] = {"", "name ", "text of row "};
        return QString::fromLatin1(prefixes[index.column()]) + QString::number(index.row());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return QStringLiteral("Column %1").arg(section);
        return {};
    }
    void insert(int at, int count) {
        // The range announced includes its last row, so inserting 120000 rows at 0 announces 0 to
        // 119999 and count must be at least 1. The count changes between the two calls, as
        // attached views and selection models rely on seeing the model before and after.
        beginInsertRows({}, at, at + count - 1);
        rows_ += count;
        endInsertRows();
    }
    void remove(int at, int count) {
        // Announced while the rows still exist, so that a selection model can move the current
        // index off a row about to go.
        beginRemoveRows({}, at, at + count - 1);
        rows_ -= count;
        endRemoveRows();
    }

private:
    int rows_;
};

// A shown view of `rows` rows in columns 60, 120 and 400 pixels wide, its viewport smaller
// than the rows and the columns.
struct ShownView {
    // Declared before the view, so it is destroyed after it and the view never outlives its model.
    CountedRows model;
    ListView view;

    explicit ShownView(int rows, Qt::LayoutDirection direction = Qt::LeftToRight) : model(rows) {
        view.setLayoutDirection(direction);
        // The model comes before the widths, since the header has no columns to size until it is
        // set.
        view.setModel(&model);
        view.setColumnWidth(0, 60);
        view.setColumnWidth(1, 120);
        view.setColumnWidth(2, 400);
        // The last column keeps its 400 pixels, so the three take up 580 in a view 320 wide and
        // there is something to scroll across.
        view.header()->setStretchLastSection(false);
        view.resize(320, 240);
        view.show();
        // An EXPECT, because the ASSERT macros return from the function and can't be used in a
        // constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        // Lets layout work still queued by the resize and the showing finish, so that tests read
        // settled positions and scroll ranges.
        QApplication::processEvents();
    }
    [[nodiscard]] QModelIndex at(int row, int column = 0) const { return model.index(row, column); }
    // QRect's bottom is its last row of pixels, not one past it, so a row that ends exactly at the
    // viewport's edge has its bottom at height - 1 and counts as fully shown.
    [[nodiscard]] bool fullyShown(const QModelIndex& index) const {
        const QRect rect = view.visualRect(index);
        return rect.isValid() && rect.top() >= 0 && rect.bottom() <= view.viewport()->height() - 1;
    }
    [[nodiscard]] int rowsPerPage() const {
        return view.viewport()->height() / view.visualRect(at(0)).height();
    }
};

// A tree view set up as the list control sets up its view, for comparison.
void setUpAsAList(QTreeView& tree) {
    // Without decoration the top-level rows get no space for branches, so the first column starts
    // where it does in our view.
    tree.setRootIsDecorated(false);
    tree.setItemsExpandable(false);
    // Lets the tree take one height for its rows, as the list view has.
    tree.setUniformRowHeights(true);
    tree.setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree.setWordWrap(false);
}

void startAt(QAbstractItemView& view, int row) {
    // A negative row means no current row; the keys pressed afterwards then show where a view
    // starts from.
    if (row < 0) {
        view.selectionModel()->clearCurrentIndex();
        return;
    }
    // ClearAndSelect with Rows drops the earlier selection and takes in the whole row, so the view
    // starts with one selected row that is also the current one.
    view.selectionModel()->setCurrentIndex(view.model()->index(row, 0),
                                           QItemSelectionModel::ClearAndSelect |
                                               QItemSelectionModel::Rows);
    view.scrollTo(view.model()->index(row, 0));
}

// Each key goes where it goes in a tree view of the same rows and size (to: -1), or to the
// row given.
TEST(ListView, KeysMoveTheCurrentRowAsInATreeViewSelectItAndScrollItIntoView) {
    // Rows such as the one a page away depend on the font and the style, so those cases give -1
    // and take the tree's answer. Where the row is fixed it is written out, and the tree is
    // checked against it as well.
    struct Case {
        const char* what;
        int from; // -1: no current row
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int to;
    };
    const Case cases[] = {
        {"Down", 10, Qt::Key_Down, {}, 11},
        {"Up", 10, Qt::Key_Up, {}, 9},
        {"Up on the first row", 0, Qt::Key_Up, {}, 0},
        {"Down on the last row", 999, Qt::Key_Down, {}, 999},
        {"Down with no current row", -1, Qt::Key_Down, {}, 0},
        {"End with no current row", -1, Qt::Key_End, {}, -1},
        {"End", 3, Qt::Key_End, {}, 999},
        {"Ctrl+End", 3, Qt::Key_End, Qt::ControlModifier, 999},
        {"Home", 700, Qt::Key_Home, {}, 0},
        {"Ctrl+Home", 700, Qt::Key_Home, Qt::ControlModifier, 0},
        {"Page Down", 0, Qt::Key_PageDown, {}, -1},
        {"Page Down from the middle", 500, Qt::Key_PageDown, {}, -1},
        {"Page Down near the end", 998, Qt::Key_PageDown, {}, 999},
        {"Page Up", 500, Qt::Key_PageUp, {}, -1},
        {"Page Up near the start", 2, Qt::Key_PageUp, {}, 0},
        {"Ctrl+Page Down", 40, Qt::Key_PageDown, Qt::ControlModifier, -1},
        {"a typed digit finds its row", 0, Qt::Key_7, {}, 7},
    };
    for (const Case& c : cases) {
        // A new pair of views for each case, so no scroll position, selection or half-typed search
        // carries over from the last one.
        ShownView shown(1000);
        ListView& view = shown.view;
        QTreeView tree;
        setUpAsAList(tree);
        tree.setModel(&shown.model);
        // The same widths as ours, so that both views need a horizontal scroll bar, or neither
        // does.
        for (int column = 0; column < 3; ++column)
            tree.setColumnWidth(column, view.columnWidth(column));
        tree.resize(view.size());
        tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
        // A page is as many rows as fit the height, so with unequal viewports the two views could
        // rightly land on different rows.
        ASSERT_EQ(tree.viewport()->size(), view.viewport()->size());
        startAt(view, c.from);
        startAt(tree, c.from);

        // The views share the model, but each has its own selection model, so a key sent to one
        // doesn't move the other.
        QTest::keyClick(&view, c.key, c.modifiers);
        QTest::keyClick(&tree, c.key, c.modifiers);
        QApplication::processEvents();
        // With to at -1 the check of the tree below compares it with itself, and the check of our
        // view is the one that counts.
        const int expected = c.to >= 0 ? c.to : tree.currentIndex().row();
        EXPECT_EQ(view.currentIndex().row(), expected) << c.what;
        EXPECT_EQ(tree.currentIndex().row(), expected) << c.what;
        EXPECT_EQ(view.currentIndex().column(), 0) << c.what;
        // This holds for the cases with Ctrl too: the current row moves and the selection follows
        // it, leaving no row behind.
        EXPECT_EQ(view.selectionModel()->selectedRows().size(), 1) << c.what;
        EXPECT_TRUE(view.selectionModel()->isRowSelected(expected, {})) << c.what;
        EXPECT_TRUE(shown.fullyShown(view.currentIndex())) << c.what;
    }
}

TEST(ListView, LeftAndRightScrollAcrossAndKeepTheRow) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        ShownView shown(50, direction);
        ListView& view = shown.view;
        view.setCurrentIndex(shown.at(5));
        QScrollBar* across = view.horizontalScrollBar();
        // Without a range to scroll, the key presses below would have nothing to show.
        ASSERT_GT(across->maximum(), 0);
        // Towards the later columns is Right, or Left when read from right to left.
        const Qt::Key onward = direction == Qt::LeftToRight ? Qt::Key_Right : Qt::Key_Left;
        const Qt::Key back = direction == Qt::LeftToRight ? Qt::Key_Left : Qt::Key_Right;
        QTest::keyClick(&view, onward);
        // The bar's value counts from the first column in both directions, so it grows on the way
        // to the later columns from right to left as well.
        const int scrolled = across->value();
        EXPECT_GT(scrolled, 0) << direction;
        EXPECT_EQ(view.header()->offset(), scrolled) << "the header moves with the cells";
        EXPECT_EQ(view.currentIndex().row(), 5);
        // Far more presses than the width needs, to show that the value stops at the maximum and
        // further keys leave the current row alone.
        for (int i = 0; i < 100; ++i)
            QTest::keyClick(&view, onward);
        EXPECT_EQ(across->value(), across->maximum());
        QTest::keyClick(&view, back);
        EXPECT_LT(across->value(), across->maximum());
        EXPECT_EQ(view.currentIndex().row(), 5);
    }
}

// Every cell's rectangle and the cell found at a point agree, at the cell's edges, however
// far the view is scrolled either way and in either reading direction.
TEST(ListView, IndexAtAndVisualRectAgreeAtEveryCellEdge) {
    struct Case {
        Qt::LayoutDirection direction;
        int across; // horizontal scroll bar value
        int down;   // vertical scroll bar value, in pixels
    };
    const Case cases[] = {
        {Qt::LeftToRight, 0, 0},   {Qt::LeftToRight, 37, 0}, {Qt::LeftToRight, 0, 7},
        {Qt::LeftToRight, -1, -1}, // both at their ends
        {Qt::RightToLeft, 0, 0},   {Qt::RightToLeft, 37, 5}, {Qt::RightToLeft, -1, -1},
    };
    for (const Case& c : cases) {
        ShownView shown(200, c.direction);
        ListView& view = shown.view;
        QScrollBar* across = view.horizontalScrollBar();
        QScrollBar* down = view.verticalScrollBar();
        // The ends depend on the style's scroll bar and the row height, so -1 stands for a maximum
        // that is known once the view is shown.
        across->setValue(c.across < 0 ? across->maximum() : c.across);
        down->setValue(c.down < 0 ? down->maximum() : c.down);
        // Built from the bars' values after setting them, so a message gives the real position
        // instead of -1.
        const std::string where = std::string(c.direction == Qt::LeftToRight ? "ltr" : "rtl") +
                                  " across " + std::to_string(across->value()) + " down " +
                                  std::to_string(down->value());
        QHeaderView* header = view.header();
        EXPECT_EQ(header->offset(), across->value()) << where;

        // The row found at the top edge may be partly scrolled out: with the bar at 7 and rows
        // taller than that, row 0 starts at -7.
        const int top = view.indexAt(QPoint(view.viewport()->width() / 2, 0)).row();
        ASSERT_GE(top, 0) << where;
        for (int row = top; row < top + 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                const QModelIndex index = shown.at(row, column);
                const QRect rect = view.visualRect(index);
                ASSERT_TRUE(rect.isValid()) << where;
                EXPECT_EQ(rect.width(), view.columnWidth(column)) << where;
                // Compared with the header's own position, which already takes in the scrolling
                // and the reading direction, so cells can't drift from their headings.
                EXPECT_EQ(rect.left(), header->sectionViewportPosition(column))
                    << where << ": under its heading";
                for (const QPoint corner : {rect.topLeft(), rect.topRight(), rect.bottomLeft(),
                                            rect.bottomRight(), rect.center()}) {
                    // Corners may lie outside the viewport, as with a row cut off at the top or
                    // the 400 pixel column, and those are passed over.
                    if (view.viewport()->rect().contains(corner)) {
                        EXPECT_EQ(view.indexAt(corner), index)
                            << where << " row " << row << " column " << column;
                    }
                }
                // One pixel on, the neighbour: below, and across towards the next column.
                const QPoint below = rect.bottomLeft() + QPoint(0, 1);
                if (view.viewport()->rect().contains(below)) {
                    EXPECT_EQ(view.indexAt(below), shown.at(row + 1, column)) << where;
                }
                // The right edge is a pixel of the cell itself: a column from 0 that is 60 wide
                // ends at 59, and 60 belongs to the next. From right to left the next column lies
                // on the other side, one pixel before the left edge.
                const QPoint next = c.direction == Qt::LeftToRight ? rect.topRight() + QPoint(1, 0)
                                                                   : rect.topLeft() - QPoint(1, 0);
                // Column 2 is the last, so it has no neighbour to look for.
                if (column < 2 && view.viewport()->rect().contains(next)) {
                    EXPECT_EQ(view.indexAt(next), shown.at(row, column + 1)) << where;
                }
            }
        }
        // The first column starts at the reading direction's edge when not scrolled across.
        if (across->value() == 0) {
            const QRect first = view.visualRect(shown.at(top, 0));
            if (c.direction == Qt::LeftToRight)
                EXPECT_EQ(first.left(), 0) << where;
            else
                EXPECT_EQ(first.right(), view.viewport()->width() - 1) << where;
        }
        // Checked just at the very top, since further down there are rows above the viewport's
        // edge.
        if (down->value() == 0) {
            EXPECT_FALSE(view.indexAt(QPoint(view.viewport()->width() / 2, -1)).isValid())
                << where << ": above the first row";
        }
    }
}

TEST(ListView, ScrolledToTheEndTheLastRowEndsAtTheBottomInAnyFont) {
    // Size 0 stands for the font the view already has, and 30 makes rows tall enough to show a
    // height fixed in pixels.
    for (const int pointSize : {0, 30}) {
        ShownView shown(1000);
        ListView& view = shown.view;
        if (pointSize > 0) {
            QFont font = view.font();
            font.setPointSize(pointSize);
            view.setFont(font);
            // The view must have taken in the new font before its rows are measured.
            QApplication::processEvents();
        }
        const int height = view.visualRect(shown.at(0)).height();
        EXPECT_EQ(view.visualRect(shown.at(999, 2)).height(), height) << "rows of one height";
        view.scrollToBottom();
        QApplication::processEvents();
        const QRect last = view.visualRect(shown.at(999));
        // This needs scrolling by pixels. The viewport's height is seldom a whole number of rows,
        // and the part left over has to cut the top row instead of leaving a gap below the last.
        EXPECT_EQ(last.bottom(), view.viewport()->height() - 1) << pointSize;
        EXPECT_EQ(view.indexAt(QPoint(5, view.viewport()->height() - 1)).row(), 999);
        view.scrollToTop();
        EXPECT_EQ(view.visualRect(shown.at(0)).top(), 0);
    }
    ShownView small(1000);
    ShownView large(1000);
    QFont font = large.view.font();
    // Asking for more than twice the height from three times the font leaves some slack, so the
    // check doesn't hang on an exact ratio.
    font.setPointSize(font.pointSize() * 3);
    large.view.setFont(font);
    QApplication::processEvents();
    EXPECT_GT(large.view.visualRect(large.at(0)).height(),
              2 * small.view.visualRect(small.at(0)).height())
        << "the rows grow with the font";
}

TEST(ListView, RemovingTheCurrentRowAndAllRowsOfAFullTableWork) {
    static constexpr int Rows = 120000;
    ShownView shown(Rows);
    ListView& view = shown.view;
    QItemSelectionModel* selection = view.selectionModel();

    // Removing the current row hands it to the next, selected and on screen.
    startAt(view, 0);
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(view.currentIndex().row(), Rows - 1);
    // Row 60000 is far from the end just reached, so the view has to follow the current row a long
    // way before that row is removed.
    view.selectionModel()->setCurrentIndex(shown.at(60000), QItemSelectionModel::ClearAndSelect |
                                                                QItemSelectionModel::Rows);
    QApplication::processEvents();
    shown.model.remove(60000, 1);
    QApplication::processEvents();
    // The row number stays the same because the row that was 60001 has moved up into the gap.
    EXPECT_EQ(view.currentIndex().row(), 60000);
    EXPECT_EQ(view.currentIndex().data().toString(), QStringLiteral("60000"))
        << "the model's cells follow their row numbers";
    EXPECT_TRUE(selection->isRowSelected(60000, {}));
    EXPECT_TRUE(shown.fullyShown(view.currentIndex()));

    // The last row, one by one, from the end, with the list shown.
    view.scrollToBottom();
    // Events are processed once after the loop, not between removals, so the view has to cope with
    // 5000 changes before it next gets to update.
    for (int i = 0; i < 5000; ++i)
        shown.model.remove(shown.model.rowCount() - 1, 1);
    QApplication::processEvents();
    // One row went before and 5000 now, so 120000 - 5001 = 114999 rows are left and the last of
    // them is number 114998, which is Rows - 5002.
    EXPECT_TRUE(shown.fullyShown(shown.at(Rows - 5002))) << "the new last row";
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(view.currentIndex().row(), Rows - 5002);

    // All rows at once and back again.
    shown.model.remove(0, shown.model.rowCount());
    QApplication::processEvents();
    // With no rows there is nothing to be current, and the scroll range must fall to 0 instead of
    // keeping its old length.
    EXPECT_FALSE(view.currentIndex().isValid());
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(view.indexAt(QPoint(5, 5)).isValid());
    shown.model.insert(0, Rows);
    QApplication::processEvents();
    // Inserting rows doesn't by itself bring back a current row, so one is set before the key is
    // pressed.
    startAt(view, 0);
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(view.currentIndex().row(), Rows - 1);
    EXPECT_TRUE(shown.fullyShown(view.currentIndex()));
    // The last row must reach the bottom edge again, which fails if the scroll range was not
    // worked out anew for the rows put back.
    EXPECT_EQ(view.indexAt(QPoint(5, view.viewport()->height() - 1)).row(), Rows - 1);
}

// Our view and a tree view set up as a list, of the same rows, side by side in one window (so
// that both are as active).
struct SideBySide {
    // Comes first so that it is destroyed last: the window owns both views and deletes them while
    // the model still exists.
    CountedRows model{100};
    QWidget window;
    // Both views take the window as their parent, so the window has to be declared, and thereby
    // constructed, before them.
    ListView* ours = new ListView(&window);
    QTreeView* tree = new QTreeView(&window);

    explicit SideBySide(Qt::LayoutDirection direction) {
        // Set on the window alone; the views inherit the direction as its children.
        window.setLayoutDirection(direction);
        setUpAsAList(*tree);
        int x = 0;
        for (QAbstractItemView* view : both()) {
            view->setModel(&model);
            view->setGeometry(x, 0, 320, 240);
            // The step of 330 leaves 10 pixels between the views, and after both x is 660, which
            // becomes the window's width.
            x += 330;
        }
        for (QHeaderView* header : {ours->header(), tree->header()}) {
            header->setStretchLastSection(false);
            for (int column = 0; column < 3; ++column)
                header->resizeSection(column, 60 + 100 * column);
        }
        window.resize(x, 240);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        testing::activate(&window);
    }
    // The order matters to the callers: index 0 of what they collect is our view and index 1 the
    // tree.
    [[nodiscard]] std::vector<QAbstractItemView*> both() const { return {ours, tree}; }
};

TEST(ListView, PaintsWhatATreeViewWithoutBranchesPaints) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        for (const bool focused : {false, true}) {
            SideBySide views(direction);
            std::vector<QImage> cells;
            std::vector<QImage> headings;
            for (QAbstractItemView* view : views.both()) {
                // A selected current row puts the selection's colours and, with focus, any focus
                // frame into the pictures compared.
                view->selectionModel()->setCurrentIndex(views.model.index(3, 0),
                                                        QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
                // Set after the current row, so that scrolling to that row can't undo it. At 25
                // the first column is cut off part of the way, which shows whether clipped cells
                // are painted alike.
                view->horizontalScrollBar()->setValue(25);
                if (focused) {
                    // One widget has the focus at a time, so each view is given it in turn and its
                    // picture is taken before the loop moves on.
                    view->setFocus(Qt::OtherFocusReason);
                    EXPECT_TRUE(testing::waitFor([&] { return view->hasFocus(); }));
                } else {
                    view->clearFocus();
                }
                QApplication::processEvents();
                cells.push_back(view->viewport()->grab().toImage());
                // The common base class has no header of its own, so it is fetched from whichever
                // view this is.
                QHeaderView* header =
                    view == views.ours ? views.ours->header() : views.tree->header();
                headings.push_back(header->grab().toImage());
            }
            // The cells and the headings; the vertical bar's handle differs, as it scrolls by
            // pixels here and by rows there.
            const std::string where = std::string(direction == Qt::LeftToRight ? "ltr" : "rtl") +
                                      (focused ? ", focused" : "");
            // Checked first, as pictures of different sizes are unequal whatever they show.
            EXPECT_EQ(views.ours->viewport()->geometry(), views.tree->viewport()->geometry())
                << where;
            EXPECT_TRUE(cells[0] == cells[1]) << where;
            EXPECT_TRUE(headings[0] == headings[1]) << where;
        }
    }
}

TEST(ListView, TheWheelScrollsAsManyRowsAsInATreeView) {
    SideBySide views(Qt::LeftToRight);
    // The views keep their position between rounds, so the notches add up to 2, 3, 2 and 5. The
    // sum never returns to 0, and so the top row stays above 0 throughout.
    for (const int notches : {2, 1, -1, 3}) {
        std::vector<int> tops;
        for (QAbstractItemView* view : views.both()) {
            const QPoint at = view->viewport()->rect().center();
            // Qt counts a wheel notch as 120, and a negative value scrolls towards the end, hence
            // the minus sign for notches down.
            QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), {}, QPoint(0, -120 * notches),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view->viewport(), &wheel);
            QApplication::processEvents();
            // The first row is read through indexAt because the bars can't be compared: ours
            // counts pixels, the tree's counts rows.
            tops.push_back(view->indexAt(QPoint(5, 0)).row());
        }
        EXPECT_EQ(tops[0], tops[1]) << notches << " notches down";
        EXPECT_GT(tops[0], 0) << "scrolled down, not back to the first row";
    }
}

TEST(ListView, AssistiveToolsSeeATableOfTheRowsWithItsHeadingsAndSelection) {
    static constexpr int Rows = 120000;
    ShownView shown(Rows);
    ListView& view = shown.view;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
    // An ASSERT here and for the table below, as the lines that follow use the pointers.
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::Table);
    QAccessibleTableInterface* table = list->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), Rows);
    EXPECT_EQ(table->columnCount(), 3);
    EXPECT_EQ(table->columnDescription(1), QStringLiteral("Column 1"));

    struct Case {
        int row;
        int column;
        QString text;
    };
    // The last row shows that a cell far off the screen can be asked for and answers without the
    // view scrolling to it.
    const Case cases[] = {{0, 0, "0"}, {3, 1, "name 3"}, {Rows - 1, 2, "text of row 119999"}};
    for (const Case& c : cases) {
        QAccessibleInterface* cell = table->cellAt(c.row, c.column);
        ASSERT_NE(cell, nullptr) << c.row;
        EXPECT_EQ(cell->text(QAccessible::Name), c.text);
        EXPECT_EQ(cell->role(), QAccessible::Cell);
        EXPECT_EQ(cell->tableCellInterface()->rowIndex(), c.row);
        EXPECT_EQ(cell->tableCellInterface()->columnIndex(), c.column);
        EXPECT_EQ(cell, table->cellAt(c.row, c.column)) << "one interface per cell";
        // Index and child must undo each other, or a tool that walks the children would end up on
        // another cell.
        EXPECT_EQ(list->child(list->indexOfChild(cell)), cell);
        const QList<QAccessibleInterface*> headings =
            cell->tableCellInterface()->columnHeaderCells();
        ASSERT_EQ(headings.size(), 1);
        EXPECT_EQ(headings[0]->role(), QAccessible::ColumnHeader);
        EXPECT_EQ(headings[0]->text(QAccessible::Name), QStringLiteral("Column %1").arg(c.column));
        const bool onScreen = c.row != Rows - 1; // the view shows the first rows
        // A cell scrolled out of sight still exists for the tool and is marked invisible.
        EXPECT_EQ(cell->state().invisible, !onScreen) << c.row;
        if (onScreen) {
            const QRect rect = view.visualRect(shown.at(c.row, c.column));
            // Assistive tools work in screen coordinates, so the cell's place in the viewport is
            // mapped before comparing; childAt takes the same coordinates back to the cell.
            EXPECT_EQ(cell->rect(),
                      QRect(view.viewport()->mapToGlobal(rect.topLeft()), rect.size()));
            EXPECT_EQ(list->childAt(cell->rect().center().x(), cell->rect().center().y()), cell);
        }
    }
    // Rows run from 0 to 119999 and columns from 0 to 2, so both of these lie one past the end.
    EXPECT_EQ(table->cellAt(Rows, 0), nullptr);
    EXPECT_EQ(table->cellAt(0, 3), nullptr);

    // The selection both ways: the view's, as the tool reads it, and the tool's, as it sets it.
    startAt(view, 5);
    EXPECT_TRUE(table->isRowSelected(5));
    EXPECT_EQ(table->selectedRows(), QList<int>{5});
    // Whole rows are selected, so a cell in the last column reports it too, although the current
    // cell is in column 0.
    EXPECT_TRUE(table->cellAt(5, 2)->state().selected);
    // Selecting through the tool replaces the selection instead of adding to it: row 7 becomes
    // current and row 5 is let go.
    EXPECT_TRUE(table->selectRow(7));
    EXPECT_EQ(view.currentIndex().row(), 7);
    EXPECT_FALSE(view.selectionModel()->isRowSelected(5, {}));
    EXPECT_TRUE(view.selectionModel()->isRowSelected(7, {}));
    EXPECT_FALSE(table->selectRow(Rows));

    // After the rows change, cells answer for the rows as they are now.
    shown.model.remove(0, Rows - 10);
    EXPECT_EQ(table->rowCount(), 10);
    EXPECT_EQ(table->cellAt(Rows - 1, 2), nullptr);
    ASSERT_NE(table->cellAt(9, 2), nullptr);
    // The model numbers its rows anew, so the last of the ten reads 9 and not the number it had
    // before.
    EXPECT_EQ(table->cellAt(9, 2)->text(QAccessible::Name), QStringLiteral("text of row 9"));
}

TEST(ListView, AssistiveToolsFindTheFocusOnTheCurrentCell) {
    ShownView shown(100);
    ListView& view = shown.view;
    // A widget gets the keyboard focus just while its window is active, so this comes before
    // setFocus.
    testing::activate(&view);
    view.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(testing::waitFor([&] { return view.hasFocus(); }));
    startAt(view, 4);
    // Moves from row 4 to row 5 by key, so the focused cell has to follow the current row as a
    // user moves it.
    QTest::keyClick(&view, Qt::Key_Down);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
    QAccessibleInterface* focused = list->focusChild();
    ASSERT_NE(focused, nullptr);
    // The same interface that cellAt hands out, so a tool can compare the two by pointer.
    EXPECT_EQ(focused, list->tableInterface()->cellAt(5, 0));
    EXPECT_TRUE(focused->state().focused);
    EXPECT_FALSE(list->tableInterface()->cellAt(4, 0)->state().focused);
    // The current row stays where it is; losing the keyboard focus alone must end the report of a
    // focused cell.
    view.clearFocus();
    EXPECT_EQ(list->focusChild(), nullptr) << "no focus, no focused cell";
}

} // namespace
} // namespace parley::shell::qt
