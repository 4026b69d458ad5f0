// Find, Find next and previous, and the window-menu items and keys that reach them, Go to and
// the entry editor from the keyboard.

#include "editor/find_dialog.h"
#include "editor/main_dialog.h"

#include <array>
#include <string>

namespace parley::editor {
namespace {

struct MenuItem {
    std::string_view text;
    unsigned command;
    void (MainDialog::*handler)();
};

constexpr std::array<MenuItem, 6> KeyboardMenu{{
    {"&Find...\tCtrl+F", FindMenuCommand, &MainDialog::findCommand},
    {"Find &next\tF3", FindNextMenuCommand, &MainDialog::findNextCommand},
    {"Find &previous\tShift+F3", FindPreviousMenuCommand, &MainDialog::findPreviousCommand},
    {"Rep&lace...\tCtrl+H", ReplaceMenuCommand, &MainDialog::replaceCommand},
    {"&Go to entry...\tCtrl+G", GoToMenuCommand, &MainDialog::goToCommand},
    {"&Edit entry\tF2", EditEntryMenuCommand, &MainDialog::editCommand},
}};

// The buttons' keys: each does what a click on its button does. The window holds no text box,
// so Delete means the Delete command wherever the focus is in it.
struct ButtonKey {
    std::string_view keys;
    int button;
};
constexpr std::array<ButtonKey, 5> ButtonKeys{{
    {"Ctrl+O", OpenButtonId},
    {"Ctrl+S", SaveButtonId},
    {"Ctrl+Shift+S", SaveAsButtonId},
    {"Ctrl+N", NewButtonId},
    {"Del", DeleteButtonId},
}};

} // namespace

void MainDialog::addKeyboardCommands() {
    lastFind_ = {}; // each run of the window starts with no search
    lastReplace_ = {};
    if (hasSystemMenu()) {
        appendSystemMenuSeparator();
        for (const MenuItem& item : KeyboardMenu)
            appendSystemMenuItem(item.text, item.command);
    }
    for (const ButtonKey& key : ButtonKeys)
        addShortcut(key.keys, key.button);
}

bool MainDialog::runKeyboardMenuCommand(unsigned command) {
    for (const MenuItem& item : KeyboardMenu) {
        if (item.command == command) {
            (this->*item.handler)();
            return true;
        }
    }
    return false;
}

const CaseFolding& MainDialog::caseFolding() const {
    return CaseFolding::of(codePage());
}

void MainDialog::findCommand() {
    FindDialog prompt;
    prompt.setQuery(lastFind_);
    prompt.runModal();
    if (!prompt.confirmed())
        return;
    lastFind_ = prompt.query();
    // An empty text would be found everywhere; there is nothing to look for.
    if (!lastFind_.text.empty())
        findAgain(FindDirection::Forward);
}

void MainDialog::findNextCommand() {
    if (lastFind_.text.empty())
        findCommand(); // nothing to repeat yet: ask for it
    else
        findAgain(FindDirection::Forward);
}

void MainDialog::findPreviousCommand() {
    if (lastFind_.text.empty())
        findCommand();
    else
        findAgain(FindDirection::Backward);
}

void MainDialog::findAgain(FindDirection direction) {
    const std::optional<std::uint32_t> hit =
        findEntry(document_.table(), lastFind_, caseFolding(), entryList_.selectedRow(), direction);
    if (!hit) {
        messageBox("Cannot find \"" + talktable::decodeToUtf8(codePage(), lastFind_.text) + "\"",
                   "Find", shell::MessageExclamationOk);
        return;
    }
    entryList_.selectEntryRow(*hit);
}

} // namespace parley::editor
