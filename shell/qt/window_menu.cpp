/*
 * Builds a window's own menu, keeps its items reachable by command number, and opens it by key or
 * at a given point. Items and submenus are found through two maps, and requests for an unknown
 * command or submenu are ignored, so a submenu must be appended before anything is put into it. An
 * item's trigger calls the owner's callback with its command. Shortcuts are registered on the
 * window as well as in the menu, and an event filter on the window catches the menu keys.
 */
#include "shell/qt/window_menu.h"

#include <QAbstractItemView>
#include <QAction>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <QWidget>

namespace parley::shell::qt {
namespace {

// Opens the menu for the keys that ask for a context menu, once no control has used them:
// the window sees them as they pass up from the control with the focus.
class MenuKeys final : public QObject {
public:
    MenuKeys(WindowMenu& menu, QMenu& shown) : menu_(menu), shown_(shown) {}

protected:
    // Returning true ends the event's journey. Context-menu requests that do not come from the
    // keyboard fall through, leaving right clicks to the window.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // The keypad flag says only where the key sits, so it must not spoil the comparison.
            const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
            if ((key->key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
                (key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
                menu_.popupForKeyboard();
                return true;
            }
        } else if (event->type() == QEvent::ContextMenu &&
                   static_cast<QContextMenuEvent*>(event)->reason() ==
                       QContextMenuEvent::Keyboard) {
            // Some window systems follow the Menu key with a context-menu request of their own.
            if (!shown_.isVisible())
                menu_.popupForKeyboard();
            // Swallowed even when the menu is already open, so that one key press does not open it
            // twice.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    WindowMenu& menu_;
    QMenu& shown_;
};

} // namespace

WindowMenu::WindowMenu(QWidget& window, std::function<void(unsigned)> onCommand)
    : window_(window), menu_(new QMenu(&window)), onCommand_(std::move(onCommand)) {
    menu_->setObjectName(QString::fromLatin1(ObjectName));
    // The root must be registered before the first appendItem, which looks its target up here;
    // otherwise Close would not be added and constFirst would have no action to return.
    submenus_[WindowMenuRoot] = menu_;
    appendItem(QStringLiteral("&Close"), SystemCommandClose);
    QAction* close = menu_->actions().constFirst();
    // Set after appendItem, because the text "&Close" names no key. A later setItemText on Close
    // whose text has no key takes Alt+F4 away again.
    close->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    close->setShortcutContext(Qt::WindowShortcut);
    // Added to the window too, so that Alt+F4 works where no window manager takes it.
    window_.addAction(close);

    auto* open = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), &window_);
    open->setContext(Qt::WindowShortcut);
    // The connection lasts as long as the window, not this object, so the window must send no
    // commands or shortcuts once this object is gone.
    QObject::connect(open, &QShortcut::activated, &window_, [this] { popupAtWindowCorner(); });

    keys_ = std::make_unique<MenuKeys>(*this, *menu_);
    window_.installEventFilter(keys_.get());
}

// The window must still exist here. The menu itself is left to the window, its parent.
WindowMenu::~WindowMenu() {
    window_.removeEventFilter(keys_.get());
}

QMenu* WindowMenu::submenu(unsigned id) const {
    const auto it = submenus_.find(id);
    return it != submenus_.end() ? it->second : nullptr;
}

QAction* WindowMenu::item(unsigned command) const {
    const auto it = items_.find(command);
    return it != items_.end() ? it->second : nullptr;
}

void WindowMenu::appendSeparator(unsigned submenu) {
    if (QMenu* into = this->submenu(submenu))
        into->addSeparator();
}

void WindowMenu::appendItem(const QString& text, unsigned command, unsigned submenu,
                            MenuCheck check) {
    QMenu* into = this->submenu(submenu);
    if (into == nullptr)
        return;
    auto* action = new QAction(into);
    action->setData(command);
    if (check != MenuCheck::None) {
        action->setCheckable(true);
        action->setChecked(check == MenuCheck::Checked);
    }
    applyText(*action, text);
    into->addAction(action);
    // The first item of a command stays the registered one. A second with the same command still
    // appears and reports it, but the setItem methods do not reach it.
    items_.try_emplace(command, action);
    // Qt has already flipped a checkable item's mark when this runs; the owner sets it back with
    // setItemChecked if the state did not change.
    QObject::connect(action, &QAction::triggered, &window_,
                     [this, command] { onCommand_(command); });
}

void WindowMenu::appendSubmenu(const QString& text, unsigned id, unsigned parent) {
    QMenu* into = submenu(parent);
    // An id already in use keeps its first submenu, and the root cannot be replaced.
    if (into == nullptr || id == WindowMenuRoot || submenus_.contains(id))
        return;
    QMenu* added = into->addMenu(text);
    added->setObjectName(QStringLiteral("%1-%2").arg(QString::fromLatin1(ObjectName)).arg(id));
    submenus_[id] = added;
}

void WindowMenu::setItemEnabled(unsigned command, bool enabled) {
    if (QAction* action = item(command))
        action->setEnabled(enabled);
}

void WindowMenu::setItemChecked(unsigned command, bool checked) {
    // An item appended with MenuCheck::None is not checkable and stays without a mark.
    if (QAction* action = item(command); action != nullptr && action->isCheckable())
        action->setChecked(checked);
}

void WindowMenu::setItemText(unsigned command, const QString& text) {
    if (QAction* action = item(command))
        applyText(*action, text);
}

void WindowMenu::setItemShown(unsigned command, bool shown) {
    // A hidden action's key does nothing either.
    if (QAction* action = item(command))
        action->setVisible(shown);
}

// For "&Find...\tCtrl+F" the last tab is at 8, so "Ctrl+F" is parsed as the key. A text without a
// tab means no key, and drops one the item had.
void WindowMenu::applyText(QAction& action, const QString& text) {
    // The menu draws what follows the tab itself, so the text stays whole.
    action.setText(text);
    const qsizetype tab = text.lastIndexOf(u'\t');
    const QKeySequence keys =
        tab < 0 ? QKeySequence()
                : QKeySequence::fromString(text.mid(tab + 1).trimmed(), QKeySequence::PortableText);
    // Covers a new item without a key too: both sequences are empty, and the window never gets the
    // action.
    if (keys == action.shortcut())
        return;
    action.setShortcut(keys);
    if (keys.isEmpty()) {
        window_.removeAction(&action);
        return;
    }
    // On the window as well as in the menu, so the key works while the menu is closed,
    // whichever control has the focus, and not while another window is active.
    action.setShortcutContext(Qt::WindowShortcut);
    window_.addAction(&action);
}

void WindowMenu::popup(QPoint globalPosition) {
    menu_->popup(globalPosition);
}

void WindowMenu::popupAtWindowCorner() {
    popup(window_.mapToGlobal(QPoint(0, 0)));
}

// Takes the first list, at any depth in the window, that is visible and has a selected row at
// least partly in view. A list whose selected row is scrolled away is passed over for the next
// one.
void WindowMenu::popupForKeyboard() {
    for (const QAbstractItemView* list : window_.findChildren<QAbstractItemView*>()) {
        const QItemSelectionModel* selection = list->selectionModel();
        if (!list->isVisible() || selection == nullptr || !selection->hasSelection())
            continue;
        const QModelIndex row = selection->selection().constFirst().topLeft();
        const QRect cell = list->visualRect(row.siblingAtColumn(0));
        // Clipping to the viewport keeps the menu at the visible part of a row that is half
        // scrolled out.
        const QRect shown = cell.intersected(list->viewport()->rect());
        if (shown.isEmpty())
            continue;
        const QPoint below = list->isRightToLeft() ? shown.bottomRight() : shown.bottomLeft();
        popup(list->viewport()->mapToGlobal(below));
        return;
    }
    popupAtWindowCorner();
}

} // namespace parley::shell::qt
