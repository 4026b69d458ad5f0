#pragma once

#include "talktable/code_page.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace parley::tlktool {

inline constexpr const char* ToolVersion = "1.1";

inline constexpr int Success = 0;
inline constexpr int Refused = 1;    // a file refused, an import or export failed, tables differ
inline constexpr int UsageError = 2; // and, for diff, any error

// What the command line gave; each command reads the fields it has.
struct Options {
    std::string input;
    std::vector<std::string> inputs;
    std::string other;
    std::string output;
    std::string base;
    std::string format;
    std::optional<talktable::CodePage> page;
    bool detectPage = false; // --encoding auto: the page the table's texts look like
    // check and stats against an original: the table, its code page, and the limits.
    std::string original;
    std::optional<talktable::CodePage> originalPage;
    bool detectOriginalPage = false;
    std::optional<double> maxRatio;
    std::optional<std::size_t> maxBytes;
    std::vector<std::string> errorOn; // check findings' kinds raised to errors
    // import --base: the base's code page (CSV) and what to do with what the target's cannot hold.
    std::optional<talktable::CodePage> basePage;
    bool detectBasePage = false;
    bool keepOriginalBytes = false;
    bool strict = false;
    bool skipZeroTexts = false;
    std::FILE* out = stdout;
    std::FILE* err = stderr;
};

[[nodiscard]] int runInfo(const Options& options);
[[nodiscard]] int runCheck(const Options& options);
[[nodiscard]] int runDump(const Options& options);
[[nodiscard]] int runExport(const Options& options);
[[nodiscard]] int runImport(const Options& options);
[[nodiscard]] int runDiff(const Options& options);

} // namespace parley::tlktool
