#pragma once

#include "cli/support.h"

#include <optional>
#include <string>

namespace parley::tlktool {

// The code page that `--encoding` chose for the table loaded from `path`: the one named, or
// with `auto` (`detect`) the one its texts look like (windows-1252 for ASCII alone, where every
// page reads them alike); without either, windows-1252. Throws Failure, saying to name one,
// when the texts look like no windows page or the detector cannot tell.
[[nodiscard]] CodePage chosenPage(std::optional<CodePage> page, bool detect,
                                  const EntryTable& table, const std::string& path,
                                  std::string_view option = "--encoding");

} // namespace parley::tlktool
