#pragma once

#include <string>
#include <vector>

namespace parley::testing {

// Talk-table files that the reader accepts, each showing one thing a converter could lose.
struct TableFixture {
    std::string name;
    std::string bytes;
};

// Small files; `withFullTable` adds a 120000-entry one.
[[nodiscard]] std::vector<TableFixture> tableFixtures(bool withFullTable);

// The PO text with every msgstr "" of a message replaced by a copy of its msgid, as msgen
// does (the header left alone).
[[nodiscard]] std::string asMsgen(const std::string& po);

} // namespace parley::testing
