#pragma once

#include <QTableView>

#include <functional>

namespace parley::shell::qt {

// Qt's table view as a report list, changed in three things only: scrolled to the end, the top
// row stays whole (Qt's per-row scrolling would align the last row with the bottom there and
// cut the top one); Home and End go to the first and last row, not across the row; and
// nothing is marked under the mouse, whatever the style would draw. Its owner hears of its
// resizes and of changes of its font or style, to lay the rows and columns out anew.
class ListTableView final : public QTableView {
public:
    using QTableView::QTableView;

    void onLayoutChange(std::function<void()> resized, std::function<void()> restyled) {
        resized_ = std::move(resized);
        restyled_ = std::move(restyled);
    }

    // A bar of the same window just above the list, while the bar is visible (nullptr: none):
    // the list gives up the top of its room to it.
    void setTopBar(QWidget* bar);
    // Lays the rows out now rather than when next shown, so that scrolling to a row of a new
    // model goes where it should.
    void layOutRows() {
        executeDelayedItemsLayout();
        updateGeometries();
    }
    // Lays the bar out anew after it was shown or hidden.
    void placeTopBar();

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void doItemsLayout() override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // At the end of the range, the top row at the top.
    void keepTopRowWhole();

    QWidget* topBar_ = nullptr;
    int topInset_ = 0;
    std::function<void()> resized_;
    std::function<void()> restyled_;
};

} // namespace parley::shell::qt
