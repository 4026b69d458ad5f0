/*
 * Answers the list's requests for a cell by looking the entry up in the table at that moment, with
 * no copy of its text. A row outside the table or a column not handled here gives an empty view.
 */
#include "editor/entry_cells.h"

#include <charconv>
#include <cstddef>
#include <cstring>

namespace parley::editor {

std::string_view EntryCells::cellText(int row, int column) const {
    if (row < 0 || static_cast<std::uint32_t>(row) >= table_.entryCount())
        return {};
    const auto index = static_cast<std::uint32_t>(row);
    switch (column) {
    case NumberColumn: {
        // The view points into digits_, without a terminator, and the next number cell overwrites
        // it, so a caller must use or copy it first.
        const auto written = std::to_chars(digits_, digits_ + sizeof digits_, index);
        return {digits_, static_cast<std::size_t>(written.ptr - digits_)};
    }
    case MiscNameColumn:
        return table_.miscNameText(index);
    case TextColumn: {
        // Shown up to the first zero byte; a loaded text may hold one.
        const std::string_view bytes = table_.entryTextBytes(index);
        const void* zero = std::memchr(bytes.data(), '\0', bytes.size());
        return zero == nullptr
                   ? bytes
                   : bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(zero) -
                                                              bytes.data()));
    }
    default:
        return {};
    }
}

} // namespace parley::editor
