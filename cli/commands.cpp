#include "cli/commands.h"

#include "cli/csv_format.h"
#include "cli/json_format.h"
#include "cli/po_format.h"
#include "cli/support.h"
#include "cli/text_views.h"

#include "talktable/table_layout.h"

#include <memory>

namespace parley::tlktool {
namespace {

CodePage pageOf(const Options& options) {
    return options.page.value_or(CodePage::Windows1252);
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
            describeTable(options.input, *table, layoutOf(options.input, *table));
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
        emit(options, dumpTable(*table, pageOf(options)));
        return Success;
    });
}

int runExport(const Options& options) {
    return guarded(options, Refused, [&] {
        const auto table = loaded(options.input);
        const std::string format = lowerAscii(options.format);
        const TextExportOptions text{pageOf(options), options.skipZeroTexts};
        if (format == "json")
            emit(options, exportJson(*table, pageOf(options)));
        else if (format == "csv")
            emit(options, exportCsv(*table, text));
        else
            emit(options,
                 exportPo(*table, text,
                          {options.project.empty() ? poProjectOf(options.input) : options.project,
                           options.language,
                           {}}));
        return Success;
    });
}

int runImport(const Options& options) {
    return guarded(options, Refused, [&] {
        const std::string format = formatOfImport(options);
        auto table = std::make_unique<EntryTable>();
        if (format == "json") {
            if (!options.base.empty())
                throw Failure("JSON holds the whole table: --base is for CSV and PO");
            importJson(readWholeFile(options.input), options.input, options.page, *table);
        } else if (format == "csv") {
            if (!options.base.empty())
                loadTable(options.base, *table);
            importCsv(readWholeFile(options.input), options.input, pageOf(options), *table);
        } else {
            if (options.base.empty())
                throw Failure("importing PO needs the original table: --base ORIGINAL.tlk");
            loadTable(options.base, *table);
            importPo(options.input, pageOf(options), *table);
        }
        saveTable(options.output, *table);
        return Success;
    });
}

int runDiff(const Options& options) {
    return guarded(options, UsageError, [&] {
        const auto before = loaded(options.input);
        const auto after = loaded(options.other);
        const std::string differences = diffTables(*before, *after, pageOf(options));
        if (differences.empty())
            return Success;
        writeOutput("-", differences);
        return Refused;
    });
}

} // namespace parley::tlktool
