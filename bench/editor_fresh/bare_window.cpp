// The reference for the editor's start-up: a minimal Qt Widgets program with one QTreeView,
// which prints "ready" when its window first paints and ends there. With --headings the view
// shows the entry list's three column headings, so that it draws text (and loads fonts) as
// any window with words in it must.

#include <QApplication>
#include <QEvent>
#include <QStandardItemModel>
#include <QTreeView>

#include <cstdlib>
#include <cstring>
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
    QStandardItemModel headings(0, 3);
    headings.setHorizontalHeaderLabels({"ID", "Misc name", "Text"});
    QTreeView view;
    if (argc > 1 && std::strcmp(argv[1], "--headings") == 0)
        view.setModel(&headings);
    view.show();
    return QApplication::exec();
}
