#pragma once

#include "editor/table_change.h"

#include <cstdint>

namespace parley::editor {

// The steps' list operations, for a document without a window.
class NoRows final : public EntryRows {
public:
    void appendEntryRows(std::uint32_t, std::uint32_t) override {}
    void deleteEntryRow(std::uint32_t) override {}
    void updateEntryRow(std::uint32_t) override {}
    void hideEntryList() override {}
    void showEntryList() override {}
    void selectEntryRow(std::uint32_t) override {}
};

} // namespace parley::editor
