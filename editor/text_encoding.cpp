#include "editor/main_dialog.h"

#include <array>

namespace parley::editor {
namespace {

using talktable::CodePage;

constexpr std::array<EncodingChoice, 9> Choices{{
    {CodePage::Windows1252, "&Western (Windows-1252)", 1252},
    {CodePage::Windows1250, "&Central European (Windows-1250)", 1250},
    {CodePage::Windows1251, "C&yrillic (Windows-1251)", 1251},
    {CodePage::Windows1253, "&Greek (Windows-1253)", 1253},
    {CodePage::Windows1254, "&Turkish (Windows-1254)", 1254},
    {CodePage::Windows1255, "&Hebrew (Windows-1255)", 1255},
    {CodePage::Windows1256, "&Arabic (Windows-1256)", 1256},
    {CodePage::Windows1257, "&Baltic (Windows-1257)", 1257},
    {CodePage::Windows1258, "&Vietnamese (Windows-1258)", 1258},
}};

constexpr unsigned commandOf(std::size_t choice) {
    return EncodingMenuCommands + 16u * static_cast<unsigned>(choice);
}

} // namespace

std::span<const EncodingChoice> encodingChoices() noexcept {
    return Choices;
}

void MainDialog::appendEncodingMenu() {
    appendSystemSubmenu("Te&xt encoding", EncodingSubmenu);
    for (std::size_t i = 0; i < Choices.size(); ++i)
        appendSystemMenuCheckItem(Choices[i].label, commandOf(i),
                                  Choices[i].page == document_.codePage(), EncodingSubmenu);
}

bool MainDialog::runEncodingMenuCommand(unsigned command) {
    for (std::size_t i = 0; i < Choices.size(); ++i)
        if (command == commandOf(i)) {
            setCodePage(Choices[i].page);
            return true;
        }
    return false;
}

void MainDialog::setCodePage(talktable::CodePage page) {
    document_.setCodePage(page);
    if (!isRunning())
        return;
    for (std::size_t i = 0; i < Choices.size(); ++i) {
        if (Choices[i].page == page)
            static_cast<void>(setTextCodePage(Choices[i].windowsNumber));
        setSystemMenuItemChecked(commandOf(i), Choices[i].page == page);
    }
}

} // namespace parley::editor
