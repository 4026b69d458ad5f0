/*
 * Compares translated tables with one original and reports the findings as text lines, GitHub
 * annotations or one JSON document. The original is loaded once; each input is then loaded, given
 * a code page, checked entry by entry and gathered into a report of its own. A file that cannot be
 * used becomes a finding and the run goes on, while a failed write or a lack of memory in that
 * loop ends it. Text and GitHub lines go out after each file, JSON after the last one.
 */
#include "cli/check_original.h"

#include "cli/json_text.h"
#include "cli/page_choice.h"
#include "cli/support.h"
#include "cli/text_views.h"

#include "talktable/table_layout.h"
#include "talktable/translation_checks.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace parley::tlktool {
namespace {

using talktable::CheckFinding;
using talktable::CheckKind;
using talktable::CheckLevel;
using talktable::CodedEntry;

// Stands beside the core's check kinds because it concerns the whole file; --error-on takes it
// like the others.
constexpr std::string_view EntriesKind = "entries";

// One line of the report: about an entry, or (no entry) about the whole file.
struct Reported {
    std::optional<std::uint32_t> entry;
    // Decides the printed level, which total the finding adds to and, through that total, the exit
    // code.
    bool error = false;
    std::string kind;
    std::string message;
    // Both lists are printed in JSON alone, and there just for the placeholders kind.
    std::vector<std::string> missing;
    std::vector<std::string> extra;
};

struct FileReport {
    std::string path;
    // Empty until the table has loaded and a page was chosen; JSON then shows null.
    std::optional<CodePage> page;
    bool refused = false;
    std::vector<Reported> findings;
};

// Can turn a warning into an error but not the reverse, since callers join it by "or" to the
// default level or use it alone.
bool raised(const Options& options, std::string_view kind) {
    return std::find(options.errorOn.begin(), options.errorOn.end(), kind) != options.errorOn.end();
}

CodedEntry entryOf(const EntryTable& table, std::uint32_t i, CodePage page) {
    return {table.miscNameText(i), table.entryTextBytes(i), page};
}

// What one loaded translation gives against the original.
void checkTable(const Options& options, const EntryTable& original, CodePage originalPage,
                const EntryTable& table, CodePage page, FileReport& report) {
    const talktable::CheckLimits limits{options.maxRatio, options.maxBytes};
    // With 100 entries in the original and 120 in the translation, entries 0 to 99 are compared
    // and one further finding tells of the differing counts.
    const std::uint32_t common = std::min(original.entryCount(), table.entryCount());
    for (std::uint32_t i = 0; i < common; ++i) {
        for (CheckFinding& finding : talktable::checkTranslation(entryOf(original, i, originalPage),
                                                                 entryOf(table, i, page), limits)) {
            const std::string kind(talktable::checkKindName(finding.kind));
            report.findings.push_back({i,
                                       talktable::defaultLevel(finding.kind) == CheckLevel::Error ||
                                           raised(options, kind),
                                       kind, std::move(finding.message), std::move(finding.missing),
                                       std::move(finding.extra)});
        }
    }
    if (table.entryCount() != original.entryCount())
        report.findings.push_back({std::nullopt,
                                   raised(options, EntriesKind),
                                   std::string(EntriesKind),
                                   std::to_string(table.entryCount()) +
                                       " entries where the original has " +
                                       std::to_string(original.entryCount()) +
                                       (table.entryCount() > original.entryCount()
                                            ? " (those past its end are not checked)"
                                            : ""),
                                   {},
                                   {}});
}

// Control characters (a misc name may hold any) written so that one finding stays one line.
std::string oneLine(std::string_view text) {
    // A line feed becomes the four characters \x0A. Bytes from 0x80 up pass unchanged, so UTF-8
    // text stays readable.
    std::string line;
    for (const char c : text) {
        // Unsigned, or bytes from 0x80 up could compare as less than 0x20 and be escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            line += escape;
        } else {
            line.push_back(c);
        }
    }
    return line;
}

// GitHub's workflow commands: data escapes %, CR and LF; property values also ':' and ','.
std::string annotationData(std::string_view text, bool property) {
    // One pass over the input, so the % of an escape is not escaped again. "a:b,5%" gives
    // "a%3Ab%2C5%25" as a property and "a:b,5%25" as data.
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '%':
            out += "%25";
            break;
        case '\r':
            out += "%0D";
            break;
        case '\n':
            out += "%0A";
            break;
        case ':':
            out += property ? "%3A" : ":";
            break;
        case ',':
            out += property ? "%2C" : ",";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

// A finding on entry 12 of a.tlk starts "a.tlk:12: warning: "; one on the whole file leaves the
// number out. A file without findings gives an empty string.
std::string textLines(const FileReport& report) {
    std::string out;
    for (const Reported& finding : report.findings) {
        out += oneLine(report.path);
        if (finding.entry)
            out += ":" + std::to_string(*finding.entry);
        out += finding.error ? ": error: " : ": warning: ";
        out += oneLine(finding.message) + "\n";
    }
    return out;
}

std::string githubLines(const FileReport& report) {
    std::string out;
    for (const Reported& finding : report.findings) {
        const std::string title =
            (finding.entry ? "entry " + std::to_string(*finding.entry) + " " : std::string()) +
            "(" + finding.kind + ")";
        out += finding.error ? "::error file=" : "::warning file=";
        // The path and title sit among the command's properties, where a bare comma would start
        // the next one. The message has been through oneLine, so a line break in it shows as \x0A
        // and not as %0A.
        out += annotationData(report.path, true) + ",title=" + annotationData(title, true) +
               "::" + annotationData(oneLine(finding.message), false) + "\n";
    }
    return out;
}

void appendJsonList(std::string& out, const std::vector<std::string>& items) {
    out += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ", ";
        appendJsonText(out, items[i]);
    }
    out += ']';
}

// Writes the object alone; the comma and line break between files are the caller's.
void appendJsonFile(std::string& out, const FileReport& report) {
    out += "    {\"file\": ";
    appendJsonText(out, report.path);
    out += ", \"encoding\": ";
    if (report.page)
        appendJsonText(out, talktable::codePageName(*report.page));
    else
        out += "null";
    out += ", \"refused\": ";
    out += report.refused ? "true" : "false";
    out += ", \"findings\": [";
    for (std::size_t i = 0; i < report.findings.size(); ++i) {
        const Reported& finding = report.findings[i];
        out += i > 0 ? ",\n" : "\n";
        out += "      {\"entry\": ";
        out += finding.entry ? std::to_string(*finding.entry) : "null";
        out += ", \"level\": ";
        out += finding.error ? "\"error\"" : "\"warning\"";
        out += ", \"kind\": ";
        appendJsonText(out, finding.kind);
        out += ", \"message\": ";
        appendJsonText(out, finding.message);
        if (finding.kind == talktable::checkKindName(CheckKind::Placeholders)) {
            out += ", \"missing\": ";
            appendJsonList(out, finding.missing);
            out += ", \"extra\": ";
            appendJsonList(out, finding.extra);
        }
        out += '}';
    }
    // With no findings the list closes on the same line, as "[]}".
    out += report.findings.empty() ? "]}" : "\n    ]}";
}

// An empty text, as from a file without findings, is skipped. A short write throws outside the
// per-file handler, so it ends the whole run.
void write(const Options& options, std::string_view text) {
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), options.out) != text.size())
        throw Failure("Writing the output failed");
}

} // namespace

// "layout" and "refused" findings are errors from the start, so --error-on has nothing to raise
// there.
bool knownFindingKind(std::string_view kind) noexcept {
    return kind == EntriesKind || talktable::checkKindByName(kind).has_value();
}

std::string knownFindingKinds() {
    std::string names;
    for (const CheckKind kind : talktable::AllCheckKinds)
        names += std::string(talktable::checkKindName(kind)) + ", ";
    // The last name goes on without a comma, which closes the list the loop left open.
    return names + std::string(EntriesKind);
}

int runCheckAgainstOriginal(const Options& options) {
    const std::string format = options.format.empty() ? "text" : lowerAscii(options.format);
    auto original = std::make_unique<EntryTable>();
    CodePage originalPage = CodePage::Windows1252;
    // Without an original there is nothing to compare, so this returns before any report is
    // written.
    try {
        loadTable(options.original, *original);
        originalPage = chosenOriginalPage(options, *original);
    } catch (const Failure& failure) {
        std::fprintf(options.err, "tlktool: the original: %s\n", failure.what());
        return Refused;
    }

    std::size_t errors = 0;
    std::size_t warnings = 0;
    std::string json;
    // One table object serves every input in turn; it is checked only after a load that did not
    // throw.
    auto table = std::make_unique<EntryTable>();
    try {
        for (const std::string& path : options.inputs) {
            FileReport report{path, std::nullopt, false, {}};
            // This inner handler keeps a refused file from stopping the ones after it.
            try {
                talktable::TableLayout layout;
                loadTable(path, *table, &layout);
                // Stored before the checks, so the report has its encoding even if a later step
                // refuses the file.
                report.page = chosenPage(options.page, options.detectPage, *table, path);
                // Unlike in plain `check`, a layout finding does not stop here: the entries are
                // compared as well.
                if (options.strict) {
                    std::string message = "loads, but not in the written form: ";
                    const std::vector<std::string> findings = layoutFindings(*table, layout);
                    for (std::size_t i = 0; i < findings.size(); ++i)
                        message += (i > 0 ? "; " : "") + findings[i];
                    if (!findings.empty())
                        report.findings.push_back(
                            {std::nullopt, true, "layout", std::move(message), {}, {}});
                }
                checkTable(options, *original, originalPage, *table, *report.page, report);
            } catch (const Failure& failure) {
                report.refused = true;
                // Findings gathered before the failure stay in the report, and this one follows
                // them.
                report.findings.push_back({std::nullopt, true, "refused", failure.what(), {}, {}});
            }
            for (const Reported& finding : report.findings)
                ++(finding.error ? errors : warnings);
            // JSON is held back because its totals come after the list of files, so a run that
            // ends early prints no half document.
            if (format == "json") {
                // The first file starts with a line break and later ones with a comma too, so
                // `json` stays empty only when there were no inputs.
                json += json.empty() ? "\n" : ",\n";
                appendJsonFile(json, report);
            } else {
                write(options, format == "github" ? githubLines(report) : textLines(report));
            }
        }
        if (format == "json") {
            std::string out = "{\n  \"original\": ";
            appendJsonText(out, options.original);
            out += ",\n  \"originalEncoding\": ";
            appendJsonText(out, talktable::codePageName(originalPage));
            out += ",\n  \"files\": [" + json + (json.empty() ? "]" : "\n  ]");
            out += ",\n  \"errors\": " + std::to_string(errors) +
                   ",\n  \"warnings\": " + std::to_string(warnings) + "\n}\n";
            write(options, out);
        }
    } catch (const Failure& failure) {
        std::fprintf(options.err, "tlktool: %s\n", failure.what());
        return Refused;
    } catch (const std::bad_alloc&) {
        std::fprintf(options.err, "tlktool: there is not enough memory\n");
        return Refused;
    }
    // The totals go to the error stream, which leaves the output with finding lines alone.
    if (format == "text")
        std::fprintf(options.err, "%zu error%s, %zu warning%s\n", errors, errors == 1 ? "" : "s",
                     warnings, warnings == 1 ? "" : "s");
    // Warnings alone still count as success.
    return errors > 0 ? Refused : Success;
}

} // namespace parley::tlktool
