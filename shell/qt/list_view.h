#pragma once

#include <QAbstractItemView>

class QHeaderView;

namespace parley::shell::qt {

// A report-style view of a flat model: rows of one height under a header of columns, as a
// tree view without branches shows them, but keeping nothing per row. Every row is as high as
// the first one (measured once per model, font or style), so a row's place is a product and
// only the rows in the viewport are ever visited; inserting or removing rows costs the view
// the same whether the model holds ten rows or 120000.
class ListView final : public QAbstractItemView {
    Q_OBJECT

public:
    explicit ListView(QWidget* parent = nullptr);
    ~ListView() override;
    ListView(const ListView&) = delete;
    ListView& operator=(const ListView&) = delete;

    void setModel(QAbstractItemModel* model) override;
    void setSelectionModel(QItemSelectionModel* selectionModel) override;

    [[nodiscard]] QHeaderView* header() const noexcept { return header_; }
    [[nodiscard]] int columnWidth(int column) const;
    void setColumnWidth(int column, int width);

    // The height of every row (0 while the model has none to measure).
    [[nodiscard]] int rowHeight() const;
    // The row at viewport y, or -1.
    [[nodiscard]] int rowAt(int y) const;

    [[nodiscard]] QModelIndex indexAt(const QPoint& point) const override;
    [[nodiscard]] QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    [[nodiscard]] int sizeHintForColumn(int column) const override;
    void doItemsLayout() override;
    void reset() override;

public slots:
    // As a double click on the header's divider asks: wide enough for the rows on screen.
    void resizeColumnToContents(int column);

protected slots:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void updateGeometries() override;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    [[nodiscard]] int horizontalOffset() const override;
    [[nodiscard]] int verticalOffset() const override;
    [[nodiscard]] bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    [[nodiscard]] QRegion visualRegionForSelection(const QItemSelection& selection) const override;

    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    [[nodiscard]] int rowCount() const;
    // Viewport y of the top of row.
    [[nodiscard]] qint64 rowTop(int row) const;
    // The rows first..last that meet viewport rows top..bottom; first > last when none.
    void rowsBetween(int top, int bottom, int& first, int& last) const;
    // Repaints rows first..last where they are on screen.
    void updateRows(int first, int last);
    // Scroll bar ranges and steps for the rows and columns as they are now.
    void updateScrollBars();
    // The columns' number or widths changed: the row height may too, and the whole width.
    void columnsChanged();

    QHeaderView* header_;
    bool inGeometries_ = false; // placing the header resizes the viewport, which lays out again
    // -1: not measured since the model, font or style changed.
    mutable int rowHeight_ = -1;
    int hoverRow_ = -1;
};

} // namespace parley::shell::qt
