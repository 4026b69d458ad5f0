#include "editor/entry_cells.h"

#include "editor/original_table.h"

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
    case OriginalColumn: {
        if (original_ == nullptr)
            return {};
        const std::optional<talktable::EntryState> state = original_->stateOf(index);
        originalCell_.clear();
        if (state) {
            originalCell_ = entryStateMark(*state);
            originalCell_ += ' ';
        }
        originalCell_ += original_->textUtf8(index);
        return originalCell_;
    }
    default:
        return {};
    }
}

std::string_view EntryCells::cellNote(int row, int column) const {
    if (column != OriginalColumn || original_ == nullptr || row < 0)
        return {};
    const std::optional<talktable::EntryState> state =
        original_->stateOf(static_cast<std::uint32_t>(row));
    return state ? entryStateToolTip(*state) : std::string_view();
}

} // namespace parley::editor
