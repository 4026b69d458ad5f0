#pragma once

// Counts the paint events of one widget, for tests and benchmarks that check what a change
// redraws. Header-only, so that the benchmarks use it without the test libraries.

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace parley::testing {

class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) : widget_(widget) { widget_->installEventFilter(this); }
    ~PaintCounter() override {
        if (widget_ != nullptr)
            widget_->removeEventFilter(this);
    }
    PaintCounter(const PaintCounter&) = delete;
    PaintCounter& operator=(const PaintCounter&) = delete;

    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::Paint)
            ++paints;
        return false;
    }

private:
    QPointer<QWidget> widget_; // the window may go first
};

} // namespace parley::testing
