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

// What every table must keep, however it was filled: each entry holds stringSize bytes of text,
// with a zero after them. Empty when it does.
[[nodiscard]] inline std::string textsProblem(const talktable::EntryTable& table) {
    for (std::uint32_t i = 0; i < table.entryCount(); ++i) {
        const std::uint32_t size = table.entryRecord(i).stringSize();
        if (table.entryTextBytes(i).size() != size)
            return "entry " + std::to_string(i) + " does not hold stringSize bytes";
        if (table.entryText(i)[size] != '\0')
            return "the text of entry " + std::to_string(i) + " is not followed by a zero";
    }
    return {};
}

} // namespace parley::fuzz
