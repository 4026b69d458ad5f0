/*
 * Sets up the main window, routes its buttons, window-menu commands and timers, and ends the run.
 * onInitDialog adds the menu items first, then binds the list and the filter bar and restores the
 * window's size and columns. Button clicks are looked up in tables by onCommand. Window-menu
 * commands pass down a chain of helpers in onSystemCommand, where the first that knows the command
 * ends the search and an unclaimed one goes to defaultHandling.
 */
#include "editor/main_dialog.h"

#include "editor/recovery_session.h"

#include "resources/strings.h"
#include "shell/application.h"

#include <array>

namespace parley::editor {

// The list, the original and the filter bar are all built from document_, so document_ must stay
// declared before them in the class.
MainDialog::MainDialog(talktable::EntryTable& table, talktable::FileSystem* files)
    : shell::Dialog(MainLayout), document_(table, files), entryList_(*this, document_.table()),
      original_(document_), filterBar_(*this, document_) {}

// Defined here, where RecoverySession is a complete type: the header only declares it, and the
// unique_ptr needs the full type to delete it.
MainDialog::~MainDialog() = default;

bool MainDialog::onInitDialog() {
    shell::Dialog::onInitDialog();

    lengthRatio_ = settings_.lengthRatio();
    addKeyboardCommands();
    appendFilterMenuItem();
    if (hasSystemMenu()) {
        appendHistoryMenuItems();
        appendOriginalMenuItems();
        appendSystemMenuSeparator();
        appendEncodingMenu();
        if (settings_.kept())
            appendRecentFilesMenu();
        const std::string_view about = resources::loadString(resources::AboutMenuString);
        if (!about.empty()) {
            appendSystemMenuSeparator();
            appendSystemMenuItem(about, AboutCommand);
        }
    }
    setCodePage(document_.codePage());
    setIcons(WindowIcon);
    acceptDroppedFiles(true);
    entryList_.bind();
    startRecovery();
    filterBar_.bind();
    restoreWindowSettings();
    // The title stays the layout's caption until the first status text; the focus goes to
    // the first tab stop, "Exit".
    return true;
}

bool MainDialog::onCommand(int controlId, shell::Notification notification) {
    using shell::Notification;
    static constexpr std::array<Command<MainDialog>, 7> commands{{
        {OpenButtonId, Notification::Clicked, &MainDialog::openCommand},
        {EntryListId, Notification::DoubleClicked, &MainDialog::editCommand},
        {NewButtonId, Notification::Clicked, &MainDialog::newCommand},
        {ExitButtonId, Notification::Clicked, &MainDialog::exitCommand},
        {SaveAsButtonId, Notification::Clicked, &MainDialog::saveAsCommand},
        {SaveButtonId, Notification::Clicked, &MainDialog::saveCommand},
        {DeleteButtonId, Notification::Clicked, &MainDialog::deleteCommand},
    }};
    // Redo's keys arrive as a click of an id that belongs to none of the buttons above, so this
    // table is tried only after the first one has found nothing.
    static constexpr std::array<Command<MainDialog>, 1> keys{{
        {RedoKeyId, Notification::Clicked, &MainDialog::redoCommand},
    }};
    return dispatchCommand(*this, commands, controlId, notification) ||
           dispatchCommand(*this, keys, controlId, notification);
}

void MainDialog::onSystemCommand(const shell::SystemCommandEvent& event) {
    // The low four bits are the system's own; only the rest names the command.
    if (runEncodingMenuCommand(event.command & 0xFFF0u))
        return;
    if ((event.command & 0xFFF0u) == AboutCommand) {
        // The About box belongs to the program, which the editor does not know.
        if (shell::Application* app = shell::Application::instance())
            app->showAboutBox();
        return;
    }
    if (runKeyboardMenuCommand(event.command & 0xFFF0u))
        return;
    if (runHistoryMenuCommand(event.command & 0xFFF0u))
        return;
    if ((event.command & 0xFFF0u) == RecoverMenuCommand) {
        recoverCommand();
        return;
    }
    if (runOriginalMenuCommand(event.command & 0xFFF0u))
        return;
    if (runFilterMenuCommand(event.command & 0xFFF0u))
        return;
    if (runRecentFilesMenuCommand(event.command & 0xFFF0u))
        return;
    defaultHandling(event);
}

void MainDialog::onTimer(const shell::TimerEvent& event) {
    // Returns before restoreTitle, so that a tick for the recovery copies does not wipe a status
    // still showing in the title.
    if (event.timerId == RecoveryTimerId) {
        if (recovery_)
            recovery_->timerFired();
        return;
    }
    defaultHandling(event);
    restoreTitle();
}

void MainDialog::onPaint(shell::Painter& painter) {
    if (!painter.windowMinimised()) {
        painter.defaultPainting();
        return;
    }
    painter.eraseIconBackground();
    const shell::Size icon = painter.standardIconSize();
    const shell::Size client = painter.clientSize();
    // The + 1 rounds an odd margin up: a client width of 37 and an icon of 32 give (37 - 32 + 1) /
    // 2 = 3.
    painter.drawIcon((client.width - icon.width + 1) / 2, (client.height - icon.height + 1) / 2,
                     WindowIcon);
}

void MainDialog::exitCommand() {
    // The recovery copy is made before the document is released, and the size and columns are
    // noted before endDialog ends the window.
    keepUnsavedWork();
    keepWindowSettings();
    document_.release();
    endDialog(0);
}

} // namespace parley::editor
