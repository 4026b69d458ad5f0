#pragma once

#include "cli/support.h"
#include "tests/talktable/test_support.h"

#include <memory>
#include <string>

namespace parley::testing {

// The table that `bytes` load as through tlktool, written to the folder's "in.tlk" first.
// Only for targets that link tlktool's library.
[[nodiscard]] inline std::unique_ptr<talktable::EntryTable> loadedTable(const TempFolder& folder,
                                                                        const std::string& bytes) {
    writeFile(folder.file("in.tlk"), bytes);
    auto table = std::make_unique<talktable::EntryTable>();
    tlktool::loadTable(folder.file("in.tlk"), *table);
    return table;
}

} // namespace parley::testing
