#pragma once

#include "editor/find_text.h"
#include "talktable/code_page.h"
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
// original's text of an entry as it is stored, in the original's own code page `page` (empty
// for none). Both are asked from several threads at once, and must only read.
struct FilterOriginal {
    std::function<std::optional<FilterState>(std::uint32_t)> state;
    std::function<std::string_view(std::uint32_t)> text;
    talktable::CodePage page = talktable::CodePage::Windows1252;
};

// The filter bar's choice of state: all entries, or those in one state.
enum class FilterChoice { All, Untranslated, Translated, Empty };

// The filter bar's choices, in the order the bar lists them.
[[nodiscard]] const std::vector<std::string>& filterChoiceLabels();

// Which entries the filter bar lets through: those whose number, misc name or text (as the
// list shows it, up to its first zero byte), or original text when an original is given,
// holds the typed text, with case ignored as Find ignores it; and, with a choice of state, are
// in that state. An empty text lets every entry of the chosen state through.
//
// The typed text is characters (UTF-8), looked for in each table's own code page: the
// table's texts are searched as bytes of `page`, the original's as bytes of its page, each
// under that page's case folding, so no text is converted while the filter runs. A typed
// character a code page cannot hold is in none of that table's texts.
class EntryFilter {
public:
    // Precondition: the original (when given) outlives the filter.
    EntryFilter(std::string_view typedUtf8, FilterChoice choice, talktable::CodePage page,
                const FilterOriginal* original);

    // Whether the filter lets every entry through (no text and no choice of state).
    [[nodiscard]] bool passesAll() const noexcept {
        return !hasText_ && choice_ == FilterChoice::All;
    }
    [[nodiscard]] bool passes(const talktable::EntryTable& table, std::uint32_t index) const;
    // Sets shown[i] to 0 for each entry i the filter keeps out (entries past the table's end
    // too), over several threads for a large table.
    void markHidden(const talktable::EntryTable& table, std::span<std::uint8_t> shown) const;

private:
    bool hasText_ = false;
    std::optional<TextMatcher> matcher_;         // in the table's texts; none: in none of them
    std::optional<TextMatcher> originalMatcher_; // in the original's, when its page is another
    bool samePage_ = false; // the original's texts are in the table's page: matcher_ for both
    bool digits_ = false;   // the text is all digits, so may be found in an entry's number
    FilterChoice choice_;
    const FilterOriginal* original_;
};

} // namespace parley::editor
