// The window menu's "Recent files": the tables opened or saved last, most recent first.

#include "editor/main_dialog.h"

#include "talktable/file_identity.h"

#include <algorithm>
#include <string>

namespace parley::editor {
namespace {

// Items sit 16 numbers apart, so index 2 gets RecentFileMenuCommands + 32.
// runRecentFilesMenuCommand divides by the same 16 to get the index back; the two must change
// together.
constexpr unsigned commandOf(std::size_t index) {
    return RecentFileMenuCommands + 16u * static_cast<unsigned>(index);
}

// "&1 /path", ..., "1&0 /path": the number is the item's access key. An "&" of the path is
// shown as it is, and a tab, which would start a key, as a space.
std::string itemText(std::size_t index, std::string_view path) {
    const std::string number = std::to_string(index + 1);
    std::string text = number.substr(0, number.size() - 1) + "&" + number.back() + " ";
    for (const char c : path) {
        if (c == '&')
            text += "&&";
        else
            text += c == '\t' ? ' ' : c;
    }
    return text;
}

} // namespace

// Appends all MaxRecentFiles items once, with empty paths, and leaves it to showRecentFiles to
// fill in or hide each. Later changes to the list alter only texts and visibility, so a command
// number keeps its position.
void MainDialog::appendRecentFilesMenu() {
    appendSystemSubmenu("&Recent files", RecentFilesSubmenu);
    for (std::size_t i = 0; i < MaxRecentFiles; ++i)
        appendSystemMenuItem(itemText(i, {}), commandOf(i), RecentFilesSubmenu);
    appendSystemMenuSeparator(RecentFilesSubmenu);
    appendSystemMenuItem("&Clear recent files", ClearRecentFilesMenuCommand, RecentFilesSubmenu);
    showRecentFiles();
}

// Brings the menu into line with the stored list, so it has to run after each change to that list.
void MainDialog::showRecentFiles() {
    if (!settings_.kept() || !isRunning() || !hasSystemMenu())
        return;
    const std::vector<std::string> files = settings_.recentFiles();
    for (std::size_t i = 0; i < MaxRecentFiles; ++i) {
        const bool used = i < files.size();
        if (used)
            setSystemMenuItemText(commandOf(i), itemText(i, files[i]));
        setSystemMenuItemShown(commandOf(i), used);
    }
    setSystemMenuItemEnabled(ClearRecentFilesMenuCommand, !files.empty());
}

// True means the command was one of this menu's, even when no file was opened; false means it was
// not.
bool MainDialog::runRecentFilesMenuCommand(unsigned command) {
    if (command == ClearRecentFilesMenuCommand) {
        settings_.clearRecentFiles();
        showRecentFiles();
        return true;
    }
    if (command < RecentFileMenuCommands || command >= commandOf(MaxRecentFiles))
        return false;
    const std::vector<std::string> files = settings_.recentFiles();
    // The division rounds down, so an offset of 32 to 47 gives index 2. An index past the end of
    // the list is taken as handled and opens nothing.
    const std::size_t index = (command - RecentFileMenuCommands) / 16u;
    if (index >= files.size())
        return true;
    const std::string path = files[index];
    // Only a file found to be missing leaves the list; with any other status the path goes on to
    // openFile.
    if (talktable::identifyFile(document_.files(), path).status ==
        talktable::FileLookup::Status::Missing) {
        settings_.removeRecentFile(path);
        showRecentFiles();
        static_cast<void>(
            messageBox("The file " + path + " no longer exists. It is taken off the recent files.",
                       "Recent files", shell::MessageExclamationOk));
        return true;
    }
    openFile(path);
    return true;
}

// Folders come in the order of the recent files, each at its first appearance; a path without a
// slash adds none.
std::vector<std::string> MainDialog::recentFolders() const {
    std::vector<std::string> folders;
    for (const std::string& path : settings_.recentFiles()) {
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            continue;
        // "/home/x/a.tlk" gives "/home/x", while "/a.tlk", with its slash at 0, keeps that slash
        // and gives "/".
        std::string folder = path.substr(0, slash == 0 ? 1 : slash);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(std::move(folder));
    }
    return folders;
}

void MainDialog::fileUsed(const std::string& path) {
    settings_.addRecentFile(path);
    showRecentFiles();
}

} // namespace parley::editor
