#include "shell/qt/qt_list_control.h"

#include "shell/qt/list_delegate.h"
#include "shell/qt/list_filter_bar.h"
#include "shell/qt/list_model.h"
#include "shell/qt/list_table_view.h"
#include "shell/qt/shown_rows_model.h"
#include "shell/qt/table_text.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace parley::shell::qt {

QtListControl::QtListControl(ListTableView& view)
    : view_(view), model_(new ListModel(&view)), firstWidth_(view.width()) {
    view_.setModel(model_);
    view_.setItemDelegate(new ListDelegate(&view_));
    view_.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_.setSelectionMode(QAbstractItemView::SingleSelection);
    view_.setSelectionBehavior(QAbstractItemView::SelectRows);
    // A report list moves by whole rows, so the top row is never cut.
    view_.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    view_.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_.setShowGrid(false);
    view_.setWordWrap(false);
    view_.setCornerButtonEnabled(false);
    view_.setTabKeyNavigation(false);
    view_.setSortingEnabled(false);

    QHeaderView* rows = view_.verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    fitRowHeight();

    QHeaderView* header = view_.horizontalHeader();
    header->setSectionsClickable(false);
    header->setSortIndicatorShown(false);
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    resized_ = QObject::connect(header, &QHeaderView::sectionResized, &view_,
                                [this](int column) { columnResized(column); });

    view_.onLayoutChange([this] { fitColumns(); }, [this] { fitRowHeight(); });
}

QtListControl::~QtListControl() {
    // The view may outlive the control.
    QObject::disconnect(resized_);
    view_.onLayoutChange({}, {});
    if (bar_ != nullptr) {
        bar_->onUser({}, {}, {});
        view_.setTopBar(nullptr);
    }
}

void QtListControl::fitRowHeight() {
    QStyleOptionViewItem option;
    option.initFrom(&view_);
    option.font = view_.font();
    option.fontMetrics = view_.fontMetrics();
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("0");
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    const QSize cell =
        view_.style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), &view_);
    view_.verticalHeader()->setDefaultSectionSize(std::max(cell.height(), 1));
}

void QtListControl::fitColumns() {
    QHeaderView* header = view_.horizontalHeader();
    const int count = std::min(header->count(), static_cast<int>(columns_.size()));
    fitting_ = true;
    for (int column = 0; column < count; ++column) {
        const int width = fittedWidth(column);
        if (header->sectionSize(column) != width)
            header->resizeSection(column, width);
    }
    fitting_ = false;
}

int QtListControl::fittedWidth(int column) const {
    const Column& given = columns_[static_cast<std::size_t>(column)];
    const bool last = column == static_cast<int>(columns_.size()) - 1;
    return given.width + (last && !given.byHand ? std::max(0, view_.width() - firstWidth_) : 0);
}

void QtListControl::columnResized(int column) {
    if (fitting_ || hidden_ || column < 0 || column >= static_cast<int>(columns_.size()))
        return;
    Column& resized = columns_[static_cast<std::size_t>(column)];
    resized.width = view_.horizontalHeader()->sectionSize(column);
    resized.byHand = true;
}

void QtListControl::textsChanged() {
    // One signal for every row: the view repaints the ones on screen.
    model_->textsChanged(0, model_->rowCount() - 1);
    // The bar's characters are other bytes in the other code page: its owner filters anew.
    if (filterBarShown())
        filterBarChanged();
}

void QtListControl::setShown(bool shown) {
    if (!shown) {
        view_.setVisible(false);
        shown_ = false;
        return;
    }
    // The view takes the gathered changes while still hidden, so restoring its current row
    // scrolls nothing and the first paint already shows the new rows.
    endHiddenChanges();
    shown_ = true;
    view_.setVisible(true);
}

void QtListControl::beginHiddenChanges() {
    HiddenChanges state;
    state.selectedRow = nextSelectedRow(-1);
    const QModelIndex current = view_.currentIndex();
    state.currentRow = current.isValid() ? rowOf(current) : -1;
    hidden_ = state;
    model_->beginQuietChanges();
}

void QtListControl::endHiddenChanges() {
    if (!hidden_)
        return;
    const HiddenChanges state = *hidden_;
    // The reset clears the selection and the current row and lays the header out anew.
    fitting_ = true;
    model_->endQuietChanges();
    fitting_ = false;
    hidden_.reset();
    fitColumns();
    QItemSelectionModel* selection = view_.selectionModel();
    const int rows = model_->rowCount();
    // Under a filter, the selected row stays on screen.
    if (shownRows_ != nullptr && state.selectedRow >= 0 && state.selectedRow < rows)
        shownRows_->showRow(state.selectedRow);
    if (state.currentRow >= 0 && state.currentRow < rows && viewIndex(state.currentRow).isValid())
        selection->setCurrentIndex(viewIndex(state.currentRow), QItemSelectionModel::NoUpdate);
    if (state.selectedRow >= 0 && state.selectedRow < rows)
        selection->select(viewIndex(state.selectedRow),
                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void QtListControl::insertColumn(int index, std::string_view heading, int widthPixels) {
    fitting_ = true;
    const int column = model_->insertColumn(index, heading);
    fitting_ = false;
    columns_.insert(columns_.begin() + std::min(column, static_cast<int>(columns_.size())),
                    Column{widthPixels, false});
    // The header learns of a column inserted while hidden with the reset; it is laid out then.
    if (!hidden_)
        fitColumns();
}

void QtListControl::deleteColumn(int index) {
    if (index < 0 || index >= model_->columnCount())
        return;
    fitting_ = true;
    model_->removeColumn(index);
    fitting_ = false;
    if (static_cast<std::size_t>(index) < columns_.size())
        columns_.erase(columns_.begin() + index);
    if (!hidden_)
        fitColumns();
}

void QtListControl::setCellSource(const ListCellSource* source) {
    model_->setCellSource(source);
}

void QtListControl::deleteAllRows() {
    if (model_->rowCount() == 0)
        return;
    beforeRowChange();
    if (hidden_)
        hidden_->selectedRow = hidden_->currentRow = -1;
    keptSelection_ = -1;
    model_->removeAllRows();
}

int QtListControl::insertRow(int index, std::string_view firstCell) {
    beforeRowChange();
    const int row = model_->insertRow(index, firstCell);
    if (keptSelection_ >= row)
        ++keptSelection_;
    trackInsertedRows(row, 1);
    return row;
}

int QtListControl::insertSourceRows(int index, int count, ListColumns columns) {
    if (count <= 0)
        return std::clamp(index, 0, model_->rowCount());
    beforeRowChange();
    const int row = model_->insertSourceRows(index, count, columns);
    if (keptSelection_ >= row)
        keptSelection_ += count;
    trackInsertedRows(row, count);
    return row;
}

void QtListControl::trackInsertedRows(int row, int count) {
    if (!hidden_)
        return;
    HiddenChanges& state = *hidden_;
    if (state.selectedRow >= row)
        state.selectedRow += count;
    if (state.currentRow >= row)
        state.currentRow += count;
}

void QtListControl::setCellText(int row, int column, std::string_view text) {
    if (row < 0 || row >= model_->rowCount() || column < 0 || column >= model_->columnCount())
        return;
    beforeRowChange();
    model_->setCell(row, column, text);
}

void QtListControl::showSourceCells(int row, ListColumns columns) {
    if (row < 0 || row >= model_->rowCount())
        return;
    beforeRowChange();
    model_->showSourceCells(row, columns);
}

void QtListControl::deleteRow(int index) {
    if (index < 0 || index >= model_->rowCount())
        return;
    beforeRowChange();
    if (keptSelection_ == index)
        keptSelection_ = -1;
    else if (keptSelection_ > index)
        --keptSelection_;
    if (hidden_) {
        // As while shown, a removed row's selection goes with it to no other row.
        for (int* tracked : {&hidden_->selectedRow, &hidden_->currentRow}) {
            if (*tracked == index)
                *tracked = -1;
            else if (*tracked > index)
                --*tracked;
        }
        model_->removeRow(index);
        return;
    }
    // A removed row takes its selection with it and hands it to no other row: Qt's view would
    // move the current row (and with single selection, select it) to the neighbour.
    const QModelIndex current = view_.currentIndex();
    if (current.isValid() && rowOf(current) == index)
        view_.selectionModel()->clearCurrentIndex();
    model_->removeRow(index);
}

void QtListControl::selectRow(int row) {
    if (row < 0 || row >= model_->rowCount())
        return;
    if (hidden_) {
        // The view learns of it with the reset, when shown again.
        hidden_->selectedRow = hidden_->currentRow = row;
        return;
    }
    // A row the filter hides comes on screen to be selected.
    if (shownRows_ != nullptr)
        shownRows_->showRow(row);
    keptSelection_ = row;
    // The keyboard focus stays where it is: Enter goes on doing what it did.
    const QModelIndex index = viewIndex(row);
    view_.selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
    view_.scrollTo(index, QAbstractItemView::EnsureVisible);
}

int QtListControl::nextSelectedRow(int from) const {
    if (hidden_) // the view's selection waits for the reset; the row is tracked here
        return hidden_->selectedRow > from ? hidden_->selectedRow : -1;
    const QItemSelectionModel* selection = view_.selectionModel();
    if (selection == nullptr)
        return -1;
    // The view's rows are in the model's order, under a filter too.
    const int after = shownRows_ != nullptr ? shownRows_->firstShownFrom(from + 1) : from + 1;
    int found = -1;
    for (const QItemSelectionRange& range : selection->selection()) {
        if (range.parent().isValid() || range.bottom() < after)
            continue;
        const int first = std::max(range.top(), after);
        if (found == -1 || first < found)
            found = first;
    }
    return shownRows_ != nullptr && found >= 0 ? shownRows_->modelRow(found) : found;
}

QModelIndex QtListControl::viewIndex(int row) const {
    if (shownRows_ == nullptr)
        return model_->index(row, 0);
    return shownRows_->index(shownRows_->shownRow(row), 0);
}

int QtListControl::rowOf(const QModelIndex& index) const {
    if (!index.isValid())
        return -1;
    return shownRows_ != nullptr ? shownRows_->modelRow(index.row()) : index.row();
}

void QtListControl::setFilterListener(ListFilterListener* listener) {
    filterListener_ = listener;
}

void QtListControl::makeFilterBar() {
    if (bar_ == nullptr) {
        // A sibling of the list, so that it shows above the list's frame.
        bar_ = new ListFilterBar(view_.parentWidget() != nullptr ? view_.parentWidget() : &view_);
        bar_->onUser([this] { filterBarChanged(); },
                     [this] {
                         if (filterListener_ != nullptr)
                             filterListener_->filterBarClosed();
                     },
                     [this] { view_.setFocus(Qt::OtherFocusReason); });
        bar_->hide();
        // Tab goes through the bar just before the rows (a hidden bar is passed over).
        QWidget* before = view_.previousInFocusChain();
        if (before != nullptr && before != &view_ && !bar_->isAncestorOf(before))
            QWidget::setTabOrder(before, &bar_->textBox());
        QWidget::setTabOrder(&bar_->textBox(), &bar_->choiceBox());
        QWidget::setTabOrder(&bar_->choiceBox(), &view_);
        view_.setTopBar(bar_);
    }
}

void QtListControl::showFilterBar(bool shown) {
    if (bar_ == nullptr && !shown)
        return;
    makeFilterBar();
    if (shown == !bar_->isHidden()) {
        if (shown)
            bar_->textBox().setFocus(Qt::ShortcutFocusReason);
        return;
    }
    const bool hadFocus = bar_->isAncestorOf(QApplication::focusWidget());
    bar_->setVisible(shown);
    view_.placeTopBar();
    if (shown) {
        bar_->textBox().setFocus(Qt::ShortcutFocusReason);
        bar_->textBox().selectAll();
    } else if (hadFocus) {
        view_.setFocus(Qt::OtherFocusReason);
    }
}

bool QtListControl::filterBarShown() const {
    return bar_ != nullptr && !bar_->isHidden();
}

void QtListControl::setFilterChoices(std::vector<std::string> labels) {
    makeFilterBar();
    bar_->setChoices(labels);
    view_.placeTopBar();
}

void QtListControl::filterBarChanged() {
    if (filterListener_ == nullptr || bar_ == nullptr)
        return;
    const QByteArray text = bar_->textBox().text().toUtf8();
    filterListener_->filterChanged(
        std::string_view(text.constData(), static_cast<std::size_t>(text.size())), bar_->choice());
}

bool QtListControl::rowShown(int row) const {
    if (row < 0 || row >= model_->rowCount())
        return false;
    return shownRows_ == nullptr || shownRows_->shownRow(row) >= 0;
}

void QtListControl::setRowFilter(ListRowFilter shows) {
    if (!shows) {
        if (shownRows_ == nullptr)
            return;
        ShownRowsModel* gone = shownRows_;
        showModel(nullptr);
        gone->deleteLater();
        return;
    }
    if (shownRows_ == nullptr) {
        showModel(new ShownRowsModel(*model_, std::move(shows), &view_));
        return;
    }
    // The same view over the rows the new filter lets through: one reset.
    const int current = rowOf(view_.currentIndex());
    if (const int selected = nextSelectedRow(-1); selected >= 0)
        keptSelection_ = selected;
    shownRows_->setFilter(std::move(shows));
    restoreSelection(current);
}

void QtListControl::showModel(ShownRowsModel* shown) {
    const int current = rowOf(view_.currentIndex());
    // A filter starts from the selection of the whole list.
    if (const int selected = nextSelectedRow(-1); selected >= 0 || shownRows_ == nullptr)
        keptSelection_ = selected;
    QItemSelectionModel* old = view_.selectionModel();
    shownRows_ = shown;
    // A new model lays the header out anew: the widths are the control's, not the user's.
    fitting_ = true;
    if (shown != nullptr)
        view_.setModel(shown);
    else
        view_.setModel(model_);
    fitting_ = false;
    delete old;
    fitColumns();
    restoreSelection(current);
    if (shown == nullptr)
        keptSelection_ = -1;
}

void QtListControl::restoreSelection(int current) {
    QItemSelectionModel* selection = view_.selectionModel();
    if (viewIndex(current).isValid())
        selection->setCurrentIndex(viewIndex(current), QItemSelectionModel::NoUpdate);
    const QModelIndex selected = viewIndex(keptSelection_);
    if (!selected.isValid())
        return;
    // The selected row is the current one too, as a click leaves them.
    selection->setCurrentIndex(selected,
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view_.layOutRows();
    view_.scrollTo(selected, QAbstractItemView::EnsureVisible);
}

int QtListControl::rowCount() const {
    return model_->rowCount();
}

int QtListControl::columnCount() const {
    return model_->columnCount();
}

std::string QtListControl::cellText(int row, int column) const {
    return std::string(model_->cellBytes(row, column));
}

std::string QtListControl::columnHeading(int column) const {
    return model_->heading(column);
}

void QtListControl::setColumnWidth(int column, int widthPixels) {
    if (column < 0 || column >= static_cast<int>(columns_.size()) || widthPixels <= 0)
        return;
    columns_[static_cast<std::size_t>(column)] = {widthPixels, true};
    // The header learns of the widths when shown again.
    if (!hidden_)
        fitColumns();
}

std::optional<int> QtListControl::columnWidthSetByHand(int column) const {
    if (column < 0 || column >= static_cast<int>(columns_.size()))
        return std::nullopt;
    const Column& given = columns_[static_cast<std::size_t>(column)];
    return given.byHand ? std::optional<int>(given.width) : std::nullopt;
}

int QtListControl::columnWidth(int column) const {
    if (column < 0 || column >= model_->columnCount())
        return 0;
    if (!hidden_)
        return view_.columnWidth(column);
    // The header learns of the widths when shown again.
    return fittedWidth(column);
}

} // namespace parley::shell::qt
