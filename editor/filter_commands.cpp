// The filter bar's window-menu item and key.

#include "editor/main_dialog.h"

namespace parley::editor {
namespace {

// The ampersand marks "i" as the menu mnemonic; the tab sets the key name apart, as display text
// only.
constexpr std::string_view FilterMenuText = "F&ilter...\tCtrl+Shift+F";

} // namespace

void MainDialog::appendFilterMenuItem() {
    if (hasSystemMenu())
        appendSystemMenuItem(FilterMenuText, FilterMenuCommand);
}

// False leaves the command unhandled, so the caller can try others.
bool MainDialog::runFilterMenuCommand(unsigned command) {
    if (command != FilterMenuCommand)
        return false;
    filterCommand();
    return true;
}

void MainDialog::filterCommand() {
    filterBar_.open();
}

} // namespace parley::editor
