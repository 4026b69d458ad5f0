#include "cli/commands.h"

#include "cli/base_reencoding.h"
#include "cli/csv_format.h"
#include "cli/json_format.h"
#include "cli/page_choice.h"
#include "cli/po_format.h"
#include "cli/support.h"
#include "cli/text_views.h"

#include "talktable/code_page_detection.h"
#include "talktable/table_layout.h"

#include <memory>

namespace parley::tlktool {
namespace {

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
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string formatOfImport(const Options& options) {
    if (!options.format.empty())
        return lowerAscii(options.format);
    const std::string name = lowerAscii(options.input);
    if (endsWith(name, ".json"))
        return "json";
    if (endsWith(name, ".csv"))
        return "csv";
    if (endsWith(name, ".po") || endsWith(name, ".pot"))
        return "po";
    throw Failure("cannot tell the format of " + options.input +
                  " from its name: say --from json, csv or po");
}

// Runs one command, turning a Failure into its message and `failureCode`.
template <typename Body> int guarded(const Options& options, int failureCode, Body body) {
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

std::unique_ptr<EntryTable> loaded(const std::string& path) {
    auto table = std::make_unique<EntryTable>();
    loadTable(path, *table);
    return table;
}

// How the file just loaded into `table` lies, read from it again.
talktable::TableLayout layoutOf(const std::string& path, const EntryTable& table) {
    talktable::TableLayout layout;
    const talktable::FileResult inspected = talktable::inspectLayout(path, table, layout);
    if (!inspected.ok())
        throw Failure("The file " + path + " could not be read again: " + inspected.reason());
    return layout;
}

void emit(const Options& options, std::string_view bytes) {
    writeOutput(options.output.empty() ? "-" : options.output, bytes);
}

} // namespace

int runInfo(const Options& options) {
    return guarded(options, Refused, [&] {
        const auto table = loaded(options.input);
        const std::string text =
            describeTable(options.input, *table, layoutOf(options.input, *table)) +
            "code page:     " + talktable::describeGuess(talktable::detectCodePage(*table)) + "\n";
        writeOutput("-", text);
        return Success;
    });
}

int runCheck(const Options& options) {
    int result = Success;
    auto table = std::make_unique<EntryTable>();
    for (const std::string& path : options.inputs) {
        try {
            loadTable(path, *table);
            if (options.strict) {
                const std::vector<std::string> findings =
                    layoutFindings(*table, layoutOf(path, *table));
                if (!findings.empty()) {
                    std::string message = path + ": loads, but not in the written form: ";
                    for (std::size_t i = 0; i < findings.size(); ++i)
                        message += (i > 0 ? "; " : "") + findings[i];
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
    return guarded(options, Refused, [&] {
        const auto table = loaded(options.input);
        emit(options, dumpTable(*table, pageOf(options, *table, options.input)));
        return Success;
    });
}

int runExport(const Options& options) {
    return guarded(options, Refused, [&] {
        const auto table = loaded(options.input);
        const std::string format = lowerAscii(options.format);
        const CodePage page = pageOf(options, *table, options.input);
        const TextExportOptions text{page, options.skipZeroTexts};
        if (format == "json")
            emit(options, exportJson(*table, page));
        else if (format == "csv")
            emit(options, exportCsv(*table, text));
        else
            emit(options, exportPo(*table, text));
        return Success;
    });
}

int runImport(const Options& options) {
    return guarded(options, Refused, [&] {
        const std::string format = formatOfImport(options);
        if (format != "csv" && (options.basePage || options.detectBasePage))
            throw Failure("--base-encoding is for CSV: a PO names its base's code page in "
                          "X-Talk-Table-Encoding");
        auto table = std::make_unique<EntryTable>();
        // What the import kept of the base is re-encoded into its page (base_reencoding.h).
        std::vector<std::uint32_t> kept;
        CodePage basePage = CodePage::Windows1252;
        CodePage page = CodePage::Windows1252;
        if (format == "json") {
            if (!options.base.empty())
                throw Failure("JSON holds the whole table: --base is for CSV and PO");
            importJson(readWholeFile(options.input), options.input, options.page, *table);
        } else if (format == "csv") {
            if (!options.base.empty())
                loadTable(options.base, *table);
            page = options.base.empty() ? pageOf(options) : pageOf(options, *table, options.base);
            basePage = options.basePage || options.detectBasePage
                           ? chosenPage(options.basePage, options.detectBasePage, *table,
                                        options.base, "--base-encoding")
                           : page;
            std::vector<bool> written;
            importCsv(readWholeFile(options.input), options.input, page, *table, &written);
            if (!options.base.empty())
                kept = reencodeKeptFromBase(*table, basePage, page, written, written,
                                            options.keepOriginalBytes);
        } else {
            if (options.base.empty())
                throw Failure("importing PO needs the original table: --base ORIGINAL.tlk");
            loadTable(options.base, *table);
            page = pageOf(options, *table, options.base);
            const PoImported imported = importPo(options.input, page, *table);
            basePage = imported.originalPage;
            kept = reencodeKeptFromBase(*table, basePage, page, imported.translated, {},
                                        options.keepOriginalBytes);
        }
        saveTable(options.output, *table);
        if (!kept.empty())
            report(options, "note: " + keptBytesNote(kept, basePage, page));
        return Success;
    });
}

int runDiff(const Options& options) {
    return guarded(options, UsageError, [&] {
        const auto before = loaded(options.input);
        const auto after = loaded(options.other);
        const std::string differences =
            diffTables(*before, *after, pageOf(options, *before, options.input));
        if (differences.empty())
            return Success;
        writeOutput("-", differences);
        return Refused;
    });
}

} // namespace parley::tlktool
