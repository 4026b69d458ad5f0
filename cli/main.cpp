// tlktool: talk tables on the command line, on the same core as the editor.
#include "cli/commands.h"
#include "talktable/file_size_signal.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

using namespace parley::tlktool;

namespace {

std::string codePageNames() {
    std::string names;
    for (const auto page : parley::talktable::AllCodePages)
        names += (names.empty() ? "" : ", ") + std::string(parley::talktable::codePageName(page));
    return names;
}

// The names the core knows, as the editor's --encoding takes them (windows-1250, cp1250, any
// case).
const CLI::Validator CodePageName(
    [](std::string& name) {
        return parley::talktable::codePageByName(name)
                   ? std::string()
                   : "unknown code page \"" + name + "\"; known: " + codePageNames() +
                         " (or cp1250 .. cp1258)";
    },
    "", "code page");

void addEncoding(CLI::App& command, std::optional<parley::talktable::CodePage>& page,
                 std::string_view what) {
    command
        .add_option_function<std::string>(
            "--encoding",
            [&page](const std::string& name) { page = parley::talktable::codePageByName(name); },
            std::string(what) +
                " (windows-1250 .. windows-1258 or cp1250 .. cp1258; default windows-1252)")
        ->type_name("CODEPAGE")
        ->check(CodePageName);
}

} // namespace

int main(int argc, char** argv) {
    // A file-size limit fails a write with EFBIG, reported like any other failure, instead of
    // ending the program halfway through an output file.
    parley::talktable::ignoreFileSizeSignal();
    CLI::App app{"tlktool: Duskmarch talk tables (.tlk) on the command line: inspect, check, "
                 "dump for git, convert to and from JSON, CSV and PO, compare.",
                 "tlktool"};
    app.set_version_flag("--version", std::string("tlktool ") + ToolVersion);
    app.require_subcommand(1);
    app.footer("Exit status: 0 on success; 1 when a file is refused, an import fails or (diff) "
               "the tables differ; 2 on a usage error (and, for diff, on any error).\n"
               "See tlktool(1) for the JSON form and the git set-up.\n");

    Options options;

    CLI::App* info = app.add_subcommand(
        "info", "Entry count, text bytes, names, empty texts, the largest text, and what the "
                "file does that a save would not write");
    info->add_option("FILE", options.input, "the talk table")->required();

    CLI::App* check = app.add_subcommand(
        "check", "Exit 0 when every file loads, 1 when any is refused (one line per refused "
                 "file, with the editor's reason)");
    check->add_option("FILE", options.inputs, "talk tables")->required();
    check->add_flag("--strict", options.strict,
                    "also refuse files that info reports as not in the written form");

    CLI::App* dump = app.add_subcommand(
        "dump", "A stable line-oriented text of every entry (a git textconv driver)");
    dump->add_option("FILE", options.input, "the talk table")->required();
    dump->add_option("-o,--output", options.output, "write here instead of standard output");
    addEncoding(*dump, options.page, "code page of the texts");

    CLI::App* exportCommand =
        app.add_subcommand("export", "Write the table as JSON (exact), CSV or PO (a template)");
    exportCommand->add_option("FILE", options.input, "the talk table")->required();
    exportCommand->add_option("--to", options.format, "json, csv or po")
        ->required()
        ->check(CLI::IsMember({"json", "csv", "po"}, CLI::ignore_case));
    exportCommand->add_option("-o,--output", options.output,
                              "write here instead of standard output");
    addEncoding(*exportCommand, options.page, "code page of the texts");
    exportCommand->add_flag("--skip-zero-texts", options.skipZeroTexts,
                            "CSV and PO: leave out entries whose text holds a zero byte");
    exportCommand->add_option("--project", options.project,
                              "PO: the header's Project-Id-Version (default: FILE's name "
                              "without its extension)");
    exportCommand->add_option("--language", options.language,
                              "PO: the header's Language, as in pl or pt_BR (default: empty, a "
                              "template)");

    CLI::App* importCommand = app.add_subcommand(
        "import", "Make a talk table from JSON, CSV or PO (PO and, if given, CSV into --base)");
    importCommand->add_option("IN", options.input, "the JSON, CSV or PO file")->required();
    importCommand->add_option("-o,--output", options.output, "the talk table to write")->required();
    importCommand->add_option("--base", options.base,
                              "CSV: the table the rows change; PO: the original table");
    importCommand
        ->add_option("--from", options.format,
                     "json, csv or po (default: from IN's extension .json, .csv, .po, .pot)")
        ->check(CLI::IsMember({"json", "csv", "po"}, CLI::ignore_case));
    addEncoding(*importCommand, options.page,
                "code page to encode into (JSON: default the file's own)");

    CLI::App* diff = app.add_subcommand(
        "diff", "Entry by entry, what changed from A to B: exit 0 equal, 1 different, 2 error");
    diff->add_option("A", options.input, "the first talk table")->required();
    diff->add_option("B", options.other, "the second talk table")->required();
    addEncoding(*diff, options.page, "code page of the texts");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version print and give 0; every other error prints its message.
        return app.exit(e) == 0 ? Success : UsageError;
    }

    if (info->parsed())
        return runInfo(options);
    if (check->parsed())
        return runCheck(options);
    if (dump->parsed())
        return runDump(options);
    if (exportCommand->parsed())
        return runExport(options);
    if (importCommand->parsed())
        return runImport(options);
    if (diff->parsed())
        return runDiff(options);
    return UsageError;
}
