// The command line parsed on its own: what each argument list asks for.
#include "app/command_line.h"
#include "app/no_display.h"
#include "app/settings_location.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace parley::app {
namespace {

using Action = CommandLine::Action;
using talktable::CodePage;

// One row of the table below. The defaults are what a parse gives when nothing is said: no file
// and windows-1252, so a row spells out just what its arguments change. `file` and `codePage` are
// compared for Run alone; in a Help, Version or BadUsage row they only fill the places before
// `errorHas`.
struct Case {
    std::vector<std::string_view> arguments;
    Action action;
    std::optional<std::string> file = std::nullopt;
    CodePage codePage = CodePage::Windows1252;
    std::string_view errorHas = {}; // BadUsage: a part of the error
};

// The arguments as a failure names them, each in brackets.
std::string shown(const std::vector<std::string_view>& arguments) {
    // The brackets keep the borders between arguments visible: the single argument "/tmp/a
    // table.tlk" shows as "[/tmp/a table.tlk]", while two arguments would show as
    // "[/tmp/a][table.tlk]". An empty list gives an empty string.
    std::string out;
    for (std::string_view a : arguments)
        out += "[" + std::string(a) + "]";
    return out;
}

// The action, and for BadUsage that the error holds `errorHas`.
void expectActionAndError(const CommandLine& parsed, Action action, std::string_view errorHas) {
    EXPECT_EQ(parsed.action, action);
    // The expected action decides, not the parsed one: where BadUsage was expected and something
    // else came back, the error is still looked into and its text appears in the failure beside
    // the wrong action.
    if (action == Action::BadUsage) {
        // Just a part is looked for, so the rest of a message can be reworded without touching the
        // tables. The part is usually the offending argument in quotes, which shows that the
        // parser blames the right one.
        EXPECT_NE(parsed.error.find(errorHas), std::string::npos) << parsed.error;
    }
}

TEST(CommandLine, EachArgumentListAsksForOneThing) {
    // Rows whose order matters: of --help and --version the first one decides, and what follows it
    // is no longer an error, as "--bogus" after "--help" shows. A repeated --encoding is allowed
    // and the last one counts, so cp1250 and then windows-1258 gives windows-1258. After "--" even
    // "--help" is a file name. A bare "1251" is no encoding name, but its error has to mention
    // "windows-1251".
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
        SCOPED_TRACE(shown(c.arguments));
        const CommandLine parsed = parseCommandLine(c.arguments);
        expectActionAndError(parsed, c.action, c.errorHas);
        // For the other actions nothing is promised about these two fields: "a.tlk --help" gives
        // Help, whatever the parser has noted of the file by then.
        if (c.action == Action::Run) {
            EXPECT_EQ(parsed.file, c.file);
            EXPECT_EQ(parsed.codePage, c.codePage);
        }
    }
}

// The original beside the table: its file, and its code page only with it.
TEST(CommandLine, TheOriginalAndItsCodePage) {
    struct OriginalCase {
        std::vector<std::string_view> arguments;
        Action action;
        std::optional<std::string> file = std::nullopt;
        std::optional<std::string> original = std::nullopt;
        // Empty means that no page was named for the original. It has no windows-1252 default as
        // the table's page has, so a caller can tell "not given" from a choice.
        std::optional<CodePage> originalPage = std::nullopt;
        std::string_view errorHas = {};
    };
    // --original-encoding may stand before --original, so whether it lacks its partner can be
    // known only after the last argument. A second --original is refused, unlike a second
    // --encoding. "--originals" shows that an option has to match whole and not by its beginning.
    const std::vector<OriginalCase> cases{
        {{"--original", "en.tlk", "pl.tlk"}, Action::Run, "pl.tlk", "en.tlk"},
        {{"pl.tlk", "--original=en.tlk", "--original-encoding", "cp1251"},
         Action::Run,
         "pl.tlk",
         "en.tlk",
         CodePage::Windows1251},
        {{"--original-encoding=windows-1250", "--original", "-"},
         Action::Run,
         std::nullopt,
         "-",
         CodePage::Windows1250},
        // The table's own --encoding is not the original's.
        {{"--encoding", "cp1250", "--original", "en.tlk"}, Action::Run, std::nullopt, "en.tlk"},
        {{"--original"}, Action::BadUsage, {}, {}, {}, "needs the original's file"},
        {{"--original="}, Action::BadUsage, {}, {}, {}, "needs the original's file"},
        {{"--original", "a.tlk", "--original", "b.tlk"},
         Action::BadUsage,
         {},
         {},
         {},
         "one original"},
        {{"--original", "a.tlk", "--original-encoding"},
         Action::BadUsage,
         {},
         {},
         {},
         "needs a name"},
        {{"--original", "a.tlk", "--original-encoding", "utf-8"},
         Action::BadUsage,
         {},
         {},
         {},
         "'utf-8'"},
        {{"--original-encoding", "cp1250", "a.tlk"},
         Action::BadUsage,
         {},
         {},
         {},
         "needs --original"},
        {{"--originals", "a.tlk"}, Action::BadUsage, {}, {}, {}, "'--originals'"},
    };
    for (const OriginalCase& c : cases) {
        // This string hides the function shown() inside the loop, so the bracketed list is put
        // together here in the same form.
        std::string shown;
        for (std::string_view a : c.arguments)
            shown += "[" + std::string(a) + "]";
        SCOPED_TRACE(shown);
        const CommandLine parsed = parseCommandLine(c.arguments);
        EXPECT_EQ(parsed.action, c.action);
        if (c.action == Action::Run) {
            EXPECT_EQ(parsed.file, c.file);
            EXPECT_EQ(parsed.original, c.original);
            EXPECT_EQ(parsed.originalCodePage, c.originalPage);
        } else {
            // The rows here expect either Run or BadUsage, so this branch can look into the error
            // without asking for the action again. A Help or Version row would need its own
            // branch.
            EXPECT_NE(parsed.error.find(c.errorHas), std::string::npos) << parsed.error;
        }
    }
}

// The toolkit's own options are passed over, with the values of those that take one, for the
// toolkit to take when it starts; what is left is read as without them.
TEST(CommandLine, TheToolkitsOptionsArePassedOverWithTheirValues) {
    struct ToolkitCase {
        std::vector<std::string_view> arguments;
        Action action;
        std::optional<std::string> file = std::nullopt;
        // The platform the parser noted while passing the option over. The last one counts: "xcb"
        // and then "vnc:size=800x600" gives the second, with its colon and equals sign untouched.
        // The other toolkit options leave it empty.
        std::optional<std::string> platform = std::nullopt;
        std::string_view errorHas = {};
    };
    // One dash or two name the same toolkit option, three do not. An option that takes a value
    // swallows the next argument unseen, so "-stylesheet --bogus" is a plain Run, while
    // "-platform" as the last argument is an error. The form with "=" is taken for -style and
    // -stylesheet but refused for -platform.
    const std::vector<ToolkitCase> cases{
        {{"-platform", "offscreen", "a.tlk"}, Action::Run, "a.tlk", "offscreen"},
        {{"--platform", "xcb", "-platform", "vnc:size=800x600"},
         Action::Run,
         {},
         "vnc:size=800x600"},
        // A value is the option's even where it looks like a file or an option.
        {{"-style", "fusion", "a.tlk"}, Action::Run, "a.tlk"},
        {{"-stylesheet", "--bogus"}, Action::Run},
        {{"-display", ":1", "-geometry", "640x480", "-title", "t", "a.tlk"}, Action::Run, "a.tlk"},
        {{"-style=fusion", "-stylesheet=s.qss", "-reverse", "-nograb", "a.tlk"},
         Action::Run,
         "a.tlk"},
        {{"-qmljsdebugger=port:1234", "--reverse", "-widgetcount"}, Action::Run},
        {{"-platform", "offscreen", "--help"}, Action::Help},
        {{"-platform", "offscreen", "--version"}, Action::Version},
        {{"-platform", "offscreen", "--bogus"}, Action::BadUsage, {}, {}, "'--bogus'"},
        {{"-style", "fusion", "a.tlk", "b.tlk"}, Action::BadUsage, {}, {}, "one file"},
        {{"a.tlk", "-platform"}, Action::BadUsage, {}, {}, "'-platform' needs a value"},
        // Near misses are no toolkit options.
        {{"-platformx", "offscreen"}, Action::BadUsage, {}, {}, "'-platformx'"},
        {{"-platform=offscreen"}, Action::BadUsage, {}, {}, "'-platform=offscreen'"},
        {{"---style", "fusion"}, Action::BadUsage, {}, {}, "'---style'"},
        // After "--" every argument is a file.
        {{"--", "-reverse"}, Action::Run, "-reverse"},
    };
    for (const ToolkitCase& c : cases) {
        SCOPED_TRACE(shown(c.arguments));
        const CommandLine parsed = parseCommandLine(c.arguments);
        expectActionAndError(parsed, c.action, c.errorHas);
        if (c.action == Action::Run) {
            EXPECT_EQ(parsed.file, c.file);
            EXPECT_EQ(parsed.platform, c.platform);
        }
    }
}

TEST(NoDisplay, OneLineThatSaysWhyAsFarAsItIsKnown) {
    struct DisplayCase {
        DisplayRequest request;
        std::string_view says;
    };
    // A named platform decides the message even when DISPLAY is set: "bogus" with ":7" blames the
    // platform. Without one, the message names whichever of the two variables has a value, or
    // both.
    const DisplayCase cases[] = {
        {{"", "", ""}, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {{"", ":7", ""}, "no connection to DISPLAY ':7'"},
        {{"", "", "wayland-1"}, "no connection to WAYLAND_DISPLAY 'wayland-1'"},
        {{"", ":7", "wayland-1"}, "DISPLAY ':7' or WAYLAND_DISPLAY 'wayland-1'"},
        {{"bogus", ":7", ""}, "the platform 'bogus' did not start"},
    };
    for (const DisplayCase& c : cases) {
        const std::string text = noDisplayText(c.request);
        // rfind with position 0 can match only at the start, so this asks whether the text begins
        // with the prefix, without searching the rest.
        EXPECT_EQ(text.rfind("parleybook: cannot open a display: ", 0), 0u) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        // The first line feed has to be the last character, which rules out both a second line and
        // a missing line end. An empty text would slip through here, as npos equals 0 - 1, but it
        // has already failed the prefix check.
        EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line: " << text;
    }
}

TEST(CommandLine, TheUsageNamesTheOptionsAndEveryEncoding) {
    const std::string usage = usageText();
    // The line feed is part of the expected prefix, so nothing can be added to the first usage
    // line without changing this test.
    EXPECT_EQ(usage.rfind("Usage: parleybook [--encoding NAME] [--no-settings] [FILE]\n", 0), 0u)
        << usage;
    for (const std::string_view part : {"--help", "--version", "--no-settings"})
        EXPECT_NE(usage.find(part), std::string::npos) << part;
    // The loop runs over the library's own list, so a code page added there fails this test until
    // the usage names it too.
    for (const CodePage page : talktable::AllCodePages)
        EXPECT_NE(usage.find(talktable::codePageName(page)), std::string::npos)
            << talktable::codePageName(page);
}

} // namespace
} // namespace parley::app

namespace parley::app {
namespace {

// The parser reports whether an encoding was given apart from which one it is: without that, an
// explicit windows-1252 would look the same as the default.
TEST(CommandLine, NotesNoSettingsAndAnEncodingGivenForTheRun) {
    const struct {
        std::vector<std::string_view> arguments;
        bool noSettings;
        bool codePageGiven;
        std::optional<std::string> file;
    } cases[] = {
        {{}, false, false, std::nullopt},
        {{"--no-settings"}, true, false, std::nullopt},
        {{"--encoding", "cp1251", "a.tlk"}, false, true, "a.tlk"},
        {{"a.tlk", "--no-settings", "--encoding=windows-1250"}, true, true, "a.tlk"},
        {{"--", "--no-settings"}, false, false, "--no-settings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? std::string_view("(none)") : c.arguments.front());
        const CommandLine parsed = parseCommandLine(c.arguments);
        // The fields below are compared for a Run only, so any other action ends the test here and
        // prints the parser's error.
        ASSERT_EQ(parsed.action, CommandLine::Action::Run) << parsed.error;
        EXPECT_EQ(parsed.noSettings, c.noSettings);
        EXPECT_EQ(parsed.codePageGiven, c.codePageGiven);
        EXPECT_EQ(parsed.file, c.file);
    }
    // --no-settings is a switch without a value, so "=1" makes it an unknown argument and does not
    // turn it on.
    EXPECT_EQ(parseCommandLine(std::vector<std::string_view>{"--no-settings=1"}).action,
              CommandLine::Action::BadUsage);
}

TEST(SettingsLocation, TheXdgConfigFolderElseTheHomesNeverARelativeOne) {
    // Both folders are passed in as text, so no environment variable has to be set. An empty
    // `path` means that there is no place for a settings file. A slash at the end of a folder is
    // not doubled, and ".config" is put in only below the home folder: "/cfg/" leads to
    // "/cfg/parleybook/...", "/home/u/" to "/home/u/.config/parleybook/...".
    const struct {
        std::string_view xdgConfigHome;
        std::string_view home;
        std::optional<std::string> path;
    } cases[] = {
        {"/cfg", "/home/u", "/cfg/parleybook/parleybook.conf"},
        {"/cfg/", "/home/u", "/cfg/parleybook/parleybook.conf"},
        {"", "/home/u", "/home/u/.config/parleybook/parleybook.conf"},
        {"", "/home/u/", "/home/u/.config/parleybook/parleybook.conf"},
        // A relative XDG_CONFIG_HOME is to be ignored; a relative home names no folder.
        {"cfg", "/home/u", "/home/u/.config/parleybook/parleybook.conf"},
        {"cfg", "home", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const auto& c : cases) {
        // The bar keeps the two folders apart in a failure, also where one of them is empty.
        SCOPED_TRACE(std::string(c.xdgConfigHome) + " | " + std::string(c.home));
        EXPECT_EQ(settingsFilePath(c.xdgConfigHome, c.home), c.path);
    }
}

} // namespace
} // namespace parley::app
