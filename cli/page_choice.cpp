#include "cli/page_choice.h"

#include "cli/commands.h"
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
    throw Failure("cannot tell the code page of the texts of " + path + ": " +
                  talktable::describeGuess(guess) + "; say " + std::string(option) +
                  " windows-125x");
}

CodePage chosenOriginalPage(const Options& options, const EntryTable& original) {
    const bool named = options.originalPage.has_value() || options.detectOriginalPage;
    return chosenPage(named ? options.originalPage : options.page,
                      named ? options.detectOriginalPage : options.detectPage, original,
                      options.original, named ? "--original-encoding" : "--encoding");
}

} // namespace parley::tlktool
