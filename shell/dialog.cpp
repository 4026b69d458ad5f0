/*
 * Runs a dialog from layout to result and stands between the program's dialogs and the toolkit's
 * window. Calls from the program go down to window_, which exists only during runModal; outside a
 * run they do nothing or give an empty, zero or false answer. Events come up from the window
 * through the handle functions, which call the virtual on functions that a derived dialog
 * overrides. Anything a caller wants from the controls must therefore be read before runModal
 * returns.
 */
#include "shell/dialog.h"

#include "shell/control_number.h"
#include "shell/windowing.h"

namespace parley::shell {

Dialog::Dialog(int layoutId) : layoutId_(layoutId) {}

// Defined here, where windowing.h is included, because deleting window_ needs the full
// DialogWindow type and the header only declares it.
Dialog::~Dialog() = default;

int Dialog::runModal() {
    const resources::DialogLayout* layout = resources::findDialogLayout(layoutId_);
    // A second run of a dialog that is already running is refused, as it would replace the window
    // in use.
    if (layout == nullptr || window_ != nullptr)
        return -1;

    DialogWindow* owner = nullptr;
    // The main window cannot own itself, and if it is not running its window() is null, so the
    // dialog gets no owner.
    if (Dialog* main = Windowing::mainDialog(); main != nullptr && main != this)
        owner = main->window();

    // Cleared for each run, since the same object can run again and would otherwise end at once
    // with its old code.
    endRequested_ = false;
    endCode_ = 0;
    window_ = Windowing::current().createDialogWindow(*this, *layout, owner);
    if (onInitDialog())
        window_->focusFirstControl();
    // An initialisation that already ended the dialog never shows it.
    const int code = endRequested_ ? endCode_ : window_->exec();
    // The code is already copied; from here isRunning() is false and control texts can no longer
    // be read.
    window_.reset();
    return code;
}

void Dialog::endDialog(int code) {
    // Noted as well as passed to the window, so that runModal sees an end asked for in
    // onInitDialog and skips exec().
    endRequested_ = true;
    endCode_ = code;
    if (window_)
        window_->end(code);
}

std::string Dialog::controlText(int id, std::size_t capacity) const {
    // A capacity of 0 is caught first because capacity - 1 would wrap to the largest size; a
    // capacity of 5 turns "Hello" into "Hell".
    if (!window_ || capacity == 0)
        return {};
    std::string text = window_->controlText(id);
    if (text.size() > capacity - 1)
        text.resize(capacity - 1);
    return text;
}

void Dialog::setControlText(int id, std::string_view text) {
    if (window_)
        window_->setControlText(id, text);
}

void Dialog::setControlTextUtf8(int id, std::string_view utf8) {
    if (window_)
        window_->setControlTextUtf8(id, utf8);
}

void Dialog::watchTextChanges(int id) {
    if (window_)
        window_->watchTextChanges(id);
}

std::uint32_t Dialog::controlNumber(int id) const {
    // Reads the whole text with no length limit. A typed 0 and a text that is no number both give
    // 0, so a caller cannot tell them apart.
    return window_ ? parseControlNumber(window_->controlText(id)) : 0;
}

void Dialog::setControlNumber(int id, std::uint32_t value) {
    setControlText(id, std::to_string(value));
}

void Dialog::setTitle(std::string_view title) {
    if (window_)
        window_->setTitle(title);
}

std::string Dialog::title() const {
    return window_ ? window_->title() : std::string();
}

void Dialog::showControl(int id, bool show) {
    if (window_)
        window_->showControl(id, show);
}

bool Dialog::controlVisible(int id) const {
    return window_ && window_->controlVisible(id);
}

int Dialog::messageBox(std::string_view text, std::string_view caption, unsigned style,
                       std::string_view informativeText) {
    // 0 means that no box was shown because the dialog is not running.
    return window_ ? window_->messageBox(text, caption, style, informativeText) : 0;
}

void Dialog::startTimer(int timerId, unsigned milliseconds) {
    if (window_)
        window_->startTimer(timerId, milliseconds);
}

void Dialog::stopTimer(int timerId) {
    if (window_)
        window_->stopTimer(timerId);
}

std::optional<std::string> Dialog::fileDialog(FileDialogMode mode,
                                              std::string_view defaultExtension,
                                              std::string_view filter, FileDialogStart start) {
    if (!window_)
        return std::nullopt;
    return window_->fileDialog(mode, defaultExtension, filter, start);
}

ListControl* Dialog::listControl(int id) {
    return window_ ? window_->listControl(id) : nullptr;
}

bool Dialog::hasSystemMenu() const {
    return window_ && window_->hasSystemMenu();
}

void Dialog::appendSystemMenuSeparator(unsigned submenu) {
    if (window_)
        window_->appendSystemMenuSeparator(submenu);
}

void Dialog::appendSystemMenuItem(std::string_view text, unsigned command, unsigned submenu) {
    // The window takes the submenu first, this function takes it last. Both numbers are unsigned,
    // so swapping command and submenu in a call would still compile.
    if (window_)
        window_->appendSystemMenuItem(submenu, text, command, MenuCheck::None);
}

void Dialog::appendSystemMenuCheckItem(std::string_view text, unsigned command, bool checked,
                                       unsigned submenu) {
    if (window_)
        window_->appendSystemMenuItem(submenu, text, command,
                                      checked ? MenuCheck::Checked : MenuCheck::Unchecked);
}

void Dialog::appendSystemSubmenu(std::string_view text, unsigned submenu, unsigned parent) {
    if (window_)
        window_->appendSystemSubmenu(parent, text, submenu);
}

void Dialog::setSystemMenuItemEnabled(unsigned command, bool enabled) {
    if (window_)
        window_->setSystemMenuItemEnabled(command, enabled);
}

void Dialog::setSystemMenuItemChecked(unsigned command, bool checked) {
    if (window_)
        window_->setSystemMenuItemChecked(command, checked);
}

void Dialog::setSystemMenuItemText(unsigned command, std::string_view text) {
    if (window_)
        window_->setSystemMenuItemText(command, text);
}

void Dialog::setSystemMenuItemShown(unsigned command, bool shown) {
    if (window_)
        window_->setSystemMenuItemShown(command, shown);
}

WindowPlacement Dialog::windowPlacement() const {
    return window_ ? window_->windowPlacement() : WindowPlacement{};
}

void Dialog::setWindowPlacement(const WindowPlacement& placement) {
    if (window_)
        window_->setWindowPlacement(placement);
}

bool Dialog::controlChecked(int id) const {
    return window_ && window_->controlChecked(id);
}

void Dialog::setControlChecked(int id, bool checked) {
    if (window_)
        window_->setControlChecked(id, checked);
}

void Dialog::addShortcut(std::string_view keys, int controlId) {
    if (window_)
        window_->addShortcut(keys, controlId);
}

void Dialog::setIcons(int iconId) {
    if (window_)
        window_->setIcons(iconId);
}

void Dialog::acceptDroppedFiles(bool accept) {
    if (window_)
        window_->acceptDroppedFiles(accept);
}

UnholdableText Dialog::unholdableText(int id) const {
    return window_ ? window_->unholdableText(id) : UnholdableText{};
}

bool Dialog::setTextCodePage(unsigned windowsCodePage) {
    // Also false when the dialog is not running, even for a valid code page.
    return window_ && window_->setTextCodePage(windowsCodePage);
}

void Dialog::defaultHandling(const SystemCommandEvent& event) {
    if (window_)
        window_->defaultSystemCommand(event.command);
}

void Dialog::defaultHandling(const TimerEvent&) {
    // The toolkit has nothing to do with a dialog's own timer.
}

void Dialog::handleCommand(int controlId, Notification notification) {
    // The command table comes first: a row that handles a click on id 1 or 2 keeps onOk or
    // onCancel from running.
    if (onCommand(controlId, notification))
        return;
    // Without this, another notification from a control numbered 1 or 2, such as Changed, would
    // close the dialog.
    if (notification != Notification::Clicked)
        return;
    if (controlId == IdOk)
        onOk();
    else if (controlId == IdCancel)
        onCancel();
}

void Dialog::handleCancel() {
    // Goes past the command table, so a Cancel button's row there is not run by Esc. In the
    // editor, where Cancel is 1005, a click needs such a row while Esc arrives here directly.
    onCancel();
}

void Dialog::handleSystemCommand(const SystemCommandEvent& event) {
    onSystemCommand(event);
}

void Dialog::handleTimer(const TimerEvent& event) {
    onTimer(event);
}

void Dialog::handlePaint(Painter& painter) {
    onPaint(painter);
}

void Dialog::handleDropFiles(const DropFilesEvent& event) {
    onDropFiles(event);
}

void Dialog::onDropFiles(const DropFilesEvent&) {}

void Dialog::handleShown() {
    onShown();
}

void Dialog::onShown() {}

bool Dialog::onInitDialog() {
    return true;
}

bool Dialog::onCommand(int, Notification) {
    return false;
}

void Dialog::onOk() {
    endDialog(IdOk);
}

void Dialog::onCancel() {
    endDialog(IdCancel);
}

void Dialog::onSystemCommand(const SystemCommandEvent& event) {
    defaultHandling(event);
}

void Dialog::onTimer(const TimerEvent& event) {
    // Ends in the empty overload above, so a timer that no derived class handles has no effect.
    defaultHandling(event);
}

void Dialog::onPaint(Painter& painter) {
    painter.defaultPainting();
}

} // namespace parley::shell
