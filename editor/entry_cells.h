#pragma once

#include "shell/list_control.h"
#include "talktable/entry_table.h"

#include <string>
#include <string_view>

namespace parley::editor {

inline constexpr int NumberColumn = 0;
inline constexpr int MiscNameColumn = 1;
inline constexpr int TextColumn = 2;
// Only while an original is open.
inline constexpr int OriginalColumn = 3;

class OriginalTable;

// The entry list's cells, read from the table whenever the list shows one: row i is entry i,
// its number in decimal, its misc name and its text up to the first zero byte. The list thus
// holds no copy of any text; rows past the entries in use show nothing.
class EntryCells final : public shell::ListCellSource {
public:
    explicit EntryCells(const talktable::EntryTable& table) noexcept : table_(table) {}

    [[nodiscard]] std::string_view cellText(int row, int column) const override;
    // The Original column: the entry's state as a mark, then the original's text, in UTF-8;
    // its note says what the state is.
    [[nodiscard]] bool columnIsUtf8(int column) const override { return column == OriginalColumn; }
    [[nodiscard]] std::string_view cellNote(int row, int column) const override;

    // The original the Original column shows; nullptr: none.
    void setOriginal(const OriginalTable* original) noexcept { original_ = original; }

private:
    const talktable::EntryTable& table_;
    const OriginalTable* original_ = nullptr;
    mutable std::string originalCell_;
    // The last number asked for; decimal digits of a 32-bit number fit ten bytes.
    mutable char digits_[10] = {};
};

} // namespace parley::editor
