/*
 * Walks the arguments once from left to right and turns them into a CommandLine, without printing
 * or exiting itself. An option that takes its value from the next argument moves the loop's index
 * past it, so the value is never read again as an option or a file. The first problem found ends
 * the walk with a BadUsage result; what depends on two options together is checked after the loop.
 * Texts are copied into the result, which therefore does not depend on the argument views staying
 * alive.
 */
#include "app/command_line.h"

#include "app/toolkit_options.h"

namespace parley::app {
namespace {

constexpr std::string_view EncodingOption = "--encoding";
constexpr std::string_view OriginalOption = "--original";
constexpr std::string_view OriginalEncodingOption = "--original-encoding";

// The value of an option given as "--name VALUE" or "--name=VALUE"; nothing when it is not
// this option. `missing` is set when the value is not there.
std::optional<std::string_view> optionValue(std::span<const std::string_view> arguments,
                                            std::size_t& i, std::string_view option,
                                            bool& missing) {
    const std::string_view argument = arguments[i];
    // On a match here the caller's index moves on to the value, which is taken as it stands even
    // if it begins with a dash. Without a match, index and `missing` stay untouched, so the caller
    // can try one option after another.
    if (argument == option) {
        if (i + 1 == arguments.size()) {
            missing = true;
            // An empty view rather than nullopt: the option was recognised, so the caller must
            // enter its branch and report the missing value there.
            return std::string_view();
        }
        return arguments[++i];
    }
    // The size test keeps the index below in range, and the '=' test tells apart options that
    // share a beginning: "--original-encoding=x" has '-' at index 10, so it is not taken for
    // --original, while "--original=a.tlk" gives "a.tlk".
    if (argument.size() > option.size() && argument.starts_with(option) &&
        argument[option.size()] == '=')
        return argument.substr(option.size() + 1);
    return std::nullopt;
}

// Starts from a fresh CommandLine, so nothing parsed before the error reaches the caller.
CommandLine badUsage(std::string error) {
    CommandLine result;
    result.action = CommandLine::Action::BadUsage;
    result.error = std::move(error);
    return result;
}

std::string knownEncodings() {
    std::string names;
    for (const talktable::CodePage page : talktable::AllCodePages) {
        if (!names.empty())
            names += ", ";
        names += talktable::codePageName(page);
    }
    return names;
}

} // namespace

CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
    CommandLine result;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // The size test comes before front(), which must not be called on an empty view; it also
        // makes an empty argument, like a lone "-", count as the file.
        const bool isOption = !optionsEnded && argument.size() > 1 && argument.front() == '-';
        if (!isOption) {
            if (result.file)
                return badUsage("only one file can be opened, but '" + std::string(argument) +
                                "' follows '" + *result.file + "'");
            result.file = std::string(argument);
            continue;
        }
        bool missing = false;
        if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            // Returns at once, so a mistake later on the line is not reported; one before it
            // already has been.
            result.action = CommandLine::Action::Help;
            return result;
        } else if (argument == "--version") {
            result.action = CommandLine::Action::Version;
            return result;
        } else if (const std::optional<std::string_view> path =
                       optionValue(arguments, i, OriginalOption, missing)) {
            // `missing` comes with an empty path, so both "--original" at the end and
            // "--original=" end here.
            if (missing || path->empty())
                return badUsage("--original needs the original's file");
            if (result.original)
                return badUsage("only one original can be opened, but '" + std::string(*path) +
                                "' follows '" + *result.original + "'");
            result.original = std::string(*path);
        } else if (const std::optional<std::string_view> pageName =
                       optionValue(arguments, i, OriginalEncodingOption, missing)) {
            if (missing)
                return badUsage("--original-encoding needs a name: " + knownEncodings());
            const std::optional<talktable::CodePage> page = talktable::codePageByName(*pageName);
            if (!page)
                return badUsage("unknown encoding '" + std::string(*pageName) +
                                "'; known: " + knownEncodings());
            // A repeated encoding option replaces the earlier one, unlike a second --original,
            // which is refused.
            result.originalCodePage = *page;
        } else if (argument == EncodingOption || argument.starts_with("--encoding=")) {
            std::string_view name;
            if (argument == EncodingOption) {
                if (i + 1 == arguments.size())
                    return badUsage("--encoding needs a name: " + knownEncodings());
                name = arguments[++i];
            } else {
                name = argument.substr(EncodingOption.size() + 1);
            }
            const std::optional<talktable::CodePage> page = talktable::codePageByName(name);
            if (!page)
                return badUsage("unknown encoding '" + std::string(name) +
                                "'; known: " + knownEncodings());
            result.codePage = *page;
            // The code page alone cannot show whether it was asked for, as naming windows-1252
            // equals the default; start-up chooses between setRunCodePage and setCodePage by this
            // flag.
            result.codePageGiven = true;
        } else if (argument == "--no-settings") {
            // Tried after the program's own options, which therefore win over a toolkit option of
            // the same spelling.
            result.noSettings = true;
        } else if (const std::optional<ToolkitOption> toolkit = findToolkitOption(argument)) {
            if (!toolkit->takesValue)
                continue;
            // The value must be skipped here, or "-style fusion" would leave "fusion" to be opened
            // as the file.
            if (i + 1 == arguments.size())
                return badUsage("the toolkit's option '" + std::string(argument) +
                                "' needs a value");
            const std::string_view value = arguments[++i];
            // Compares the name found, not the argument, so that "--platform" counts too.
            if (toolkit->name == "-platform")
                result.platform = std::string(value);
        } else {
            return badUsage("unknown option '" + std::string(argument) + "'");
        }
    }
    // Checked only now because --original-encoding may stand before --original.
    if (result.originalCodePage && !result.original)
        return badUsage("--original-encoding needs --original FILE");
    return result;
}

std::string usageText() {
    std::string text = "Usage: parleybook [--encoding NAME] [--no-settings] [FILE]\n"
                       "       parleybook [--encoding NAME] [--no-settings] --original FILE\n"
                       "                  [--original-encoding NAME] [FILE]\n"
                       "       parleybook --help | --version\n"
                       "\n"
                       "Edit the talk-table files (.tlk) of Duskmarch. FILE opens at start-up.\n"
                       "\n"
                       "Options:\n"
                       "  --encoding NAME  the code page of the table's texts for this run, over\n"
                       "                   the one chosen or detected for each file (default\n"
                       "                   windows-1252), one of:\n";
    // Listed from the same AllCodePages as the error messages, so a code page added there shows up
    // in both.
    for (const talktable::CodePage page : talktable::AllCodePages) {
        text += "                     ";
        text += talktable::codePageName(page);
        text += "  ";
        text += talktable::codePageDescription(page);
        text += '\n';
    }
    text += "  --original FILE  open FILE read-only beside the table, as the original it\n"
            "                   translates\n"
            "  --original-encoding NAME\n"
            "                   the code page of the original's texts (default: the table's)\n"
            "  --no-settings    neither read nor write the settings (recent files, each\n"
            "                   file's code page, the window's size), kept in\n"
            "                   $XDG_CONFIG_HOME/parleybook/parleybook.conf\n"
            "  --help           show this text and exit\n"
            "  --version        show the version and exit\n"
            "The toolkit's own options (such as -platform or -style) work as well.\n"
            "\n"
            "Exit status: 0 when the editor ends; 1 when no display can be opened; 2 on a usage\n"
            "error. See parleybook(1).\n";
    return text;
}

} // namespace parley::app
