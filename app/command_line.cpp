#include "app/command_line.h"

#include "app/toolkit_options.h"

namespace parley::app {
namespace {

constexpr std::string_view EncodingOption = "--encoding";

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
        const bool isOption = !optionsEnded && argument.size() > 1 && argument.front() == '-';
        if (!isOption) {
            if (result.file)
                return badUsage("only one file can be opened, but '" + std::string(argument) +
                                "' follows '" + *result.file + "'");
            result.file = std::string(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            result.action = CommandLine::Action::Help;
            return result;
        } else if (argument == "--version") {
            result.action = CommandLine::Action::Version;
            return result;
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
            result.codePageGiven = true;
        } else if (argument == "--no-settings") {
            result.noSettings = true;
        } else if (const std::optional<ToolkitOption> toolkit = findToolkitOption(argument)) {
            if (!toolkit->takesValue)
                continue;
            if (i + 1 == arguments.size())
                return badUsage("the toolkit's option '" + std::string(argument) +
                                "' needs a value");
            const std::string_view value = arguments[++i];
            if (toolkit->name == "-platform")
                result.platform = std::string(value);
        } else {
            return badUsage("unknown option '" + std::string(argument) + "'");
        }
    }
    return result;
}

std::string usageText() {
    std::string text = "Usage: parleybook [--encoding NAME] [--no-settings] [FILE]\n"
                       "       parleybook --help | --version\n"
                       "\n"
                       "Edit the talk-table files (.tlk) of Duskmarch. FILE opens at start-up.\n"
                       "\n"
                       "Options:\n"
                       "  --encoding NAME  the code page of the table's texts for this run, over\n"
                       "                   the one chosen or detected for each file (default\n"
                       "                   windows-1252), one of:\n";
    for (const talktable::CodePage page : talktable::AllCodePages) {
        text += "                     ";
        text += talktable::codePageName(page);
        text += "  ";
        text += talktable::codePageDescription(page);
        text += '\n';
    }
    text += "  --no-settings    neither read nor write the settings (recent files, each\n"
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
