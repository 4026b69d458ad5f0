#pragma once

#include "shell/events.h"
#include "shell/list_control.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace parley::shell {

class DialogWindow;

// The base of every window of the program: a modal dialog built from a dialog layout, with
// virtual initialisation, OK and cancel operations and a command table that maps control ids
// to handlers. Its window exists only while runModal() runs; every control operation below
// needs a running dialog (initialisation included).
//
// Texts are bytes. Control texts are in the talk table's code page (Windows-1252); a
// multi-line box gives and takes a line break as CR LF. Titles and message texts are the
// file system's bytes (paths) and plain ASCII.
class Dialog {
public:
    explicit Dialog(int layoutId);
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Builds the window, runs onInitDialog(), focuses the first focusable control when that
    // answers true, and runs modally until endDialog(). The running main window of the
    // application owns every other dialog. Returns the code given to endDialog().
    int runModal();
    // The run returns once the current handler is done.
    void endDialog(int code);
    [[nodiscard]] bool isRunning() const noexcept { return window_ != nullptr; }
    [[nodiscard]] int layoutId() const noexcept { return layoutId_; }
    // The window while running, else nullptr (for the windowing layer and tests).
    [[nodiscard]] DialogWindow* window() const noexcept { return window_.get(); }

    // At most capacity - 1 bytes of the control's text (capacity counts the terminator).
    [[nodiscard]] std::string controlText(int id, std::size_t capacity) const;
    void setControlText(int id, std::string_view text);
    // The characters of a text box that the text code page cannot hold (see controlText).
    [[nodiscard]] UnholdableText unholdableText(int id) const;
    // An edit box's text as UTF-8, not in the table's code page.
    void setControlTextUtf8(int id, std::string_view utf8);
    // From now on each change of the edit box's text reaches the command table as
    // Notification::Changed. Boxes not watched tell nothing.
    void watchTextChanges(int id);
    // The control's text as an unsigned number, 0 when it is none (see parseControlNumber).
    [[nodiscard]] std::uint32_t controlNumber(int id) const;
    void setControlNumber(int id, std::uint32_t value);
    void setTitle(std::string_view title);
    [[nodiscard]] std::string title() const;
    // A hidden list control is not redrawn while its rows change.
    void showControl(int id, bool show);
    [[nodiscard]] bool controlVisible(int id) const;
    // Modal, owned by this dialog's window. style: MessageExclamationOk or
    // MessageExclamationYesNo. Answers AnswerOk, AnswerYes or AnswerNo. informativeText, when
    // not empty, stands beneath the text, smaller: the details of what the text says.
    int messageBox(std::string_view text, std::string_view caption, unsigned style,
                   std::string_view informativeText = {});
    // One timer per id and window; starting it again replaces the pending one.
    void startTimer(int timerId, unsigned milliseconds);
    void stopTimer(int timerId);
    // The standard open or save dialog, owned by this window. filter: "|"-separated pairs of
    // display name and pattern ending in "||"; the first type is selected. A typed name
    // without extension gets defaultExtension; Save asks before overwriting; Open does not
    // demand that the file exists. It starts in start.folder and offers start.fileName. The
    // chosen full path, or nothing when cancelled.
    [[nodiscard]] std::optional<std::string> fileDialog(FileDialogMode mode,
                                                        std::string_view defaultExtension,
                                                        std::string_view filter,
                                                        FileDialogStart start = {});
    // The list control with that id, or nullptr.
    [[nodiscard]] ListControl* listControl(int id);
    // The check box's state (a control of another kind is never checked).
    [[nodiscard]] bool controlChecked(int id) const;
    void setControlChecked(int id, bool checked);

    // A key of the window's own: pressing keys runs the command table as a click on control
    // controlId would, whichever control of this window has the focus; never while another
    // window is active. keys in portable form: "Ctrl+O", "Ctrl+Shift+S", "F2". One key, one
    // use: a key given twice (here or in a menu item's text) does nothing.
    void addShortcut(std::string_view keys, int controlId);

    // The window menu: its own Close item first, then what the program appends. A command
    // chosen reaches onSystemCommand(). An item's text may end in "\t" and a key in the form
    // addShortcut() takes ("&Find...\tCtrl+F"): the menu shows it, and while the item is
    // enabled that key chooses the item in the same way as addShortcut()'s keys. Submenus are
    // named by ids of the program's choosing (not 0, the window menu itself); items are named
    // by their commands, each command used once.
    [[nodiscard]] bool hasSystemMenu() const;
    void appendSystemMenuSeparator(unsigned submenu = WindowMenuRoot);
    void appendSystemMenuItem(std::string_view text, unsigned command,
                              unsigned submenu = WindowMenuRoot);
    // An item with a check mark. Choosing it toggles the mark, then the command reaches
    // onSystemCommand(), which may set the marks as it likes (a choice of one of several).
    void appendSystemMenuCheckItem(std::string_view text, unsigned command, bool checked,
                                   unsigned submenu = WindowMenuRoot);
    // An item that opens the submenu named `submenu`, at the end of `parent`.
    void appendSystemSubmenu(std::string_view text, unsigned submenu,
                             unsigned parent = WindowMenuRoot);
    // A greyed item cannot be chosen, nor its key pressed.
    void setSystemMenuItemEnabled(unsigned command, bool enabled);
    void setSystemMenuItemChecked(unsigned command, bool checked);
    // The text as appendSystemMenuItem() takes it; a key after "\t" replaces the old one.
    void setSystemMenuItemText(unsigned command, std::string_view text);
    // A hidden item is not in the menu, nor is its key pressed. Shown when appended.
    void setSystemMenuItemShown(unsigned command, bool shown);
    // The window's size when not maximised and whether it is maximised. Set before the window
    // shows (in onInitDialog); a size below the layout's is taken as the layout's, and a
    // window of fixed size keeps its own.
    [[nodiscard]] WindowPlacement windowPlacement() const;
    void setWindowPlacement(const WindowPlacement& placement);
    void setIcons(int iconId);
    // Lets the user drop files on the window; each drop reaches onDropFiles.
    void acceptDroppedFiles(bool accept);
    // The code page of the table's texts for the rest of the run (Windows number, 1250 to
    // 1258): control texts and list cells are in it from now on, and the lists of this
    // dialog show their texts anew. Windows-1252 until changed. False for another number.
    bool setTextCodePage(unsigned windowsCodePage);
    void defaultHandling(const SystemCommandEvent& event);
    void defaultHandling(const TimerEvent& event);

    // Entry points for the windowing layer: events of this dialog's window.
    void handleCommand(int controlId, Notification notification);
    void handleCancel(); // Esc, the close box
    void handleSystemCommand(const SystemCommandEvent& event);
    void handleTimer(const TimerEvent& event);
    void handlePaint(Painter& painter);
    void handleDropFiles(const DropFilesEvent& event);
    void handleShown();

protected:
    // Runs after the window and its controls exist, before it is shown. Answer true to let
    // the windowing layer put the focus on the first focusable control.
    virtual bool onInitDialog();
    // The command table lookup: true when the table handled the command. What it does not
    // handle goes to the base: a click on id 1 runs onOk(), on id 2 onCancel().
    virtual bool onCommand(int controlId, Notification notification);
    virtual void onOk();                                           // base: endDialog(IdOk)
    virtual void onCancel();                                       // base: endDialog(IdCancel)
    virtual void onSystemCommand(const SystemCommandEvent& event); // base: defaultHandling
    virtual void onTimer(const TimerEvent& event);                 // base: defaultHandling
    virtual void onPaint(Painter& painter);                        // base: default painting
    virtual void onDropFiles(const DropFilesEvent& event);         // base: nothing
    // Once per run, when the window shows and its run takes events: for work that may open
    // a message box over the window. Base: nothing.
    virtual void onShown();

    // One row of a dialog's command table.
    template <class D> struct Command {
        int controlId;
        Notification notification;
        void (D::*handler)();
    };

    // Looks a command up in a table of Command<D> rows and runs its handler.
    template <class D, class Table>
    static bool dispatchCommand(D& self, const Table& table, int controlId,
                                Notification notification) {
        for (const Command<D>& row : table) {
            if (row.controlId == controlId && row.notification == notification) {
                (self.*row.handler)();
                return true;
            }
        }
        return false;
    }

private:
    int layoutId_;
    std::unique_ptr<DialogWindow> window_;
    bool endRequested_ = false;
    int endCode_ = 0;
};

} // namespace parley::shell
