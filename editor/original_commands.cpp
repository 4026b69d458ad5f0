// The original beside the translation: Open original and Close original, Next and Previous
// untranslated, in the window menu and on their keys, and the length ratio of the checks.

#include "editor/length_ratio_dialog.h"
#include "editor/main_dialog.h"

#include <array>

namespace parley::editor {
namespace {

// One row serves both the menu and the dispatch: appendOriginalMenuItems shows text and command,
// runOriginalMenuCommand finds the command and calls the handler.
struct OriginalMenuItem {
    std::string_view text;
    unsigned command;
    void (MainDialog::*handler)();
};

// The rows appear in the menu in this order. Each command must keep its low four bits zero, as
// onSystemCommand masks them off before the lookup and another value would never match.
constexpr std::array<OriginalMenuItem, 5> OriginalMenu{{
    {"Open &original...", OpenOriginalMenuCommand, &MainDialog::openOriginalCommand},
    {"Clo&se original", CloseOriginalMenuCommand, &MainDialog::closeOriginalCommand},
    {"Nex&t untranslated\tCtrl+U", NextUntranslatedMenuCommand,
     &MainDialog::nextUntranslatedCommand},
    {"Pre&vious untranslated\tCtrl+Shift+U", PreviousUntranslatedMenuCommand,
     &MainDialog::previousUntranslatedCommand},
    {"Lengt&h ratio...", LengthRatioMenuCommand, &MainDialog::lengthRatioCommand},
}};

} // namespace

void MainDialog::appendOriginalMenuItems() {
    appendSystemMenuSeparator();
    for (const OriginalMenuItem& item : OriginalMenu)
        appendSystemMenuItem(item.text, item.command);
    showOriginalInMenu();
}

// To be called after each change of original_.isOpen(), as the items do not follow it by
// themselves. Opening an original and setting the length ratio need none open, so those two are
// left alone.
void MainDialog::showOriginalInMenu() {
    // Without an original there is nothing to close, and no entry has a state.
    for (const unsigned command :
         {CloseOriginalMenuCommand, NextUntranslatedMenuCommand, PreviousUntranslatedMenuCommand})
        setSystemMenuItemEnabled(command, original_.isOpen());
}

bool MainDialog::runOriginalMenuCommand(unsigned command) {
    for (const OriginalMenuItem& item : OriginalMenu) {
        if (item.command == command) {
            (this->*item.handler)();
            // True means that the command belonged to this menu, not that it did anything: Close
            // original without an original returns early and still counts as handled.
            return true;
        }
    }
    return false;
}

void MainDialog::openOriginalCommand() {
    const std::optional<std::string> chosen = fileDialog(
        shell::FileDialogMode::Open, TalkTableExtension, TalkTableFilter, fileDialogStart(false));
    if (chosen)
        openOriginal(*chosen, codePage());
}

bool MainDialog::openOriginal(const std::string& path, talktable::CodePage page) {
    // A refusal returns before the list, the filter bar or the menu is touched, so they keep
    // matching the original that is still open.
    if (const std::optional<std::string> refused = original_.open(document_.files(), path, page)) {
        static_cast<void>(messageBox(*refused, "Error", shell::MessageExclamationOk));
        return false;
    }
    // The list gets the address of the member, which stays the same when another original replaces
    // this one.
    entryList_.showOriginal(&original_);
    // The filter bar's state choice follows the original, and its texts are looked in too, in
    // their own code page.
    filterBar_.setOriginal(FilterOriginal{
        [this](std::uint32_t entry) -> std::optional<FilterState> {
            // Asked of original_ at each call, so an edit of the translation shows in the next
            // answer. The code page further down is handed over once, which is why each successful
            // open calls setOriginal again.
            const std::optional<talktable::EntryState> state = original_.stateOf(entry);
            if (!state)
                return std::nullopt;
            switch (*state) {
            case talktable::EntryState::Untranslated:
                return FilterState::Untranslated;
            case talktable::EntryState::Translated:
                return FilterState::Translated;
            case talktable::EntryState::Empty:
                return FilterState::Empty;
            // NotInOriginal ends here: such an entry has no state to filter by, just like an entry
            // without an answer.
            default:
                return std::nullopt;
            }
        },
        [this](std::uint32_t entry) { return original_.textBytes(entry); }, original_.codePage()});
    showOriginalInMenu();
    return true;
}

void MainDialog::closeOriginalCommand() {
    if (!original_.isOpen())
        return;
    // Until the next two calls detach them, the list and the filter bar may still ask original_;
    // once closed it answers with empty texts and no state.
    original_.close();
    entryList_.showOriginal(nullptr);
    filterBar_.setOriginal(std::nullopt);
    showOriginalInMenu();
}

void MainDialog::nextUntranslatedCommand() {
    selectUntranslated(true);
}

void MainDialog::previousUntranslatedCommand() {
    selectUntranslated(false);
}

void MainDialog::lengthRatioCommand() {
    LengthRatioDialog prompt;
    prompt.setRatio(lengthRatio_);
    prompt.runModal();
    if (!prompt.confirmed())
        return;
    // Reached only after a confirmed prompt, so a cancelled one changes neither the running value
    // nor the kept one. Both are set together, as onInitDialog reads the settings just once.
    lengthRatio_ = prompt.ratio();
    settings_.setLengthRatio(lengthRatio_);
}

void MainDialog::selectUntranslated(bool forward) {
    // Without this check the walk would find no state anywhere and report that no entry is
    // untranslated, although nothing was compared.
    if (!original_.isOpen())
        return;
    // The walk ends on the selected row itself, so when that is the only untranslated entry it is
    // selected again and no message appears.
    const std::optional<std::uint32_t> hit =
        nextInState(original_, talktable::EntryState::Untranslated, document_.table().entryCount(),
                    entryList_.selectedRow(), forward);
    if (!hit) {
        static_cast<void>(messageBox("No untranslated entry",
                                     forward ? "Next untranslated" : "Previous untranslated",
                                     shell::MessageExclamationOk));
        return;
    }
    entryList_.selectEntryRow(*hit);
}

} // namespace parley::editor
