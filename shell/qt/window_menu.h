#pragma once

#include "shell/events.h"

#include <QPoint>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QMenu;
class QObject;
class QString;
class QWidget;

namespace parley::shell::qt {

// A window's own window menu ("system menu"): Linux window managers keep the title-bar menu to
// themselves. It starts with Close (Alt+F4) and takes what the program appends; choosing an
// item reports its command. Opened by Alt+Space, by Shift+F10 or the Menu key (at the
// window's selected list row, if one is on screen) or by the owner's right click.
//
// An item's text may end in a tab and a key ("&Find...\tCtrl+F"): the menu shows the text
// as given, and the key chooses the item while it is enabled and the window is active.
class WindowMenu {
public:
    static constexpr const char* ObjectName = "system-menu";

    WindowMenu(QWidget& window, std::function<void(unsigned)> onCommand);
    ~WindowMenu();
    WindowMenu(const WindowMenu&) = delete;
    WindowMenu& operator=(const WindowMenu&) = delete;

    // The submenu with that id (WindowMenuRoot: the menu itself), or nullptr.
    [[nodiscard]] QMenu* submenu(unsigned id) const;
    // The item of that command, or nullptr.
    [[nodiscard]] QAction* item(unsigned command) const;

    void appendSeparator(unsigned submenu = WindowMenuRoot);
    void appendItem(const QString& text, unsigned command, unsigned submenu = WindowMenuRoot,
                    MenuCheck check = MenuCheck::None);
    void appendSubmenu(const QString& text, unsigned id, unsigned parent = WindowMenuRoot);
    void setItemEnabled(unsigned command, bool enabled);
    void setItemChecked(unsigned command, bool checked);
    void setItemText(unsigned command, const QString& text);
    void setItemShown(unsigned command, bool shown);

    void popup(QPoint globalPosition);
    // At the window's top-left corner, where the title-bar menu would open.
    void popupAtWindowCorner();
    // Below the selected row of the window's list where it is on screen, else at the corner:
    // where a menu asked for from the keyboard opens.
    void popupForKeyboard();

private:
    // Takes the key after the text's tab (if any) as the item's window-wide shortcut.
    void applyText(QAction& action, const QString& text);

    QWidget& window_;
    QMenu* menu_;                   // owned by the window
    std::unique_ptr<QObject> keys_; // Shift+F10 and the Menu key that no control took
    std::map<unsigned, QMenu*> submenus_;
    std::map<unsigned, QAction*> items_; // owned by their menus
    std::function<void(unsigned)> onCommand_;
};

} // namespace parley::shell::qt
