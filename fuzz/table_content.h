#pragma once

#include "talktable/entry_table.h"

#include <cstdint>
#include <string>
#include <vector>

namespace parley::fuzz {

// Everything in a table that a load may change, for before/after comparisons.
struct TableContent {
    std::uint32_t count = 0;
    std::vector<talktable::EntryRecord> records;
    std::vector<std::string> texts;

    bool operator==(const TableContent&) const = default;
};

[[nodiscard]] inline TableContent contentOf(const talktable::EntryTable& table) {
    TableContent content;
    content.count = table.entryCount();
    for (std::uint32_t i = 0; i < content.count; ++i) {
        content.records.push_back(table.entryRecord(i));
        content.texts.emplace_back(table.entryTextBytes(i));
    }
    return content;
}

} // namespace parley::fuzz
