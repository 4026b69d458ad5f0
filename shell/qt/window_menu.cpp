#include "shell/qt/window_menu.h"

#include "shell/events.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <QWidget>

namespace parley::shell::qt {

WindowMenu::WindowMenu(QWidget& window, std::function<void(unsigned)> onCommand)
    : window_(window), menu_(new QMenu(&window)), onCommand_(std::move(onCommand)) {
    menu_->setObjectName(QString::fromLatin1(ObjectName));
    appendItem(QStringLiteral("&Close"), SystemCommandClose);
    QAction* close = menu_->actions().constFirst();
    close->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    close->setShortcutContext(Qt::WindowShortcut);
    // Added to the window too, so that Alt+F4 works where no window manager takes it.
    window_.addAction(close);

    auto* open = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), &window_);
    open->setContext(Qt::WindowShortcut);
    QObject::connect(open, &QShortcut::activated, &window_, [this] { popupAtWindowCorner(); });
}

void WindowMenu::appendSeparator() {
    menu_->addSeparator();
}

void WindowMenu::appendItem(const QString& text, unsigned command) {
    QAction* action = menu_->addAction(text);
    action->setData(command);
    QObject::connect(action, &QAction::triggered, &window_,
                     [this, command] { onCommand_(command); });
}

void WindowMenu::popup(QPoint globalPosition) {
    menu_->popup(globalPosition);
}

void WindowMenu::popupAtWindowCorner() {
    popup(window_.mapToGlobal(QPoint(0, 0)));
}

} // namespace parley::shell::qt
