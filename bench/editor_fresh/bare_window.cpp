// The reference for the editor's start-up: a minimal Qt Widgets program with one QTreeView,
// which prints "ready" when its window first paints and ends there.

#include <QApplication>
#include <QEvent>
#include <QTreeView>

#include <cstdlib>
#include <unistd.h>

namespace {

class FirstWindowPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint && widget != nullptr && widget->isWindow()) {
            static const char ready[] = "ready\n";
            (void)::write(STDOUT_FILENO, ready, sizeof ready - 1);
            ::_exit(0);
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    FirstWindowPaint firstPaint;
    app.installEventFilter(&firstPaint);
    QTreeView view;
    view.show();
    return QApplication::exec();
}
