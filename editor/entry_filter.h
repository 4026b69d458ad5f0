#pragma once

#include "editor/find_text.h"
#include "talktable/entry_table.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace parley::editor {

// The states the filter can choose among, where an original is open beside the table.
enum class FilterState { Untranslated, Translated, Empty };

// What the filter asks of an original open beside the table: the state of an entry (nothing
// for one the choices do not name, such as an entry past the original's last) and the
// original's text of an entry, in the table's code page (empty for none). Both are asked from
// several threads at once, and must only read.
struct FilterOriginal {
    std::function<std::optional<FilterState>(std::uint32_t)> state;
    std::function<std::string_view(std::uint32_t)> text;
};

// The filter bar's choice of state: all entries, or those in one state.
enum class FilterChoice { All, Untranslated, Translated, Empty };

// The filter bar's choices, in the order the bar lists them.
[[nodiscard]] const std::vector<std::string>& filterChoiceLabels();

// Which entries the filter bar lets through: those whose number, misc name or text (as the
// list shows it, up to its first zero byte), or original text when an original is given,
// holds the typed text, with case ignored as Find ignores it; and, with a choice of state, are
// in that state. An empty text lets every entry of the chosen state through.
class EntryFilter {
public:
    // Precondition: the folding and the original (when given) outlive the filter.
    EntryFilter(std::string_view text, FilterChoice choice, const CaseFolding& folding,
                const FilterOriginal* original);

    // Whether the filter lets every entry through (no text and no choice of state).
    [[nodiscard]] bool passesAll() const noexcept {
        return !matcher_ && choice_ == FilterChoice::All;
    }
    [[nodiscard]] bool passes(const talktable::EntryTable& table, std::uint32_t index) const;
    // Sets shown[i] to 0 for each entry i the filter keeps out (entries past the table's end
    // too), over several threads for a large table.
    void markHidden(const talktable::EntryTable& table, std::span<std::uint8_t> shown) const;

private:
    std::optional<TextMatcher> matcher_;
    bool digits_ = false; // the text is all digits, so may be found in an entry's number
    FilterChoice choice_;
    const FilterOriginal* original_;
};

} // namespace parley::editor
