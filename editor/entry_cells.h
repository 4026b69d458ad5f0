#pragma once

#include "shell/list_control.h"
#include "talktable/entry_table.h"

#include <string_view>

namespace parley::editor {

inline constexpr int NumberColumn = 0;
inline constexpr int MiscNameColumn = 1;
inline constexpr int TextColumn = 2;

// The entry list's cells, read from the table whenever the list shows one: row i is entry i,
// its number in decimal, its misc name and its text up to the first zero byte. The list thus
// holds no copy of any text; rows past the entries in use show nothing.
class EntryCells final : public shell::ListCellSource {
public:
    explicit EntryCells(const talktable::EntryTable& table) noexcept : table_(table) {}

    [[nodiscard]] std::string_view cellText(int row, int column) const override;

private:
    const talktable::EntryTable& table_;
    // The last number asked for; decimal digits of a 32-bit number fit ten bytes.
    mutable char digits_[10] = {};
};

} // namespace parley::editor
