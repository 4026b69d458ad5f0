/*
 * Builds the Qt window of a Dialog from its layout and carries traffic both ways. Clicks, double
 * clicks, watched text changes, shortcuts, timers and system menu commands arrive as Qt signals or
 * callbacks and are passed to the dialog's handlers. In the other direction the dialog addresses
 * its controls by id to read or change text, state and visibility, with text converted on the way.
 * The constructor creates all controls, exec then runs the modal loop and end stops it with a
 * result. The widget owns the timers and shortcuts, while the list wrappers belong to the window
 * object and must go before the views they refer to.
 */
#include "shell/qt/qt_dialog_window.h"

#include "shell/dialog.h"
#include "shell/qt/control_factory.h"
#include "shell/qt/dialog_units.h"
#include "shell/qt/dialog_widget.h"
#include "shell/qt/file_dialog.h"
#include "shell/qt/icon_images.h"
#include "shell/qt/list_model.h"
#include "shell/qt/list_table_view.h"
#include "shell/qt/message_box.h"
#include "shell/qt/qt_list_control.h"
#include "shell/qt/table_text.h"
#include "shell/qt/text_conversions.h"
#include "shell/qt/unholdable_marks.h"
#include "shell/qt/window_menu.h"
#include "talktable/code_page.h"

#include <QCheckBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <string>

namespace parley::shell::qt {
namespace {

using resources::ControlKind;

// Turns the layout's style bits into Qt flags, one decoration at a time. A style with Caption and
// SystemMenu alone gives a dialog of fixed size with a title, a window menu and a close button,
// but no maximise button.
Qt::WindowFlags windowFlags(std::uint32_t style) {
    // The main window has its own taskbar button; every other dialog belongs to its owner.
    Qt::WindowFlags flags = (style & resources::AppWindow) ? Qt::Window : Qt::Dialog;
    // Without this hint Qt adds its default decorations; with it the window has just those named
    // below.
    flags |= Qt::CustomizeWindowHint;
    if (!(style & resources::SizingFrame))
        flags |= Qt::MSWindowsFixedSizeDialogHint;
    if (style & resources::Caption)
        flags |= Qt::WindowTitleHint;
    if (style & resources::SystemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & resources::MaximizeBox)
        flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

} // namespace

// The order matters: the font is set before the units are measured from it, and the controls must
// exist before applyTextDirection goes through them. The dialog is held by reference, here and in
// the menu's callback, so it has to outlive this window.
QtDialogWindow::QtDialogWindow(Dialog& dialog, const resources::DialogLayout& layout,
                               QtDialogWindow* owner)
    : dialog_(dialog), title_(layout.caption) {
    QWidget* parent = owner != nullptr ? owner->widget() : nullptr;
    widget_ = new DialogWidget(dialog, parent, windowFlags(layout.style));
    widget_->setObjectName(QStringLiteral("layout-%1").arg(layout.id));
    // The widget gets the escaped caption while title_ keeps the caption as given, so title()
    // returns exactly what was set.
    widget_->setWindowTitle(escapeWindowTitle(fileSystemText(layout.caption)));
    widget_->setFont(dialogFont(layout.fontName, layout.fontPoints));
    widget_->setSizeGripEnabled(false);

    const DialogUnits units(widget_->font());
    const QSize layoutSize(units.toPixelsX(layout.width), units.toPixelsY(layout.height));
    // A window with a sizing frame starts from the layout's size and can change; any other gets
    // equal smallest and largest sizes, which setWindowPlacement relies on later.
    if (layout.style & resources::SizingFrame)
        widget_->makeResizable(layoutSize);
    else
        widget_->setFixedSize(layoutSize);

    if (layout.style & resources::SystemMenu)
        widget_->setWindowMenu(std::make_unique<WindowMenu>(
            *widget_, [&dialog](unsigned command) { dialog.handleSystemCommand({command}); }));
    buildControls(layout);
    applyTextDirection();
}

// The timers are stopped first so that none calls the dialog during the teardown. The list
// wrappers refer to views inside the widget, so they go before it. Deleting the widget takes its
// child timers and shortcuts along; if it is gone already the pointer is null and the delete does
// nothing.
QtDialogWindow::~QtDialogWindow() {
    for (auto& [id, timer] : timers_)
        timer->stop();
    lists_.clear();
    delete widget_.data();
}

// Creates the controls in layout order, and that order counts: it becomes the tab order, it
// decides which control focusFirstControl picks, and it settles which one find() returns when an
// id occurs twice.
void QtDialogWindow::buildControls(const resources::DialogLayout& layout) {
    const DialogUnits units(widget_->font());
    QWidget* previousTabStop = nullptr;
    for (const resources::ControlLayout& controlLayout : layout.controls) {
        QWidget* control = createControl(controlLayout, *widget_, units);
        markUnholdableCharacters(*control, controlLayout.kind);
        controls_.push_back({controlLayout.id, controlLayout.kind, control});
        widget_->watchKeys(*control);
        // Anchors matter only in a window that can change its size.
        if (layout.style & resources::SizingFrame)
            widget_->anchorControl(*control, controlLayout.anchors);

        if (auto* button = qobject_cast<QPushButton*>(control)) {
            if (controlLayout.style & resources::DefaultButton)
                widget_->setDefaultButton(button);
            // The id is copied because the handler runs long after the loop's layout reference is
            // gone. With the widget as context, the connection ends when the widget does.
            const int id = controlLayout.id;
            QObject::connect(button, &QPushButton::clicked, widget_,
                             [this, id] { dialog_.handleCommand(id, Notification::Clicked); });
        } else if (controlLayout.kind == ControlKind::MultiLineEdit &&
                   (controlLayout.style & resources::WantReturn)) {
            widget_->takesLineBreaks(*control);
        } else if (auto* view = dynamic_cast<ListTableView*>(control)) {
            // The wrapper is what listControl() hands out and what showControl() looks for before
            // it falls back to the plain widget.
            lists_[controlLayout.id] = std::make_unique<QtListControl>(*view);
            const int id = controlLayout.id;
            QObject::connect(view, &QAbstractItemView::doubleClicked, widget_, [this, id] {
                dialog_.handleCommand(id, Notification::DoubleClicked);
            });
        }

        // Controls that don't take Tab are passed over without breaking the chain: for an edit, a
        // label and a button, the button is set to follow the edit.
        if (control->focusPolicy() & Qt::TabFocus) {
            if (previousTabStop != nullptr)
                QWidget::setTabOrder(previousTabStop, control);
            previousTabStop = control;
        }
    }
}

// Returns the first control with the id, or null. NoControlId is refused outright, since controls
// that carry it can't be told apart. The pointer leads into controls_ and is good until an element
// is added there.
const QtDialogWindow::Control* QtDialogWindow::find(int id) const {
    if (id == resources::NoControlId)
        return nullptr;
    const auto it = std::find_if(controls_.begin(), controls_.end(),
                                 [id](const Control& c) { return c.id == id; });
    return it != controls_.end() ? &*it : nullptr;
}

QWidget* QtDialogWindow::controlWidget(int id) const {
    const Control* control = find(id);
    return control != nullptr ? control->widget : nullptr;
}

// Blocks until the dialog is closed and returns the code given to end().
int QtDialogWindow::exec() {
    // Queued: it runs from the modal loop, with the window on screen.
    QMetaObject::invokeMethod(
        widget_, [this] { dialog_.handleShown(); }, Qt::QueuedConnection);
    return widget_->exec();
}

// Ends the modal loop that exec() is waiting in.
void QtDialogWindow::end(int code) {
    widget_->done(code);
}

void QtDialogWindow::focusFirstControl() {
    for (const Control& control : controls_) {
        QWidget* w = control.widget;
        // Tests isHidden and not isVisible, because before the window is shown no control is
        // visible yet, while isHidden tells only of those hidden on purpose.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && !w->isHidden()) {
            // Given as a Tab focus, so a line edit selects its whole text as it does when the user
            // tabs into it. If no control qualifies the focus stays where it is.
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

// An unknown id and a list both give an empty text. The casts below rest on createControl having
// made the widget class that belongs to each kind.
std::string QtDialogWindow::controlText(int id) const {
    const Control* control = find(id);
    if (control == nullptr)
        return {};
    switch (control->kind) {
    case ControlKind::LineEdit:
        return encodeTableText(static_cast<QLineEdit*>(control->widget)->text());
    // The raw text keeps no-break spaces, which toPlainText would turn into ordinary ones. Its
    // paragraphs are divided by U+2029 and not by newlines, and multiLineFromWidget gets it in
    // that form.
    case ControlKind::MultiLineEdit:
        return multiLineFromWidget(
            static_cast<QPlainTextEdit*>(control->widget)->document()->toRawText());
    case ControlKind::PushButton:
        return encodeTableText(static_cast<QPushButton*>(control->widget)->text());
    case ControlKind::Label:
        return encodeTableText(static_cast<QLabel*>(control->widget)->text());
    case ControlKind::CheckBox:
        return encodeTableText(static_cast<QCheckBox*>(control->widget)->text());
    case ControlKind::ListView:
        return {};
    }
    return {};
}

// The counterpart of controlText; unknown ids and lists are ignored. On a control under
// watchTextChanges a new text is reported as Changed, just as typing is, so a handler that sets
// the text it watches is called again.
void QtDialogWindow::setControlText(int id, std::string_view text) {
    const Control* control = find(id);
    if (control == nullptr)
        return;
    switch (control->kind) {
    case ControlKind::LineEdit:
        static_cast<QLineEdit*>(control->widget)->setText(decodeTableText(text));
        break;
    case ControlKind::MultiLineEdit:
        static_cast<QPlainTextEdit*>(control->widget)->setPlainText(multiLineToWidget(text));
        break;
    case ControlKind::PushButton:
        static_cast<QPushButton*>(control->widget)->setText(decodeTableText(text));
        break;
    case ControlKind::Label:
        static_cast<QLabel*>(control->widget)->setText(decodeTableText(text));
        break;
    case ControlKind::CheckBox:
        static_cast<QCheckBox*>(control->widget)->setText(decodeTableText(text));
        break;
    case ControlKind::ListView:
        break;
    }
}

// The count is taken for the two edit kinds and keeps its default for the others; the code page is
// filled in for any control that exists.
UnholdableText QtDialogWindow::unholdableText(int id) const {
    const Control* control = find(id);
    if (control == nullptr)
        return {};
    UnholdableText result;
    if (control->kind == ControlKind::LineEdit)
        result.count = unholdableCount(static_cast<QLineEdit*>(control->widget)->text(), false);
    else if (control->kind == ControlKind::MultiLineEdit)
        result.count = unholdableCount(
            static_cast<QPlainTextEdit*>(control->widget)->document()->toRawText(), true);
    // The name is built from the number, so page 1252 is looked up as cp1252. A page the lookup
    // doesn't know leaves the name empty.
    const std::optional<talktable::CodePage> page =
        talktable::codePageByName("cp" + std::to_string(tableCodePage()));
    if (page)
        result.codePage = std::string(talktable::codePageName(*page));
    return result;
}

// Sets a text without going through the table's code page, so it can hold characters that page
// lacks. Kinds other than the two edits are ignored.
void QtDialogWindow::setControlTextUtf8(int id, std::string_view utf8) {
    const Control* control = find(id);
    if (control == nullptr)
        return;
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (control->kind == ControlKind::LineEdit) {
        static_cast<QLineEdit*>(control->widget)->setText(text);
    } else if (control->kind == ControlKind::MultiLineEdit) {
        // The pair is replaced before the lone carriage return, or each pair would become two line
        // breaks. In this order "a\r\nb\rc" becomes three lines.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
        static_cast<QPlainTextEdit*>(control->widget)->setPlainText(text);
    }
}

// Typing is not reported until this is called for the control. Each call adds a connection, so a
// second call for the same id would report every change twice.
void QtDialogWindow::watchTextChanges(int id) {
    const Control* control = find(id);
    if (control == nullptr)
        return;
    const auto report = [this, id] { dialog_.handleCommand(id, Notification::Changed); };
    if (control->kind == ControlKind::LineEdit)
        QObject::connect(static_cast<QLineEdit*>(control->widget), &QLineEdit::textChanged, widget_,
                         report);
    else if (control->kind == ControlKind::MultiLineEdit)
        QObject::connect(static_cast<QPlainTextEdit*>(control->widget),
                         &QPlainTextEdit::textChanged, widget_, report);
}

// An id that is unknown or not a check box counts as unchecked.
bool QtDialogWindow::controlChecked(int id) const {
    const Control* control = find(id);
    return control != nullptr && control->kind == ControlKind::CheckBox &&
           static_cast<QCheckBox*>(control->widget)->isChecked();
}

void QtDialogWindow::setControlChecked(int id, bool checked) {
    const Control* control = find(id);
    if (control != nullptr && control->kind == ControlKind::CheckBox)
        static_cast<QCheckBox*>(control->widget)->setChecked(checked);
}

// The dialog gets the same notification as for a click on controlId. No control is looked up, so
// the id may be that of a command without a button.
void QtDialogWindow::addShortcut(std::string_view keys, int controlId) {
    // Portable text means the untranslated key names, such as Ctrl+S, whatever the user's
    // language.
    const QKeySequence sequence =
        QKeySequence::fromString(fileSystemText(keys), QKeySequence::PortableText);
    if (sequence.isEmpty())
        return;
    // Window-wide: whichever control has the focus, never while another window is active.
    auto* shortcut = new QShortcut(sequence, widget_);
    shortcut->setContext(Qt::WindowShortcut);
    // A held key opens one dialog or runs one command, as a click does.
    shortcut->setAutoRepeat(false);
    QObject::connect(shortcut, &QShortcut::activated, widget_, [this, controlId] {
        dialog_.handleCommand(controlId, Notification::Clicked);
    });
}

void QtDialogWindow::setTitle(std::string_view title) {
    title_.assign(title);
    widget_->setWindowTitle(escapeWindowTitle(fileSystemText(title)));
}

std::string QtDialogWindow::title() const {
    return title_;
}

void QtDialogWindow::showControl(int id, bool show) {
    // A list batches the row changes made while it is hidden.
    if (const auto list = lists_.find(id); list != lists_.end()) {
        list->second->setShown(show);
        return;
    }
    if (QWidget* w = controlWidget(id))
        w->setVisible(show);
}

bool QtDialogWindow::controlVisible(int id) const {
    const QWidget* w = controlWidget(id);
    // Asks whether the control would show once the dialog does, so the answer is right before the
    // window is on screen as well.
    return w != nullptr && w->isVisibleTo(widget_);
}

int QtDialogWindow::messageBox(std::string_view text, std::string_view caption, unsigned style,
                               std::string_view informativeText) {
    return runMessageBox(widget_, text, caption, style, informativeText);
}

void QtDialogWindow::startTimer(int timerId, unsigned milliseconds) {
    // A reference into the map: the first use of an id inserts a null pointer, and the timer made
    // below is stored through it. Later starts reuse that timer, so the timeout is connected once.
    QTimer*& timer = timers_[timerId];
    if (timer == nullptr) {
        timer = new QTimer(widget_);
        // Qt's default coarse timers may be off by some five percent of the period.
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, widget_,
                         [this, timerId] { dialog_.handleTimer({timerId}); });
    }
    // A period of 0 would make Qt fire on every pass of the event loop, so it becomes 1. The upper
    // bound is the largest int, as 4294967295 would otherwise turn negative in the cast.
    const auto period = static_cast<int>(std::clamp(milliseconds, 1u, 0x7FFFFFFFu));
    // Starting a running timer restarts it: the pending period is replaced.
    timer->start(period);
}

// The timer stays in the map for the next start; an id that was never started is ignored.
void QtDialogWindow::stopTimer(int timerId) {
    const auto it = timers_.find(timerId);
    if (it != timers_.end())
        it->second->stop();
}

std::optional<std::string> QtDialogWindow::fileDialog(FileDialogMode mode,
                                                      std::string_view defaultExtension,
                                                      std::string_view filter,
                                                      FileDialogStart start) {
    return runFileDialog(widget_, mode, defaultExtension, filter, start);
}

// Null for an id that isn't a list. The window keeps ownership.
ListControl* QtDialogWindow::listControl(int id) {
    const auto it = lists_.find(id);
    return it != lists_.end() ? it->second.get() : nullptr;
}

// True for a layout with the SystemMenu style, the one case where the constructor makes a menu.
// The menu methods below test for it themselves and do nothing without one.
bool QtDialogWindow::hasSystemMenu() const {
    return widget_->windowMenu() != nullptr;
}

void QtDialogWindow::appendSystemMenuSeparator(unsigned submenu) {
    if (WindowMenu* menu = widget_->windowMenu())
        menu->appendSeparator(submenu);
}

void QtDialogWindow::appendSystemMenuItem(unsigned submenu, std::string_view text, unsigned command,
                                          MenuCheck check) {
    if (WindowMenu* menu = widget_->windowMenu())
        menu->appendItem(fileSystemText(text), command, submenu, check);
}

void QtDialogWindow::appendSystemSubmenu(unsigned parent, std::string_view text, unsigned submenu) {
    if (WindowMenu* menu = widget_->windowMenu())
        menu->appendSubmenu(fileSystemText(text), submenu, parent);
}

void QtDialogWindow::setSystemMenuItemEnabled(unsigned command, bool enabled) {
    if (WindowMenu* menu = widget_->windowMenu())
        menu->setItemEnabled(command, enabled);
}

void QtDialogWindow::setSystemMenuItemChecked(unsigned command, bool checked) {
    if (WindowMenu* menu = widget_->windowMenu())
        menu->setItemChecked(command, checked);
}

void QtDialogWindow::setSystemMenuItemText(unsigned command, std::string_view text) {
    if (WindowMenu* menu = widget_->windowMenu())
        menu->setItemText(command, fileSystemText(text));
}

void QtDialogWindow::setIcons(int iconId) {
    const QIcon icon = iconFromResource(iconId);
    // An id that yields no icon leaves the window's present one in place.
    if (!icon.isNull())
        widget_->setWindowIcon(icon);
}

void QtDialogWindow::acceptDroppedFiles(bool accept) {
    widget_->setAcceptDrops(accept);
}

// When the page is refused nothing is touched. Otherwise the text direction and the lists are
// refreshed, while texts already in the other controls stay as they are and must be set again to
// be decoded anew.
bool QtDialogWindow::setTextCodePage(unsigned windowsCodePage) {
    if (!setTableCodePage(windowsCodePage))
        return false;
    applyTextDirection();
    // The lists decode only the cells they paint: what is on screen is painted anew.
    for (auto& [id, list] : lists_)
        list->textsChanged();
    return true;
}

// Lists and edits follow the direction of the table's text; labels, buttons and check boxes keep
// the one they have.
void QtDialogWindow::applyTextDirection() {
    const Qt::LayoutDirection direction =
        tableTextIsRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    for (const Control& control : controls_) {
        switch (control.kind) {
        case ControlKind::ListView:
        case ControlKind::LineEdit:
            control.widget->setLayoutDirection(direction);
            break;
        case ControlKind::MultiLineEdit: {
            auto* edit = static_cast<QPlainTextEdit*>(control.widget);
            edit->setLayoutDirection(direction);
            // The layout direction alone mirrors the widget, while the direction of the paragraphs
            // comes from the document's text option. The option is copied and put back so that its
            // other settings survive.
            QTextOption option = edit->document()->defaultTextOption();
            option.setTextDirection(direction);
            edit->document()->setDefaultTextOption(option);
            break;
        }
        default:
            break;
        }
    }
}

// Closing counts as cancelling, and other commands are ignored here. The mask drops the low bits
// before the comparison, so 0x1237 would be compared as 0x1230.
void QtDialogWindow::defaultSystemCommand(unsigned command) {
    // The low four bits of a system command are the window system's own.
    if ((command & 0xFFF0u) == SystemCommandClose)
        dialog_.handleCancel();
}

void QtDialogWindow::setSystemMenuItemShown(unsigned command, bool shown) {
    if (WindowMenu* menu = widget_->windowMenu())
        menu->setItemShown(command, shown);
}

WindowPlacement QtDialogWindow::windowPlacement() const {
    // While maximised, the size it goes back to.
    const QRect normal = widget_->normalGeometry();
    // Falls back to the present size when Qt has no normal geometry to offer.
    const QSize size = normal.isValid() ? normal.size() : widget_->size();
    return {{size.width(), size.height()}, widget_->isMaximized()};
}

void QtDialogWindow::setWindowPlacement(const WindowPlacement& placement) {
    // Never below the smallest size, which a window of fixed size also has as its largest.
    const QSize size(placement.normalSize.width, placement.normalSize.height);
    // A negative size is skipped, while one too small is raised: 300 by 200 with a minimum of 400
    // by 250 gives 400 by 250. In a window of fixed size both limits are equal, so the size
    // doesn't change.
    if (size.isValid())
        widget_->resize(size.expandedTo(widget_->minimumSize()).boundedTo(widget_->maximumSize()));
    // Done after the resize, so that the size just set is the one the window goes back to. Equal
    // limits mean a fixed size, and such a window isn't maximised.
    if (placement.maximised && widget_->maximumSize() != widget_->minimumSize())
        widget_->setWindowState(widget_->windowState() | Qt::WindowMaximized);
}

// Null when the dialog has no window or one of another kind.
QWidget* dialogWidget(const Dialog& dialog) {
    auto* window = dynamic_cast<QtDialogWindow*>(dialog.window());
    return window != nullptr ? window->widget() : nullptr;
}

} // namespace parley::shell::qt
