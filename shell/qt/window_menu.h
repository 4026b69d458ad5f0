#pragma once

#include <QPoint>

#include <functional>

class QMenu;
class QString;
class QWidget;

namespace parley::shell::qt {

// A window's own window menu ("system menu"): Linux window managers keep the title-bar menu to
// themselves. It starts with Close (Alt+F4) and takes what the program appends; choosing an
// item reports its command. Opened by Alt+Space or by the owner's right click.
class WindowMenu {
public:
    static constexpr const char* ObjectName = "system-menu";

    WindowMenu(QWidget& window, std::function<void(unsigned)> onCommand);

    void appendSeparator();
    void appendItem(const QString& text, unsigned command);
    void popup(QPoint globalPosition);
    // At the window's top-left corner, where the title-bar menu would open.
    void popupAtWindowCorner();

private:
    QWidget& window_;
    QMenu* menu_; // owned by the window
    std::function<void(unsigned)> onCommand_;
};

} // namespace parley::shell::qt
