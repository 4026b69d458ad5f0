/*
 * Draws a flat list whose rows all have one height, so a row's place is found by arithmetic
 * instead of a stored layout. The first row is measured once and kept in rowHeight_, where -1
 * means not measured; painting, hit testing, scrolling and selection all build on it and on the
 * vertical bar's pixel value. Columns live in the header, whose order, widths, hiding and offset
 * decide where cells lie across. Model, column, font and style changes drop the kept height, and
 * row insertions and removals schedule a layout that drops it too. Code that needs exact places
 * while a layout may be pending runs it first.
 */
#include "shell/qt/list_view.h"

#include "shell/qt/list_view_accessible.h"

#include <QAccessible>
#include <QHeaderView>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace parley::shell::qt {
namespace {

// Rounds towards minus infinity, so that a point above the first row is no row.
qint64 floorDiv(qint64 value, qint64 divisor) {
    // Integer division cuts towards zero, so -5 / 20 gives 0; the remainder and the differing
    // signs take it down to -1. An exact quotient such as -40 / 20 stays -2.
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// Row positions are computed in 64 bits, since 200 million rows of 20 pixels make 4,000,000,000,
// past what an int holds. Values beyond the int range stop at its ends instead of wrapping to the
// other sign.
int clampToInt(qint64 value) {
    return static_cast<int>(std::clamp<qint64>(value, std::numeric_limits<int>::min(),
                                               std::numeric_limits<int>::max()));
}

} // namespace

ListView::ListView(QWidget* parent)
    : QAbstractItemView(parent), header_(new QHeaderView(Qt::Horizontal, this)) {
    // A tree view's defaults, which the list control's owner adjusts.
    header_->setStretchLastSection(true);
    header_->setSectionsMovable(true);
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollMode(ScrollPerPixel);
    // Hiding or showing a section is told as a resize too, so these three connections also cover
    // columns that come and go.
    connect(header_, &QHeaderView::sectionResized, this, [this] { columnsChanged(); });
    connect(header_, &QHeaderView::sectionMoved, this, [this] { columnsChanged(); });
    connect(header_, &QHeaderView::sectionCountChanged, this, [this] { columnsChanged(); });
    connect(header_, &QHeaderView::sectionHandleDoubleClicked, this,
            &ListView::resizeColumnToContents);
    connect(header_, &QHeaderView::geometriesChanged, this, &ListView::updateGeometries);
    installListViewAccessibility();
}

ListView::~ListView() {
    // The base classes' destructors hide a shown view, and the header tells of its new
    // geometry then: to a view that is no longer one.
    disconnect(header_, nullptr, this, nullptr);
}

void ListView::setModel(QAbstractItemModel* model) {
    if (model == this->model())
        return;
    // The header first: the view's selection model goes to it too, and must be of its model.
    header_->setModel(model);
    // Both belong to the old model's rows and are dropped before the base class takes the new
    // model, so nothing it asks for on the way is answered from them.
    rowHeight_ = -1;
    hoverRow_ = -1;
    QAbstractItemView::setModel(model);
}

void ListView::setSelectionModel(QItemSelectionModel* selectionModel) {
    header_->setSelectionModel(selectionModel);
    QAbstractItemView::setSelectionModel(selectionModel);
}

int ListView::columnWidth(int column) const {
    return header_->sectionSize(column);
}

// The header tells of the new size through sectionResized, which brings columnsChanged to update
// the scroll bars and repaint; nothing more is needed here.
void ListView::setColumnWidth(int column, int width) {
    header_->resizeSection(column, width);
}

int ListView::rowCount() const {
    // No model until one is set.
    return model() != nullptr ? model()->rowCount(rootIndex()) : 0;
}

// Measured when first asked for and then kept until something resets it to -1. An empty list gives
// 0 and keeps nothing, so the first row to arrive is still measured. Callers must take 0 as no
// rows to place, and not divide by it.
int ListView::rowHeight() const {
    if (rowHeight_ >= 0)
        return rowHeight_;
    if (rowCount() == 0)
        return 0;
    // The tallest cell of the first row, as a tree view with rows of one height measures.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect.setWidth(-1); // no wrapping to measure
    // Before the header has sections, the model's own column count is used, so that a height can
    // be had that early.
    const bool headerLaidOut = header_->count() > 0;
    const int columns = headerLaidOut ? header_->count() : model()->columnCount(rootIndex());
    int height = 0;
    for (int column = 0; column < columns; ++column) {
        if (headerLaidOut && header_->isSectionHidden(column))
            continue;
        const QModelIndex index = model()->index(0, column, rootIndex());
        if (QAbstractItemDelegate* delegate = itemDelegateForIndex(index);
            delegate && index.isValid())
            height = std::max(height, delegate->sizeHint(option, index).height());
    }
    // With cells of 17, 21 and 19 pixels every row gets 21. When no cell gives a height, the
    // font's stands in, at least 1, so a list with rows never has a height of 0.
    rowHeight_ = height > 0 ? height : std::max(1, fontMetrics().height());
    return rowHeight_;
}

// In viewport coordinates, so rows scrolled off the top are negative: with rows of 20 pixels and
// an offset of 150, row 10 is at 50 and row 5 at -50. Kept in 64 bits; callers clamp it for Qt's
// rectangles.
qint64 ListView::rowTop(int row) const {
    return static_cast<qint64>(row) * rowHeight() - verticalOffset();
}

// The inverse of rowTop, or -1 where there is no row: above the first, below the last, or in an
// empty list.
int ListView::rowAt(int y) const {
    const int height = rowHeight();
    if (height <= 0)
        return -1;
    const qint64 row = floorDiv(static_cast<qint64>(y) + verticalOffset(), height);
    return row >= 0 && row < rowCount() ? static_cast<int>(row) : -1;
}

// Gives the rows that a band of the viewport touches, both ends included. With rows of 20 pixels
// and an offset of 30, the band 0 to 99 touches rows 1 (30 / 20) to 6 (129 / 20), if there are
// that many. An empty result has last below first, which callers must check or loop over
// harmlessly.
void ListView::rowsBetween(int top, int bottom, int& first, int& last) const {
    const int height = rowHeight();
    first = 0;
    last = -1;
    if (height <= 0)
        return;
    const qint64 offset = verticalOffset();
    first = clampToInt(std::max<qint64>(floorDiv(top + offset, height), 0));
    last = clampToInt(std::min<qint64>(floorDiv(bottom + offset, height), rowCount() - 1));
}

// Repaints rows across the full width, cut to those on screen. The cut lets callers pass -1 for no
// row: the range then becomes 0 to -1 and nothing happens. It also keeps the height multiplied
// below within about a viewport.
void ListView::updateRows(int first, int last) {
    const QRect area = viewport()->rect();
    int shownFirst = 0;
    int shownLast = -1;
    rowsBetween(area.top(), area.bottom(), shownFirst, shownLast);
    first = std::max(first, shownFirst);
    last = std::min(last, shownLast);
    if (first > last)
        return;
    const int height = rowHeight();
    viewport()->update(
        QRect(0, clampToInt(rowTop(first)), area.width(), (last - first + 1) * height));
}

QModelIndex ListView::indexAt(const QPoint& point) const {
    const int row = rowAt(point.y());
    if (row < 0)
        return {};
    // The header takes the point in viewport coordinates and allows for its own offset and for
    // moved columns. Right of the last column there is no cell, even level with a row.
    const int column = header_->logicalIndexAt(point.x());
    if (column < 0)
        return {};
    return model()->index(row, column, rootIndex());
}

// Empty for an index of another model or parent and for a hidden column, which is how scrollTo
// comes to skip its vertical part for hidden cells.
QRect ListView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex() ||
        isIndexHidden(index))
        return {};
    return QRect(header_->sectionViewportPosition(index.column()), clampToInt(rowTop(index.row())),
                 header_->sectionSize(index.column()), rowHeight());
}

void ListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex() ||
        index.row() >= rowCount())
        return;
    // Rows that came in since the last layout must be in the scroll range first.
    executeDelayedItemsLayout();
    updateScrollBars();

    const QRect area = viewport()->rect();
    const QRect cell = visualRect(index);
    if (!cell.isEmpty() && !(hint == EnsureVisible && area.contains(cell))) {
        // A cell taller than the viewport counts as above, so its top is shown rather than its
        // bottom.
        const bool above =
            hint == EnsureVisible && (cell.top() < area.top() || area.height() < cell.height());
        const bool below =
            hint == EnsureVisible && cell.bottom() > area.bottom() && cell.height() < area.height();
        // The cell's edges are relative to the viewport, so the distance still to go is added to
        // the present value. In a viewport 100 high, a cell from 95 to 114 needs 114 - 99 = 15
        // more; to centre a cell of height 20 at 200, 200 - 40 = 160 more. The bar itself keeps
        // the result within its range.
        int value = verticalScrollBar()->value();
        if (hint == PositionAtTop || above)
            value += cell.top();
        else if (hint == PositionAtBottom || below)
            value += cell.bottom() - area.bottom();
        else if (hint == PositionAtCenter)
            value += cell.top() - (area.height() - cell.height()) / 2;
        verticalScrollBar()->setValue(value);
    }

    // Across, in the header's terms, which hold for either reading direction.
    const int width = viewport()->width();
    const int offset = header_->offset();
    const int position = header_->sectionPosition(index.column());
    const int cellWidth = header_->sectionSize(index.column());
    // A column wider than the viewport, or starting before it, is brought to the leading edge. One
    // that runs out at the far end is moved just enough: at position 300, 80 wide, in a viewport
    // of 200, the offset becomes 180. A column wholly in view leaves the bar alone.
    if (hint == PositionAtCenter)
        horizontalScrollBar()->setValue(position - (width - cellWidth) / 2);
    else if (position - offset < 0 || cellWidth > width)
        horizontalScrollBar()->setValue(position);
    else if (position - offset + cellWidth > width)
        horizontalScrollBar()->setValue(position - width + cellWidth);
}

// Measures just the rows on screen, so the cost does not grow with the list, but the answer
// depends on where it is scrolled to. It is -1 for a column out of range or when no row is in
// view.
int ListView::sizeHintForColumn(int column) const {
    if (model() == nullptr || column < 0 || column >= model()->columnCount(rootIndex()))
        return -1;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QRect area = viewport()->rect();
    int first = 0;
    int last = -1;
    rowsBetween(area.top(), area.bottom(), first, last);
    int width = -1;
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, column, rootIndex());
        if (QAbstractItemDelegate* delegate = itemDelegateForIndex(index))
            width = std::max(width, delegate->sizeHint(option, index).width());
    }
    return width;
}

void ListView::resizeColumnToContents(int column) {
    // Rows still waiting for a layout could shift what is on screen, and with it the rows that are
    // measured.
    executeDelayedItemsLayout();
    if (column < 0 || column >= header_->count())
        return;
    // May be -1 with no rows in view; the heading's width, or 0 under a hidden header, then
    // decides.
    const int contents = sizeHintForColumn(column);
    const int heading = header_->isHidden() ? 0 : header_->sectionSizeHint(column);
    header_->resizeSection(column, std::max(contents, heading));
}

void ListView::doItemsLayout() {
    // Dropped before the base class runs, because its layout updates the geometries, and the
    // scroll ranges set there need the new height.
    rowHeight_ = -1; // the first row, the font or the style may be another now
    QAbstractItemView::doItemsLayout();
    header_->doItemsLayout();
}

void ListView::reset() {
    rowHeight_ = -1;
    hoverRow_ = -1;
    QAbstractItemView::reset();
}

void ListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                           const QList<int>& roles) {
    if (topLeft.isValid() && topLeft.row() == 0 && rowHeight_ >= 0) {
        // The first row sets every row's height.
        const int before = rowHeight_;
        // rowHeight() measures again at once, as the kept value is gone. Only a real difference
        // moves all rows, and then the scroll range and the whole viewport must follow.
        rowHeight_ = -1;
        if (rowHeight() != before) {
            updateScrollBars();
            viewport()->update();
        }
    }
    if (topLeft.isValid() && bottomRight.isValid() && topLeft.row() < bottomRight.row() &&
        topLeft.parent() == rootIndex()) {
        // Of many rows only those on screen need painting anew (the rest are read when they
        // come into view); the base class would look up the place of every cell in the range.
        const QRect area = viewport()->rect();
        int first = 0;
        int last = -1;
        rowsBetween(area.top(), area.bottom(), first, last);
        // If rows 0 to 9999 changed and 200 to 229 are on screen, the base class hears of those 30
        // alone; with no overlap it hears nothing.
        first = std::max(first, topLeft.row());
        last = std::min(last, bottomRight.row());
        if (first > last)
            return;
        QAbstractItemView::dataChanged(model()->index(first, topLeft.column(), rootIndex()),
                                       model()->index(last, bottomRight.column(), rootIndex()),
                                       roles);
        return;
    }
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void ListView::rowsInserted(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
    // Deferred, so a run of insertions shares one layout. Until it has run, the scroll range may
    // be short of the new rows.
    if (parent == rootIndex())
        scheduleDelayedItemsLayout();
}

void ListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    if (parent == rootIndex()) {
        // Rows from start on are removed or move up, so the kept number would mean another row:
        // after removing rows 2 and 3, row 5 is row 3. Rows before start keep their number.
        if (hoverRow_ >= start)
            hoverRow_ = -1;
        // Laid out once the rows are gone (not before: the base class defers it until then).
        scheduleDelayedItemsLayout();
    }
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
}

void ListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QAbstractItemView::currentChanged(current, previous);
    // Assistive tools hear which cell has the focus: the base class cannot name our cells.
    if (QAccessible::isActive() && current.isValid() && hasFocus()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        // Children are numbered row by row with one line of columns ahead of row 0: with 4
        // columns, row 2, column 1 is 3 * 4 + 1 = 13. This must agree with how the view's
        // accessible interface numbers its children.
        event.setChild((current.row() + 1) * model()->columnCount(rootIndex()) + current.column());
        QAccessible::updateAccessibility(&event);
    }
}

void ListView::columnsChanged() {
    // A column shown, hidden or given another width can change which cell of the first row is
    // tallest.
    rowHeight_ = -1;
    updateGeometries();
    viewport()->update();
}

void ListView::updateGeometries() {
    // Setting the margins and the header's geometry can lead back in here, through a resize or the
    // header's geometriesChanged signal. The flag ends such a nested call at once, as the outer
    // one finishes the work.
    if (inGeometries_)
        return;
    inGeometries_ = true;
    // The header above the viewport, as wide as it, as a table or tree view places it.
    int height = 0;
    if (!header_->isHidden())
        height = std::min(std::max(header_->minimumHeight(), header_->sizeHint().height()),
                          header_->maximumHeight());
    setViewportMargins(0, height, 0, 0);
    // Read after the margins are set, since they move and shrink the viewport that the header is
    // lined up with.
    const QRect shown = viewport()->geometry();
    header_->setGeometry(shown.left(), shown.top() - height, shown.width(), height);
    // Called by name because the method is protected in the header's class.
    QMetaObject::invokeMethod(header_, "updateGeometries");
    updateScrollBars();
    inGeometries_ = false;
    // Last, so that the base class works with the final viewport and scroll ranges.
    QAbstractItemView::updateGeometries();
}

void ListView::updateScrollBars() {
    QSize size = viewport()->size();
    if (!size.isValid())
        size = QSize(0, 0);

    const int height = rowHeight();
    const qint64 contentsHeight = static_cast<qint64>(rowCount()) * height;
    QScrollBar* vertical = verticalScrollBar();
    // The value is a pixel offset, so the range ends where the last row touches the bottom: 1000
    // rows of 20 pixels in a viewport of 300 give 20000 - 300 = 19700. A list that fits has the
    // range 0 to 0.
    vertical->setRange(0, clampToInt(std::max<qint64>(contentsHeight - size.height(), 0)));
    vertical->setPageStep(size.height());
    vertical->setSingleStep(std::max(height, 2));

    // As many columns as fit from the last one back, for the step across.
    const int columns = header_->count();
    // For columns of 100, 200 and 150 in a viewport of 400, the last two fit (350) and the third
    // does not (450), so a step across is 400 / 3 = 133 pixels. Counting at least one column keeps
    // the step to half the width when even the last one is too wide.
    int fitting = 0;
    for (int visual = columns - 1, width = 0; visual >= 0; --visual) {
        width += header_->sectionSize(header_->logicalIndex(visual));
        if (width > size.width())
            break;
        ++fitting;
    }
    if (columns > 0)
        fitting = std::max(fitting, 1);
    const int length = header_->length();
    // With nothing to scroll down, the vertical bar's room is the viewport's too.
    const QSize most = maximumViewportSize();
    // Otherwise a bar already showing could take the very room whose lack then keeps it there. The
    // vertical range must be set before this test, which reads it.
    if (most.width() >= length && vertical->maximum() <= 0)
        size = most;
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setPageStep(size.width());
    horizontal->setRange(0, std::max(length - size.width(), 0));
    horizontal->setSingleStep(std::max(size.width() / (fitting + 1), 2));
}

QModelIndex ListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
    const int rows = rowCount();
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        // Any move starts at the first row, in the first column shown.
        if (rows == 0)
            return {};
        for (int visual = 0; visual < header_->count(); ++visual) {
            const int column = header_->logicalIndex(visual);
            if (!header_->isSectionHidden(column))
                return model()->index(0, column, rootIndex());
        }
        return {};
    }
    // The keys name sides of the screen, while the bar's value grows in reading direction, so the
    // two are swapped here.
    if (isRightToLeft()) {
        if (cursorAction == MoveLeft)
            cursorAction = MoveRight;
        else if (cursorAction == MoveRight)
            cursorAction = MoveLeft;
    }
    const int row = current.row();
    // At least 1, since it divides below.
    const qint64 height = std::max(rowHeight(), 1);
    const qint64 page = viewport()->height();
    qint64 target = row;
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        target = row - 1;
        break;
    case MoveDown:
    case MoveNext:
        target = row + 1;
        break;
    case MovePageUp:
        // Moves by a viewport's height in pixels and takes the row found there: from row 50, with
        // rows of 20 and a viewport of 310, up gives 690 / 20 = row 34 and down 1310 / 20 = row
        // 65.
        target = floorDiv(row * height - page, height);
        break;
    case MovePageDown:
        target = floorDiv(row * height + page, height);
        break;
    case MoveHome:
        target = 0;
        break;
    case MoveEnd:
        target = rows - 1;
        break;
    case MoveLeft:
    case MoveRight: {
        // Whole rows are selected, so these scroll across instead of moving the cursor.
        QScrollBar* bar = horizontalScrollBar();
        const int step = cursorAction == MoveLeft ? -bar->singleStep() : bar->singleStep();
        bar->setValue(bar->value() + step);
        return current;
    }
    }
    // Moves past either end stop at the first or last row. A valid current index means there is at
    // least one row, which the clamp relies on for its upper bound.
    target = std::clamp<qint64>(target, 0, rows - 1);
    return model()->index(static_cast<int>(target), current.column(), rootIndex());
}

void ListView::keyPressEvent(QKeyEvent* event) {
    // moveCursor returns the current index for Left and Right even when it scrolled, so the bar's
    // value before and after is what tells the two cases apart.
    const int across = horizontalScrollBar()->value();
    QAbstractItemView::keyPressEvent(event);
    // Left and Right that scrolled are used up, as in a tree view; at the edge they pass on.
    if ((event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) &&
        horizontalScrollBar()->value() != across)
        event->accept();
}

// The header's offset is used for the cells too, so headings and cells cannot drift apart.
int ListView::horizontalOffset() const {
    return header_->offset();
}

int ListView::verticalOffset() const {
    return verticalScrollBar()->value();
}

// Only columns can be hidden; the row plays no part.
bool ListView::isIndexHidden(const QModelIndex& index) const {
    return header_->isSectionHidden(index.column());
}

void ListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    QItemSelectionModel* selection = selectionModel();
    if (selection == nullptr || rect.isNull())
        return;
    // The rectangle is matched to rows below, so these must be in place first.
    executeDelayedItemsLayout();
    // The first corner is the one where reading starts, so in right-to-left layouts it is the
    // right one. Taking the smaller and larger values also makes a rectangle dragged backwards
    // work.
    const bool reversed = isRightToLeft();
    const QPoint topLeft(reversed ? std::max(rect.left(), rect.right())
                                  : std::min(rect.left(), rect.right()),
                         std::min(rect.top(), rect.bottom()));
    const QPoint bottomRight(reversed ? std::min(rect.left(), rect.right())
                                      : std::max(rect.left(), rect.right()),
                             std::max(rect.top(), rect.bottom()));
    QModelIndex first = indexAt(topLeft);
    QModelIndex last = indexAt(bottomRight);
    // A rectangle touching no cell at either corner, such as a click below the rows, clears the
    // selection if the command asks for that and otherwise leaves it.
    if (!first.isValid() && !last.isValid()) {
        if (command & QItemSelectionModel::Clear)
            selection->clear();
        return;
    }
    const int rows = rowCount();
    const int columns = model()->columnCount(rootIndex());
    if (rows == 0 || columns == 0)
        return;
    if (!first.isValid())
        first = model()->index(0, 0, rootIndex());
    // A drag from row 3 to below the last row ends at the last cell, so everything from row 3 on
    // is selected.
    if (!last.isValid())
        last = model()->index(rows - 1, header_->logicalIndex(header_->count() - 1), rootIndex());
    if (!(model()->flags(first) & Qt::ItemIsEnabled) || !(model()->flags(last) & Qt::ItemIsEnabled))
        return;
    int left = std::min(first.column(), last.column());
    int right = std::max(first.column(), last.column());
    // Runs over all the model's columns, hidden ones too, so that each row counts as wholly
    // selected.
    if (selectionBehavior() == SelectRows) {
        left = 0;
        right = columns - 1;
    }
    const QItemSelection chosen(
        model()->index(std::min(first.row(), last.row()), left, rootIndex()),
        model()->index(std::max(first.row(), last.row()), right, rootIndex()));
    selection->select(chosen, command);
}

// One rectangle per selected range, cut to the rows on screen, so selecting a whole long list
// costs no more than a screenful and the heights stay small.
QRegion ListView::visualRegionForSelection(const QItemSelection& selection) const {
    const QRect area = viewport()->rect();
    int shownFirst = 0;
    int shownLast = -1;
    rowsBetween(area.top(), area.bottom(), shownFirst, shownLast);
    const int height = rowHeight();
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.parent() != rootIndex() || range.model() != model())
            continue;
        const int top = std::max(range.top(), shownFirst);
        const int bottom = std::min(range.bottom(), shownLast);
        if (top > bottom)
            continue;
        // Start crossed over, so a range whose columns are all hidden leaves left above right and
        // adds nothing. Moved columns may lie apart: for one at 0 to 60 and one at 100 to 180 the
        // rectangle spans 0 to 180, covering what lies between as well.
        int left = std::numeric_limits<int>::max();
        int right = std::numeric_limits<int>::min();
        for (int column = range.left(); column <= range.right(); ++column) {
            if (header_->isSectionHidden(column))
                continue;
            const int x = header_->sectionViewportPosition(column);
            left = std::min(left, x);
            right = std::max(right, x + header_->sectionSize(column));
        }
        if (left < right)
            region +=
                QRect(left, clampToInt(rowTop(top)), right - left, (bottom - top + 1) * height);
    }
    return region;
}

void ListView::paintEvent(QPaintEvent* event) {
    const int columns = header_->count();
    if (rowCount() == 0 || columns == 0)
        return;
    const QRect area = event->rect();
    int first = 0;
    int last = -1;
    rowsBetween(area.top(), area.bottom(), first, last);
    if (first > last)
        return;

    QPainter painter(viewport());
    // Filled once per paint and copied for each cell, so what differs between cells must be set on
    // the copy.
    QStyleOptionViewItem shared;
    initViewItemOption(&shared);
    // Whole rows are selected, so the selection is drawn across the whole cell.
    shared.showDecorationSelected = true;
    // In a disabled view every cell keeps the disabled look; the model's flags are asked only when
    // the view is enabled.
    const bool enabled = (shared.state & QStyle::State_Enabled) != 0;
    const bool focused = hasFocus() || viewport()->hasFocus();
    const QModelIndex current = currentIndex();
    const QItemSelectionModel* selection = selectionModel();

    // The first and last columns shown, for the styles that draw a row's ends apart.
    int firstShown = -1;
    int lastShown = -1;
    for (int visual = 0; visual < columns; ++visual) {
        if (header_->isSectionHidden(header_->logicalIndex(visual)))
            continue;
        if (firstShown < 0)
            firstShown = visual;
        lastShown = visual;
    }

    const int height = rowHeight();
    for (int row = first; row <= last; ++row) {
        const int top = clampToInt(rowTop(row));
        // Goes in visual order, so moved columns are drawn where they stand and the row's ends are
        // judged by place, not by model column. With no column shown, firstShown is -1 and the
        // loop does not start.
        for (int visual = firstShown; visual >= 0 && visual <= lastShown; ++visual) {
            const int column = header_->logicalIndex(visual);
            if (header_->isSectionHidden(column))
                continue;
            const QRect cell(header_->sectionViewportPosition(column), top,
                             header_->sectionSize(column), height);
            if (!cell.intersects(area))
                continue;
            const QModelIndex index = model()->index(row, column, rootIndex());
            QStyleOptionViewItem option = shared;
            option.rect = cell;
            if (selection != nullptr && selection->isSelected(index))
                option.state |= QStyle::State_Selected;
            if (focused && index == current)
                option.state |= QStyle::State_HasFocus;
            // Set or cleared for every cell of the row, not just the one under the pointer, and
            // only while whole rows are selected.
            option.state.setFlag(QStyle::State_MouseOver,
                                 row == hoverRow_ && selectionBehavior() == SelectRows);
            if (enabled) {
                const bool itemEnabled = (model()->flags(index) & Qt::ItemIsEnabled) != 0;
                option.state.setFlag(QStyle::State_Enabled, itemEnabled);
                option.palette.setCurrentColorGroup(itemEnabled ? QPalette::Normal
                                                                : QPalette::Disabled);
            }
            if (firstShown == lastShown)
                option.viewItemPosition = QStyleOptionViewItem::OnlyOne;
            else if (visual == firstShown)
                option.viewItemPosition = QStyleOptionViewItem::Beginning;
            else if (visual == lastShown)
                option.viewItemPosition = QStyleOptionViewItem::End;
            else
                option.viewItemPosition = QStyleOptionViewItem::Middle;

            // The row's background goes beneath the cell, without the hover state; the delegate
            // then paints over it with the option that still has it.
            QStyleOptionViewItem panel = option;
            panel.state &= ~QStyle::State_MouseOver;
            style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &panel, &painter, this);
            if (QAbstractItemDelegate* delegate = itemDelegateForIndex(index))
                delegate->paint(&painter, option, index);
        }
    }
}

void ListView::scrollContentsBy(int, int dy) {
    // The header follows the bar across; its offset, not the bar's delta, says how far the
    // cells move, in either reading direction.
    const int before = header_->offset();
    header_->setOffset(horizontalScrollBar()->value());
    const int after = header_->offset();
    // Reading left to right, an offset going from 0 to 40 gives -40: the cells move left.
    const int dx = isRightToLeft() ? after - before : before - after;
    if (dx == 0 && dy == 0)
        return;
    if (std::abs(dy) >= viewport()->height() || std::abs(dx) >= viewport()->width()) {
        viewport()->update(); // nothing on screen stays
        return;
    }
    // Areas still waiting to be painted must move along with the pixels, so this comes before the
    // scroll; otherwise they would be repainted at their old place.
    scrollDirtyRegion(dx, dy);
    viewport()->scroll(dx, dy);
}

bool ListView::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave: {
        // A whole row shows the pointer over it.
        const int row = event->type() == QEvent::HoverLeave
                            ? -1
                            : indexAt(static_cast<QHoverEvent*>(event)->position().toPoint()).row();
        // An invalid index has row -1, so leaving the view and pointing at no cell are the same
        // case. The old row is repainted as well as the new one, to lose its mark, and moves
        // within a row repaint nothing.
        if (row != hoverRow_) {
            updateRows(hoverRow_, hoverRow_);
            hoverRow_ = row;
            updateRows(row, row);
        }
        break;
    }
    default:
        break;
    }
    return QAbstractItemView::viewportEvent(event);
}

void ListView::changeEvent(QEvent* event) {
    // Cell heights depend on both. Dropped before the base class handles the event, so whatever it
    // asks for is measured with the new font or style.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        rowHeight_ = -1;
    QAbstractItemView::changeEvent(event);
}

} // namespace parley::shell::qt
