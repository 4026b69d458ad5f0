#pragma once

#include "cli/commands.h"

namespace parley::tlktool {

// `stats`: for each table its entries, texts, words and characters, and with an original
// (`options.original`) how many of the original's texts it has translated, left untranslated
// or empty, as counts and percentages. `options.format` is "text" or "json". Exit 1 when a
// file is refused (the others are still counted).
[[nodiscard]] int runStats(const Options& options);

} // namespace parley::tlktool
