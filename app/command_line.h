#pragma once

#include "talktable/code_page.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace parley::app {

inline constexpr std::string_view VersionText = "Parleybook 1.1";

// What the program was asked to do on its command line:
//   parleybook [--encoding NAME] [--no-settings] [--original FILE [--original-encoding NAME]]
//              [FILE]
//   parleybook --help | --version
struct CommandLine {
    enum class Action {
        Run,      // start the editor
        Help,     // print usageText() on stdout, exit 0
        Version,  // print VersionText on stdout, exit 0
        BadUsage, // print error and usageText() on stderr, exit 2
    };
    Action action = Action::Run;
    std::optional<std::string> file;     // Run: the file to open, as given
    std::optional<std::string> platform; // Run: the toolkit's -platform, if given (the last)
    talktable::CodePage codePage = talktable::CodePage::Windows1252; // Run: the texts' code page
    std::optional<std::string> original; // Run: the original to open beside the table
    // Run: the original's code page; nothing: the table's.
    std::optional<talktable::CodePage> originalCodePage;
    bool codePageGiven = false; // Run: --encoding named it, for every file of the run
    bool noSettings = false;    // Run: no settings are read or written (--no-settings)
    std::string error;          // BadUsage: what was wrong
};

// The arguments after the program name, as given: read before the toolkit starts, so that
// help, version and usage errors need no display. The toolkit's own options (-platform,
// -style, ...) are passed over with their values, for the toolkit to take. "--" ends the
// options; "-" and anything not starting with "-" is the file. --help and --version win over
// what follows them.
[[nodiscard]] CommandLine parseCommandLine(std::span<const std::string_view> arguments);

[[nodiscard]] std::string usageText();

} // namespace parley::app
