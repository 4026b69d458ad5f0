/*
 * Runs the commands that inspect, check, dump, export, import and compare talk tables. Most run
 * their body inside one wrapper that turns failures into a message and an exit code; the plain
 * check instead handles each file by itself. Where a table is read and an output written, the
 * paths are compared first, then the table is loaded, its code page chosen and the output opened
 * last. An import changes a table in memory and writes it only once every step has succeeded.
 */
#include "cli/commands.h"

#include "cli/base_reencoding.h"
#include "cli/csv_format.h"
#include "cli/json_format.h"
#include "cli/output_guard.h"
#include "cli/output_sink.h"
#include "cli/page_choice.h"
#include "cli/po_format.h"
#include "cli/support.h"
#include "cli/table_bytes.h"
#include "cli/text_views.h"

#include "talktable/code_page_detection.h"
#include "talktable/table_layout.h"

#include <memory>
#include <unistd.h>

namespace parley::tlktool {
namespace {

// For a CSV import without a base: auto has no texts to judge by and is refused, and no choice at
// all means Windows-1252.
CodePage pageOf(const Options& options) {
    if (options.detectPage)
        throw Failure("--encoding auto needs a table to look at: give --base");
    return options.page.value_or(CodePage::Windows1252);
}

// The page --encoding names, or with auto the one the texts of `table` look like.
CodePage pageOf(const Options& options, const EntryTable& table, const std::string& path) {
    return chosenPage(options.page, options.detectPage, table, path);
}

void report(const Options& options, const std::string& message) {
    std::fprintf(options.err, "tlktool: %s\n", message.c_str());
}

bool endsWith(const std::string& text, std::string_view end) {
    // The size test comes first because the subtraction would wrap for a text shorter than `end`.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// An explicit format wins over the name. The name is compared in lower case, so WORDS.JSON is read
// as JSON, while words.txt throws.
std::string formatOfImport(const Options& options) {
    if (!options.format.empty())
        return lowerAscii(options.format);
    const std::string name = lowerAscii(options.input);
    if (endsWith(name, ".json"))
        return "json";
    if (endsWith(name, ".csv"))
        return "csv";
    // ".pot" needs its own test, as it does not end with ".po".
    if (endsWith(name, ".po") || endsWith(name, ".pot"))
        return "po";
    throw Failure("cannot tell the format of " + options.input +
                  " from its name: say --from json, csv or po");
}

// Runs one command, turning a Failure into its message and `failureCode`.
template <typename Body> int guarded(const Options& options, int failureCode, Body body) {
    // What the body returns passes through untouched. Exception types other than these three are
    // not caught and reach the caller.
    try {
        return body();
    } catch (const Failure& failure) {
        report(options, failure.what());
    } catch (const std::bad_alloc&) {
        report(options, "there is not enough memory");
    } catch (const std::length_error& error) {
        report(options, error.what());
    }
    return failureCode;
}

std::unique_ptr<EntryTable> loaded(const std::string& path,
                                   talktable::TableLayout* layout = nullptr) {
    auto table = std::make_unique<EntryTable>();
    loadTable(path, *table, layout);
    return table;
}

// "-" stands for standard output.
std::string outputOf(const Options& options) {
    return options.output.empty() ? "-" : options.output;
}

// The dump as git's textconv wants it: git stops the whole diff when a textconv fails, so a
// file that cannot be dumped gives its reason as its text.
int dumpForGit(const Options& options) {
    std::unique_ptr<EntryTable> table;
    std::string refusal;
    // An output over the input is no file git gave: refused as always.
    if (const int refused = guarded(options, Refused,
                                    [&] {
                                        refuseOutputOverInput(outputOf(options), {options.input});
                                        return Success;
                                    });
        refused != Success)
        return refused;
    // Caught here and not by `guarded`, because a table that fails to load must still end in
    // Success with its reason as the text.
    try {
        table = loaded(options.input);
    } catch (const Failure& failure) {
        refusal = failure.what();
    } catch (const std::bad_alloc&) {
        refusal = "there is not enough memory";
    }
    // Failing to open or write the output is still an error, even for git.
    return guarded(options, Refused, [&] {
        auto sink = openOutput(outputOf(options));
        if (table) {
            dumpTable(*table, pageOf(options, *table, options.input), *sink);
        } else {
            // The line takes the place of the whole dump, and the sink is finished here because
            // dumpTable does not run.
            sink->write("# tlktool dump: " + refusal + "\n");
            sink->finish();
        }
        return Success;
    });
}

} // namespace

int runInfo(const Options& options) {
    return guarded(options, Refused, [&] {
        // Read once, the texts passing through a small window: nothing is loaded.
        talktable::TableInspection inspection;
        // The `true` goes with the read of `codePage` below; runCheck, which shows no page, passes
        // false.
        inspectTable(options.input, inspection, true);
        const std::string text =
            describeTable(options.input, inspection.summary, inspection.layout) +
            "code page:     " + talktable::describeGuess(*inspection.codePage) + "\n";
        writeOutput("-", text);
        return Success;
    });
}

// Each file has its own handler, so one refusal does not hide the next. Files that pass print
// nothing, and the messages are the command's result, so they go to `out` and not to the error
// stream.
int runCheck(const Options& options) {
    int result = Success;
    for (const std::string& path : options.inputs) {
        try {
            // Whether the editor would load it, from one read that loads nothing.
            talktable::TableInspection inspection;
            inspectTable(path, inspection, false);
            if (options.strict) {
                const std::vector<std::string> findings =
                    layoutFindings(inspection.summary.entries, inspection.layout);
                if (!findings.empty()) {
                    std::string message = path + ": loads, but not in the written form: ";
                    for (std::size_t i = 0; i < findings.size(); ++i)
                        message += (i > 0 ? "; " : "") + findings[i];
                    // Caught just below, so a layout finding is printed and counted the same way
                    // as a failed load.
                    throw Failure(message);
                }
            }
        } catch (const Failure& failure) {
            std::fprintf(options.out, "%s\n", failure.what());
            result = Refused;
        }
    }
    return result;
}

int runDump(const Options& options) {
    if (options.forGit)
        return dumpForGit(options);
    return guarded(options, Refused, [&] {
        // Must come before openOutput, since an output that is also the input would replace the
        // table being read.
        refuseOutputOverInput(outputOf(options), {options.input});
        const auto table = loaded(options.input);
        const auto sink = openOutput(outputOf(options));
        dumpTable(*table, pageOf(options, *table, options.input), *sink);
        return Success;
    });
}

int runExport(const Options& options) {
    return guarded(options, Refused, [&] {
        refuseOutputOverInput(outputOf(options), {options.input});
        const auto table = loaded(options.input);
        const std::string format = lowerAscii(options.format);
        // Chosen from the loaded texts when the encoding is auto, hence after the load.
        const CodePage page = pageOf(options, *table, options.input);
        const TextExportOptions text{page, options.skipZeroTexts, options.formulaGuard};
        if (format == "json")
            exportJson(*table, page, *openOutput(outputOf(options)));
        else if (format == "csv")
            exportCsv(*table, text, *openOutput(outputOf(options)));
        else {
            const PoHeader header{options.project.empty() ? poProjectOf(options.input)
                                                          : options.project,
                                  options.language,
                                  {}};
            // Nothing is opened before writePo has checked every text it would refuse.
            std::unique_ptr<OutputSink> sink;
            // The first piece opens the sink. If writePo throws before it, no output has been
            // touched.
            writePo(*table, text, header, [&](std::string_view piece) {
                if (!sink)
                    sink = openOutput(outputOf(options));
                sink->write(piece);
            });
            // When writePo gave no piece at all, the output is still created, only empty.
            if (!sink)
                sink = openOutput(outputOf(options));
            sink->finish();
        }
        return Success;
    });
}

int runImport(const Options& options) {
    return guarded(options, Refused, [&] {
        const std::string format = formatOfImport(options);
        if (format != "csv" && (options.basePage || options.detectBasePage))
            throw Failure("--base-encoding is for CSV: a PO names its base's code page in "
                          "X-Talk-Table-Encoding");
        // The output may be the base (a table written back into itself), never the input.
        refuseOutputOverInput(options.output, {options.input});
        // Asked before any file is read, so the user hears of it at once.
        if (options.output == "-" && ::isatty(STDOUT_FILENO))
            throw Failure("standard output is a terminal, and a talk table is binary: redirect "
                          "it, or name a file with -o");
        auto table = std::make_unique<EntryTable>();
        // What the import kept of the base is re-encoded into its page (base_reencoding.h).
        std::vector<std::uint32_t> kept;
        // For JSON both pages keep these values unused: `kept` stays empty, so no note is written.
        CodePage basePage = CodePage::Windows1252;
        CodePage page = CodePage::Windows1252;
        if (format == "json") {
            if (!options.base.empty())
                throw Failure("JSON holds the whole table: --base is for CSV and PO");
            importJson(readWholeFile(options.input), options.input, options.page, *table);
        } else if (format == "csv") {
            if (!options.base.empty())
                loadTable(options.base, *table);
            // Has to precede importCsv, which writes into the same table: auto must judge the
            // base's own texts, not the imported ones.
            page = options.base.empty() ? pageOf(options) : pageOf(options, *table, options.base);
            // Without a base encoding both pages are equal, and reencodeKeptFromBase then returns
            // at once without a change.
            basePage = options.basePage || options.detectBasePage
                           ? chosenPage(options.basePage, options.detectBasePage, *table,
                                        options.base, "--base-encoding")
                           : page;
            CsvReading reading;
            reading.formulaGuard = options.formulaGuard;
            reading.delimiter = options.delimiter;
            reading.note = [&options](const std::string& note) { report(options, note); };
            std::vector<bool> written;
            importCsv(readWholeFile(options.input), options.input, page, *table, reading, &written);
            // One list serves for texts and names alike, so an entry marked in it has neither
            // converted. Without a base there is nothing kept to convert.
            if (!options.base.empty())
                kept = reencodeKeptFromBase(*table, basePage, page, written, written,
                                            options.keepOriginalBytes);
        } else {
            if (options.base.empty())
                throw Failure("importing PO needs the original table: --base ORIGINAL.tlk");
            loadTable(options.base, *table);
            page = pageOf(options, *table, options.base);
            const PoImported imported = importPo(options.input, page, *table);
            // The PO itself tells the base's page. The empty list below marks no name as written,
            // so every misc name is converted along with the untranslated texts.
            basePage = imported.originalPage;
            kept = reencodeKeptFromBase(*table, basePage, page, imported.translated, {},
                                        options.keepOriginalBytes);
        }
        // Everything that can refuse the import has run by now, so a base that is also the output
        // is still intact if one of those steps threw.
        if (options.output == "-") {
            StandardOutputSink sink;
            writeTableBytes(*table, sink);
        } else {
            saveTable(options.output, *table);
        }
        // Said only after the table is written, and on the error stream, where it cannot mix with
        // a table sent to standard output.
        if (!kept.empty())
            report(options, "note: " + keptBytesNote(kept, basePage, page));
        return Success;
    });
}

// Refused is already taken by the answer of diffTables, so a failure returns UsageError and a
// script can tell the two apart.
int runDiff(const Options& options) {
    return guarded(options, UsageError, [&] {
        const auto before = loaded(options.input);
        const auto after = loaded(options.other);
        const DiffFormat format =
            lowerAscii(options.diffFormat) == "json" ? DiffFormat::Json : DiffFormat::Text;
        StandardOutputSink sink;
        // One page, chosen from the first table, serves for both.
        return diffTables(*before, *after, pageOf(options, *before, options.input), format, sink)
                   ? Refused
                   : Success;
    });
}

} // namespace parley::tlktool
