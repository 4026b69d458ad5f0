// tlktool: talk tables on the command line, on the same core as the editor.
#include "cli/check_original.h"
#include "cli/commands.h"
#include "cli/stats.h"
#include "talktable/file_size_signal.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

using namespace parley::tlktool;

namespace {

// Joins the page names for the message of CodePageName. The separator goes before each name but
// the first, so no comma trails.
std::string codePageNames() {
    std::string names;
    for (const auto page : parley::talktable::AllCodePages)
        names += (names.empty() ? "" : ", ") + std::string(parley::talktable::codePageName(page));
    return names;
}

// Takes a copy, so the caller's string keeps its spelling. It folds ASCII letters alone, whatever
// the locale: 'U' is 85, and 85 - 65 + 97 gives 117, 'u', so Auto and AUTO both match.
bool isAuto(std::string name) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return name == "auto";
}

// The names the core knows, as the editor's --encoding takes them (windows-1250, cp1250, any
// case), and "auto".
const CLI::Validator CodePageName(
    [](std::string& name) {
        // A CLI11 validator accepts by returning an empty string and refuses by returning the
        // error text. The list of names is built only when a name is refused.
        return isAuto(name) || parley::talktable::codePageByName(name)
                   ? std::string()
                   : "unknown code page \"" + name + "\"; known: " + codePageNames() +
                         " (or cp1250 .. cp1258, or auto)";
    },
    "", "code page");

// Adds an encoding option that fills a pair, page and detect, of the kind chosenPage takes. The
// callback holds references to both, so they must outlive the parse. byDefault only words the help
// text; no default is stored here.
CLI::Option* addEncoding(CLI::App& command, std::optional<parley::talktable::CodePage>& page,
                         bool& detect, std::string_view what,
                         const std::string& option = "--encoding",
                         std::string_view byDefault = "windows-1252") {
    return command
        .add_option_function<std::string>(
            option,
            [&page, &detect](const std::string& name) {
                // Both are set together: cp1250 gives a page and detect false, auto gives detect
                // true. chosenPage looks at detect only while page is empty. CodePageName has run
                // by now, so an unknown name never gets here.
                detect = isAuto(name);
                page = parley::talktable::codePageByName(name);
            },
            std::string(what) +
                " (windows-1250 .. windows-1258 or cp1250 .. cp1258, or auto: the page the "
                "texts look like; default " +
                std::string(byDefault) + ")")
        ->type_name("CODEPAGE")
        ->check(CodePageName);
}

// The check and the list in the message come from knownFindingKind and knownFindingKinds, but the
// help of --error-on spells the kinds out by hand, so a new kind has to be added there too.
const CLI::Validator FindingKinds(
    [](std::string& kind) {
        return knownFindingKind(kind)
                   ? std::string()
                   : "unknown kind \"" + kind + "\"; known: " + knownFindingKinds();
    },
    "", "kind");

} // namespace

int main(int argc, char** argv) {
    // A file-size limit fails a write with EFBIG, reported like any other failure, instead of
    // ending the program halfway through an output file.
    parley::talktable::ignoreFileSizeSignal();
    CLI::App app{"tlktool: Duskmarch talk tables (.tlk) on the command line: inspect, check "
                 "(also a translation against its original), count, dump for git, convert to "
                 "and from JSON, CSV and PO, compare.",
                 "tlktool"};
    app.set_version_flag("--version", std::string("tlktool ") + ToolVersion);
    // Exactly one command must be given. This lets the commands share the fields of options, and
    // the order of the tests after the parse does not matter.
    app.require_subcommand(1);
    app.footer("Exit status: 0 on success; 1 when a file is refused, an import fails, check "
               "--original finds an error or (diff) the tables differ; 2 on a usage error (and, "
               "for diff, on any error).\n"
               "See tlktool(1) for the JSON form and the git set-up.\n");

    // One Options serves all the commands: format, for one, is bound by check, export, import and
    // stats. The parser holds references to the fields, so options has to stay in place until
    // parse returns.
    Options options;

    CLI::App* info = app.add_subcommand(
        "info", "Entry count, text bytes, names, empty texts, the largest text, and what the "
                "file does that a save would not write");
    info->add_option("FILE", options.input, "the talk table")->required();

    CLI::App* check = app.add_subcommand(
        "check", "Exit 0 when every file loads, 1 when any is refused (one line per refused "
                 "file, with the editor's reason); with --original, also each translation's "
                 "entries against the original's: exit 1 on any error");
    // FILE fills a list here, so one run takes several tables; the commands that bind input take a
    // single one.
    check->add_option("FILE", options.inputs, "talk tables")->required();
    check->add_flag("--strict", options.strict,
                    "also refuse files that info reports as not in the written form");
    // Kept as a pointer because the options below are tied to it with needs: giving one of them
    // without --original is a usage error instead of being ignored.
    CLI::Option* original = check->add_option(
        "--original", options.original,
        "the table the files translate: placeholders <...> or line breaks that differ are "
        "errors; untranslated, empty, too long texts and other misc names are warnings");
    addEncoding(*check, options.page, options.detectPage, "code page of the translations")
        ->needs(original);
    addEncoding(*check, options.originalPage, options.detectOriginalPage,
                "code page of the original", "--original-encoding", "--encoding's")
        ->needs(original);
    check
        ->add_option("--max-ratio", options.maxRatio,
                     "warn of a text more than R times as long as the original's (characters)")
        ->type_name("R")
        ->check(CLI::PositiveNumber)
        ->needs(original);
    check
        ->add_option("--max-bytes", options.maxBytes,
                     "warn of a text of more than N bytes in its code page")
        ->type_name("N")
        ->check(CLI::NonNegativeNumber)
        ->needs(original);
    // The delimiter splits the value before the check, so empty,ratio is two kinds and
    // FindingKinds sees each by itself. One unknown kind refuses the whole command line.
    check
        ->add_option("--error-on", options.errorOn,
                     "make these warnings errors: untranslated, empty, ratio, bytes, misc-name, "
                     "entries (an entry count other than the original's)")
        ->type_name("KIND,...")
        ->delimiter(',')
        ->check(FindingKinds)
        ->needs(original);
    // With ignore_case the value is also rewritten to the spelling in the list, so --format JSON
    // is stored as json.
    check
        ->add_option("--format", options.format,
                     "text (FILE:ENTRY: level: message), json or github (annotations); default "
                     "text")
        ->check(CLI::IsMember({"text", "json", "github"}, CLI::ignore_case))
        ->needs(original);

    CLI::App* dump = app.add_subcommand(
        "dump", "A stable line-oriented text of every entry (a git textconv driver)");
    dump->add_option("FILE", options.input, "the talk table")->required();
    dump->add_option("-o,--output", options.output, "write here instead of standard output");
    addEncoding(*dump, options.page, options.detectPage, "code page of the texts");

    CLI::App* exportCommand =
        app.add_subcommand("export", "Write the table as JSON (exact), CSV or PO (a template)");
    exportCommand->add_option("FILE", options.input, "the talk table")->required();
    exportCommand->add_option("--to", options.format, "json, csv or po")
        ->required()
        ->check(CLI::IsMember({"json", "csv", "po"}, CLI::ignore_case));
    exportCommand->add_option("-o,--output", options.output,
                              "write here instead of standard output");
    addEncoding(*exportCommand, options.page, options.detectPage, "code page of the texts");
    exportCommand->add_flag("--skip-zero-texts", options.skipZeroTexts,
                            "CSV and PO: leave out entries whose text holds a zero byte");

    CLI::App* importCommand = app.add_subcommand(
        "import", "Make a talk table from JSON, CSV or PO (PO and, if given, CSV into --base)");
    importCommand->add_option("IN", options.input, "the JSON, CSV or PO file")->required();
    importCommand->add_option("-o,--output", options.output, "the talk table to write")->required();
    // The parser does not tie --base to PO, as the format may come from IN's extension instead of
    // --from. The pointer lets the two options that concern the base need it.
    CLI::Option* base = importCommand->add_option(
        "--base", options.base, "CSV: the table the rows change; PO: the original table");
    importCommand
        ->add_option("--from", options.format,
                     "json, csv or po (default: from IN's extension .json, .csv, .po, .pot)")
        ->check(CLI::IsMember({"json", "csv", "po"}, CLI::ignore_case));
    addEncoding(*importCommand, options.page, options.detectPage,
                "code page to encode into (JSON: default the file's own; auto: the --base's, "
                "for JSON the file's own)");
    addEncoding(*importCommand, options.basePage, options.detectBasePage,
                "CSV: code page of the --base (PO: its X-Talk-Table-Encoding); what the import "
                "keeps of the base is re-encoded from it into --encoding",
                "--base-encoding", "--encoding's")
        ->needs(base);
    importCommand
        ->add_flag("--keep-original-bytes", options.keepOriginalBytes,
                   "keep byte for byte the entries of the base whose characters --encoding "
                   "cannot hold, instead of refusing the import")
        ->needs(base);

    CLI::App* diff = app.add_subcommand(
        "diff", "Entry by entry, what changed from A to B: exit 0 equal, 1 different, 2 error");
    // Positionals fill in the order they are added, so the first name goes to input as A and the
    // second to other as B; swapping the two lines would turn the comparison round.
    diff->add_option("A", options.input, "the first talk table")->required();
    diff->add_option("B", options.other, "the second talk table")->required();
    addEncoding(*diff, options.page, options.detectPage, "code page of the texts");

    CLI::App* stats = app.add_subcommand(
        "stats", "Entries, texts, words and characters; with --original, how many of its texts "
                 "each table has translated, left untranslated or empty");
    stats->add_option("FILE", options.inputs, "talk tables")->required();
    stats->add_option("--original", options.original, "the table the files translate");
    addEncoding(*stats, options.page, options.detectPage, "code page of the tables");
    addEncoding(*stats, options.originalPage, options.detectOriginalPage,
                "code page of the original", "--original-encoding", "--encoding's");
    stats->add_option("--format", options.format, "text or json; default text")
        ->check(CLI::IsMember({"text", "json"}, CLI::ignore_case));

    // Asking for help or the version also leaves parse as a ParseError, so the handler is not just
    // for mistakes. CLI11's own codes for real errors start at 100 and are folded into UsageError.
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version print and give 0; every other error prints its message.
        return app.exit(e) == 0 ? Success : UsageError;
    }

    if (info->parsed())
        return runInfo(options);
    if (check->parsed())
        return options.original.empty() ? runCheck(options) : runCheckAgainstOriginal(options);
    if (dump->parsed())
        return runDump(options);
    if (exportCommand->parsed())
        return runExport(options);
    if (importCommand->parsed())
        return runImport(options);
    if (diff->parsed())
        return runDiff(options);
    if (stats->parsed())
        return runStats(options);
    // A command line without a command has already failed in parse through require_subcommand, so
    // this only gives main a return value on its last path.
    return UsageError;
}
