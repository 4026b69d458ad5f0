// The command line parsed on its own: what each argument list asks for.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace parley::app {
namespace {

using Action = CommandLine::Action;
using talktable::CodePage;

struct Case {
    std::vector<std::string_view> arguments;
    Action action;
    std::optional<std::string> file = std::nullopt;
    CodePage codePage = CodePage::Windows1252;
    std::string_view errorHas = {}; // BadUsage: a part of the error
};

TEST(CommandLine, EachArgumentListAsksForOneThing) {
    const std::vector<Case> cases{
        {{}, Action::Run},
        {{"small.tlk"}, Action::Run, "small.tlk"},
        {{"/tmp/a table.tlk"}, Action::Run, "/tmp/a table.tlk"},
        {{"-"}, Action::Run, "-"},
        {{"--", "--help"}, Action::Run, "--help"},
        {{"--encoding", "windows-1251", "a.tlk"}, Action::Run, "a.tlk", CodePage::Windows1251},
        {{"a.tlk", "--encoding=CP1255"}, Action::Run, "a.tlk", CodePage::Windows1255},
        {{"--encoding", "cp1250", "--encoding", "windows-1258"},
         Action::Run,
         std::nullopt,
         CodePage::Windows1258},
        {{"--help"}, Action::Help},
        {{"-h"}, Action::Help},
        {{"a.tlk", "--help", "--bogus"}, Action::Help},
        {{"--version"}, Action::Version},
        {{"--version", "--help"}, Action::Version},
        {{"--bogus"}, Action::BadUsage, std::nullopt, CodePage::Windows1252, "'--bogus'"},
        {{"-x", "a.tlk"}, Action::BadUsage, std::nullopt, CodePage::Windows1252, "'-x'"},
        {{"a.tlk", "b.tlk"}, Action::BadUsage, std::nullopt, CodePage::Windows1252, "one file"},
        {{"--encoding"}, Action::BadUsage, std::nullopt, CodePage::Windows1252, "needs a name"},
        {{"--encoding", "utf-8"}, Action::BadUsage, std::nullopt, CodePage::Windows1252, "'utf-8'"},
        {{"--encoding="}, Action::BadUsage, std::nullopt, CodePage::Windows1252, "''"},
        {{"--encoding", "1251"},
         Action::BadUsage,
         std::nullopt,
         CodePage::Windows1252,
         "windows-1251"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (std::string_view a : c.arguments)
            shown += "[" + std::string(a) + "]";
        SCOPED_TRACE(shown);
        const CommandLine parsed = parseCommandLine(c.arguments);
        EXPECT_EQ(parsed.action, c.action);
        if (c.action == Action::Run) {
            EXPECT_EQ(parsed.file, c.file);
            EXPECT_EQ(parsed.codePage, c.codePage);
        }
        if (c.action == Action::BadUsage) {
            EXPECT_NE(parsed.error.find(c.errorHas), std::string::npos) << parsed.error;
        }
    }
}

TEST(CommandLine, TheUsageNamesTheOptionsAndEveryEncoding) {
    const std::string usage = usageText();
    EXPECT_EQ(usage.rfind("Usage: parleybook [--encoding NAME] [FILE]\n", 0), 0u) << usage;
    for (const std::string_view part : {"--help", "--version"})
        EXPECT_NE(usage.find(part), std::string::npos) << part;
    for (const CodePage page : talktable::AllCodePages)
        EXPECT_NE(usage.find(talktable::codePageName(page)), std::string::npos)
            << talktable::codePageName(page);
}

} // namespace
} // namespace parley::app
