/*
 * Shows a ListView to assistive tools as a table whose first row is the column headings. Qt asks
 * makeAccessible for the view's interface, and the resulting ListViewAccessible hands out a
 * CellAccessible for a place when one is asked for. All lookups, whether by child number, screen
 * point, focus or selection, go through cell(), which keeps one registered interface per place.
 * Those interfaces hold a row and column instead of a model index, so they must be dropped when
 * the model changes; modelChange and the destructor do that.
 */
#include "shell/qt/list_view_accessible.h"

#include "shell/qt/list_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>

namespace parley::shell::qt {
namespace {

class ListViewAccessible;

// One cell of the list, or one heading (row -1). Made when a tool asks for it, kept by the
// table until the rows change.
class CellAccessible final : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    CellAccessible(ListView* view, int row, int column) : view_(view), row_(row), column_(column) {}

    // Row -1 is allowed because it stands for the heading. The bounds are read from the model on
    // each call, so a cell whose row has since gone past the end reports itself invalid. The view
    // is checked first because the pointer is null once the view is deleted.
    [[nodiscard]] bool isValid() const override {
        return view_ != nullptr && view_->model() != nullptr && column_ >= 0 &&
               column_ < view_->model()->columnCount() && row_ >= -1 &&
               row_ < view_->model()->rowCount();
    }
    // A cell has no QObject behind it, so Qt can't find its interface through an object; the table
    // registers it and keeps its id instead.
    [[nodiscard]] QObject* object() const override { return nullptr; }
    [[nodiscard]] QWindow* window() const override {
        return view_ != nullptr ? view_->window()->windowHandle() : nullptr;
    }
    // Asks Qt for the view's registered interface, not a new one, so the result can be compared by
    // pointer, as indexOfChild does.
    [[nodiscard]] QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(view_.data());
    }
    [[nodiscard]] QAccessibleInterface* child(int) const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    // Only the name is answered; descriptions, values and the like come back empty. A heading
    // takes its name from the header data, a cell from its display text.
    [[nodiscard]] QString text(QAccessible::Text t) const override {
        if (!isValid() || t != QAccessible::Name)
            return {};
        if (row_ < 0)
            return view_->model()->headerData(column_, Qt::Horizontal).toString();
        return index().data(Qt::DisplayRole).toString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    // The result is in screen coordinates. Headings are placed by the header's own viewport and
    // cells by the view's, so each is mapped through the widget it was measured in.
    [[nodiscard]] QRect rect() const override {
        if (!isValid())
            return {};
        if (row_ < 0) {
            const QHeaderView* header = view_->header();
            const QRect section(header->sectionViewportPosition(column_), 0,
                                header->sectionSize(column_), header->height());
            return QRect(header->viewport()->mapToGlobal(section.topLeft()), section.size());
        }
        const QRect cell = view_->visualRect(index());
        return QRect(view_->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    }
    [[nodiscard]] QAccessible::Role role() const override {
        return row_ < 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
    }
    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid())
            return state;
        // A heading is tested against the header and a cell against the rows' viewport. One pixel
        // of height is enough for a heading, as only its horizontal place can take it out of
        // sight: a section at x 500 in a header 400 wide is invisible.
        const QRect shown = row_ < 0 ? view_->header()->rect() : view_->viewport()->rect();
        const QRect where = row_ < 0 ? QRect(view_->header()->sectionViewportPosition(column_), 0,
                                             view_->header()->sectionSize(column_), 1)
                                     : view_->visualRect(index());
        state.invisible = !where.intersects(shown);
        // Headings take no part in selection or focus, and index() would give them an invalid
        // model index.
        if (row_ >= 0) {
            state.selectable = true;
            state.selected = isSelected();
            state.focusable = true;
            state.focused = view_->hasFocus() && view_->currentIndex() == index();
        }
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TableCellInterface
                   ? static_cast<QAccessibleTableCellInterface*>(this)
                   : nullptr;
    }

    [[nodiscard]] bool isSelected() const override {
        return row_ >= 0 && view_ != nullptr && view_->selectionModel() != nullptr &&
               view_->selectionModel()->isSelected(index());
    }
    [[nodiscard]] QList<QAccessibleInterface*> columnHeaderCells() const override;
    [[nodiscard]] QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    [[nodiscard]] int columnIndex() const override { return column_; }
    [[nodiscard]] int rowIndex() const override { return row_; }
    [[nodiscard]] int columnExtent() const override { return 1; }
    [[nodiscard]] int rowExtent() const override { return 1; }
    [[nodiscard]] QAccessibleInterface* table() const override { return parent(); }

private:
    // Dereferences the view and its model unchecked, so both must exist. For a heading the row is
    // -1 and the index invalid.
    [[nodiscard]] QModelIndex index() const { return view_->model()->index(row_, column_); }

    // Becomes null when the view is deleted, which isValid() and the methods that may run later
    // test for.
    QPointer<ListView> view_;
    int row_;
    int column_;
};

// The list as a table: a row of headings, then the rows.
class ListViewAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit ListViewAccessible(ListView* view) : QAccessibleWidget(view, QAccessible::Table) {}
    // The cells belong to Qt's registry and would stay there after the table is gone if they
    // weren't deleted here.
    ~ListViewAccessible() override { dropCells(); }
    ListViewAccessible(const ListViewAccessible&) = delete;
    ListViewAccessible& operator=(const ListViewAccessible&) = delete;

    // The cell (row -1: the heading) as one interface for as long as the rows stay.
    [[nodiscard]] QAccessibleInterface* cell(int row, int column) const {
        // Row -1 passes, since it is the heading. Column -1, which a header returns for a point
        // beyond its last section, gives null here.
        if (column < 0 || column >= columnCount() || row < -1 || row >= rowCount())
            return nullptr;
        // Headings take the first keys and the rows follow, the same numbering as child(). With 3
        // columns, heading 2 has key 2, row 0 column 0 has key 3 and row 4 column 1 has key 16.
        // The product is made in 64 bits so that many rows can't overflow it. The key depends on
        // the column count, so kept cells don't outlast a change of columns.
        const qint64 key = (static_cast<qint64>(row) + 1) * columnCount() + column;
        if (const auto found = cells_.constFind(key); found != cells_.constEnd())
            return QAccessible::accessibleInterface(*found);
        auto* made = new CellAccessible(view(), row, column);
        // Registering hands the interface to Qt, which owns it from here on; the id is what
        // dropCells later deletes it by.
        cells_.insert(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    // The headings count as one more row, so a model of 10 rows and 4 columns has 44 children and
    // an empty one still has its 4 headings.
    [[nodiscard]] int childCount() const override {
        return columnCount() == 0 ? 0 : (rowCount() + 1) * columnCount();
    }
    [[nodiscard]] QAccessibleInterface* child(int index) const override {
        const int columns = columnCount();
        // With no columns childCount() is 0 and every index is turned away here, before the
        // division below.
        if (index < 0 || index >= childCount())
            return nullptr;
        // The reverse of indexOfChild: with 3 columns, child 16 is 16 / 3 - 1 = row 4 and 16 % 3 =
        // column 1, and children 0 to 2 are the headings in row -1.
        return cell(index / columns - 1, index % columns);
    }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* found = dynamic_cast<const CellAccessible*>(child);
        // A cell of another list has a different parent and is refused, though its row and column
        // might fit here too.
        if (found == nullptr || found->parent() != this)
            return -1;
        return (found->rowIndex() + 1) * columnCount() + found->columnIndex();
    }
    // Takes a screen point. The header is tried first, as it has a viewport of its own that the
    // view's indexAt knows nothing of.
    [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint global(x, y);
        const QHeaderView* header = view()->header();
        const QPoint inHeader = header->viewport()->mapFromGlobal(global);
        if (header->viewport()->rect().contains(inHeader))
            return cell(-1, header->logicalIndexAt(inHeader.x()));
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(global));
        return index.isValid() ? cell(index.row(), index.column()) : nullptr;
    }
    [[nodiscard]] QAccessibleInterface* focusChild() const override {
        const QModelIndex current = view()->currentIndex();
        return view()->hasFocus() && current.isValid() ? cell(current.row(), current.column())
                                                       : nullptr;
    }

    [[nodiscard]] QAccessibleInterface* caption() const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface* summary() const override { return nullptr; }
    // Table rows start at 0, so row -1, which cell() would answer with a heading, is refused.
    // Headings are reached as children or through a cell's columnHeaderCells.
    [[nodiscard]] QAccessibleInterface* cellAt(int row, int column) const override {
        return row >= 0 ? cell(row, column) : nullptr;
    }
    // Counts cells, not rows: two selected rows of three columns make six.
    [[nodiscard]] int selectedCellCount() const override {
        return static_cast<int>(selection().size());
    }
    [[nodiscard]] QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        for (const QModelIndex& index : selection())
            cells.append(cell(index.row(), index.column()));
        return cells;
    }
    [[nodiscard]] QString columnDescription(int column) const override {
        return model() != nullptr ? model()->headerData(column, Qt::Horizontal).toString()
                                  : QString();
    }
    [[nodiscard]] QString rowDescription(int) const override { return {}; }
    [[nodiscard]] int selectedColumnCount() const override {
        return static_cast<int>(selectedColumns().size());
    }
    [[nodiscard]] int selectedRowCount() const override {
        return static_cast<int>(selectedRows().size());
    }
    [[nodiscard]] int columnCount() const override {
        return model() != nullptr ? model()->columnCount() : 0;
    }
    [[nodiscard]] int rowCount() const override {
        return model() != nullptr ? model()->rowCount() : 0;
    }
    [[nodiscard]] QList<int> selectedColumns() const override {
        QList<int> columns;
        if (const QItemSelectionModel* chosen = view()->selectionModel())
            for (const QModelIndex& index : chosen->selectedColumns())
                columns.append(index.column());
        return columns;
    }
    // Lists the rows selected in every column; a row with some of its cells selected is not among
    // them.
    [[nodiscard]] QList<int> selectedRows() const override {
        QList<int> rows;
        if (const QItemSelectionModel* chosen = view()->selectionModel())
            for (const QModelIndex& index : chosen->selectedRows())
                rows.append(index.row());
        return rows;
    }
    [[nodiscard]] bool isColumnSelected(int column) const override {
        return view()->selectionModel() != nullptr &&
               view()->selectionModel()->isColumnSelected(column, {});
    }
    [[nodiscard]] bool isRowSelected(int row) const override {
        return view()->selectionModel() != nullptr &&
               view()->selectionModel()->isRowSelected(row, {});
    }
    // Also moves the current cell to column 0 of the row, so the focus follows the selection. The
    // call fails, changing nothing, for a row out of range or a view that allows no selection.
    bool selectRow(int row) override {
        if (model() == nullptr || row < 0 || row >= rowCount() ||
            view()->selectionMode() == QAbstractItemView::NoSelection)
            return false;
        // As a click on the row selects it.
        view()->selectionModel()->setCurrentIndex(model()->index(row, 0),
                                                  QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
        return true;
    }
    bool selectColumn(int) override { return false; } // whole rows only
    // Leaves the current cell where it is and the other selected rows as they are.
    bool unselectRow(int row) override {
        if (model() == nullptr || row < 0 || row >= rowCount())
            return false;
        view()->selectionModel()->select(model()->index(row, 0),
                                         QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        return true;
    }
    bool unselectColumn(int) override { return false; }
    // The cells' places may have changed: the interfaces made so far go.
    void modelChange(QAccessibleTableModelChangeEvent*) override { dropCells(); }

private:
    [[nodiscard]] ListView* view() const { return static_cast<ListView*>(widget()); }
    [[nodiscard]] QAbstractItemModel* model() const { return view()->model(); }
    [[nodiscard]] QModelIndexList selection() const {
        return view()->selectionModel() != nullptr ? view()->selectionModel()->selectedIndexes()
                                                   : QModelIndexList();
    }
    // Clearing the hash is part of the job: an id left behind would make cell() look up an
    // interface that has been deleted.
    void dropCells() {
        for (const QAccessible::Id id : std::as_const(cells_))
            QAccessible::deleteAccessibleInterface(id);
        cells_.clear();
    }

    // Maps the key made in cell() to the id Qt gave the interface. Mutable because the const
    // lookups fill it on demand.
    mutable QHash<qint64, QAccessible::Id> cells_;
};

// Defined down here because it needs the whole ListViewAccessible class. A heading has no heading
// of its own and gets an empty list.
QList<QAccessibleInterface*> CellAccessible::columnHeaderCells() const {
    const auto* list = dynamic_cast<const ListViewAccessible*>(parent());
    if (list == nullptr || row_ < 0)
        return {};
    return {list->cell(-1, column_)};
}

// Qt calls each installed factory with a class name; null for any other class lets it go on to the
// next. The interface returned becomes Qt's to delete.
QAccessibleInterface* makeAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String(ListView::staticMetaObject.className()))
        return nullptr;
    auto* view = qobject_cast<ListView*>(object);
    return view != nullptr ? new ListViewAccessible(view) : nullptr;
}

} // namespace

void installListViewAccessibility() {
    // A static local is initialised once, so further calls don't install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(makeAccessible);
        return true;
    }();
    static_cast<void>(installed);
}

} // namespace parley::shell::qt
