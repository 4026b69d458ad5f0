#pragma once

#include "cli/commands.h"

#include <optional>
#include <string_view>

namespace parley::tlktool {

// `check --original`: every translation against the original, entry by entry, with the rules
// the editor checks by (talktable/translation_checks.h). Exit 0 with no error, 1 with any error
// or a refused file. `options.format` is "text" (one "FILE:ENTRY: level: message" line each),
// "json" or "github" (workflow annotation lines).
[[nodiscard]] int runCheckAgainstOriginal(const Options& options);

// The kinds that --error-on takes: the core's check kinds and "entries" (an entry count other
// than the original's).
[[nodiscard]] bool knownFindingKind(std::string_view kind) noexcept;
[[nodiscard]] std::string knownFindingKinds();

} // namespace parley::tlktool
