/*
 * Turns an encoding option into one page. Detection runs over the table only when auto was asked
 * for and no page was named.
 */
#include "cli/page_choice.h"

#include "talktable/code_page_detection.h"

namespace parley::tlktool {

CodePage chosenPage(std::optional<CodePage> page, bool detect, const EntryTable& table,
                    const std::string& path, std::string_view option) {
    if (page || !detect)
        return page.value_or(CodePage::Windows1252);
    const talktable::CodePageGuess guess = talktable::detectCodePage(table);
    if (guess.kind == talktable::CodePageGuess::Kind::Found)
        return *guess.page;
    if (guess.kind == talktable::CodePageGuess::Kind::AsciiOnly)
        return CodePage::Windows1252;
    // The message names the option it was passed, so a caller with a second table can point to
    // --original-encoding.
    throw Failure("cannot tell the code page of the texts of " + path + ": " +
                  talktable::describeGuess(guess) + "; say " + std::string(option) +
                  " windows-125x");
}

} // namespace parley::tlktool
