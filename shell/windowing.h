#pragma once

#include "resources/dialog_layout.h"
#include "shell/events.h"
#include "shell/list_control.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace parley::shell {

class Dialog;

// The toolkit's window of one running dialog. Implemented once, on the toolkit; the
// semantics of each operation are those of the Dialog operation of the same name.
class DialogWindow {
public:
    virtual ~DialogWindow() = default;

    // Shows the window modally and returns the code given to end(). Once the run takes
    // events, the dialog's handleShown() runs.
    virtual int exec() = 0;
    virtual void end(int code) = 0;
    virtual void focusFirstControl() = 0;

    // The control's whole text (a multi-line box gives line breaks as CR LF).
    [[nodiscard]] virtual std::string controlText(int id) const = 0;
    virtual void setControlText(int id, std::string_view text) = 0;
    // How many characters of a text box's text the text code page cannot hold (controlText
    // gives each as '?'), and that code page's name. None for a window that holds only bytes.
    [[nodiscard]] virtual UnholdableText unholdableText(int /*id*/) const { return {}; }
    // An edit box's text given as UTF-8 (a text of another table, in a code page of its own);
    // line breaks as in setControlText.
    virtual void setControlTextUtf8(int id, std::string_view utf8) = 0;
    // Each later change of the edit box's text reaches the dialog's handleCommand as
    // Notification::Changed. A toolkit without it tells nothing.
    virtual void watchTextChanges(int /*id*/) {}
    virtual void setTitle(std::string_view title) = 0;
    [[nodiscard]] virtual std::string title() const = 0;
    virtual void showControl(int id, bool show) = 0;
    [[nodiscard]] virtual bool controlVisible(int id) const = 0;
    virtual int messageBox(std::string_view text, std::string_view caption, unsigned style,
                           std::string_view informativeText) = 0;
    virtual void startTimer(int timerId, unsigned milliseconds) = 0;
    virtual void stopTimer(int timerId) = 0;
    [[nodiscard]] virtual std::optional<std::string> fileDialog(FileDialogMode mode,
                                                                std::string_view defaultExtension,
                                                                std::string_view filter,
                                                                FileDialogStart start) = 0;
    [[nodiscard]] virtual ListControl* listControl(int id) = 0;
    [[nodiscard]] virtual bool controlChecked(int id) const = 0;
    virtual void setControlChecked(int id, bool checked) = 0;
    virtual void addShortcut(std::string_view keys, int controlId) = 0;
    [[nodiscard]] virtual bool hasSystemMenu() const = 0;
    // submenu: WindowMenuRoot or an id given to appendSystemSubmenu(); an unknown one adds
    // nothing.
    virtual void appendSystemMenuSeparator(unsigned submenu) = 0;
    virtual void appendSystemMenuItem(unsigned submenu, std::string_view text, unsigned command,
                                      MenuCheck check) = 0;
    virtual void appendSystemSubmenu(unsigned parent, std::string_view text, unsigned submenu) = 0;
    virtual void setSystemMenuItemEnabled(unsigned command, bool enabled) = 0;
    virtual void setSystemMenuItemChecked(unsigned command, bool checked) = 0;
    virtual void setSystemMenuItemText(unsigned command, std::string_view text) = 0;
    virtual void setIcons(int iconId) = 0;
    // Whether files (any URLs) dragged onto the window are taken; a drop reaches the dialog's
    // handleDropFiles. Off when the window is made.
    virtual void acceptDroppedFiles(bool accept) = 0;
    // The code page of the table's texts, by its Windows number (1250 to 1258), for the whole
    // program: what every window shows and reads from now on. This window's lists show their
    // texts anew. False, and nothing changes, for another number.
    virtual bool setTextCodePage(unsigned windowsCodePage) = 0;
    // What the window does with a system command nobody handled (Close: the cancel operation).
    virtual void defaultSystemCommand(unsigned command) = 0;
    // A hidden item is not in the menu, nor is its key pressed. A toolkit without it shows
    // every item.
    virtual void setSystemMenuItemShown(unsigned /*command*/, bool /*shown*/) {}
    // A toolkit without placements answers the default and places windows as it likes.
    [[nodiscard]] virtual WindowPlacement windowPlacement() const { return {}; }
    virtual void setWindowPlacement(const WindowPlacement& /*placement*/) {}
};

// The toolkit itself: makes dialog windows. Exactly one is installed while the program runs.
class Windowing {
public:
    virtual ~Windowing() = default;

    // Builds the window and controls of `dialog` from `layout`, owned by `owner` (nullptr:
    // a window of its own). The window reports its events to `dialog`.
    [[nodiscard]] virtual std::unique_ptr<DialogWindow>
    createDialogWindow(Dialog& dialog, const resources::DialogLayout& layout,
                       DialogWindow* owner) = 0;
    // The application's default help handling.
    virtual void defaultHelp() {}

    static void install(Windowing* windowing) noexcept;
    // Precondition: one is installed.
    [[nodiscard]] static Windowing& current() noexcept;

    // The running main window, which owns every other dialog; nullptr while none runs. Kept
    // here, beside the toolkit, so that a dialog finds its owner without knowing the
    // application.
    static void setMainDialog(Dialog* dialog) noexcept;
    [[nodiscard]] static Dialog* mainDialog() noexcept;
};

} // namespace parley::shell
