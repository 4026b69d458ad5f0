#include "editor/entry_filter.h"

#include <array>
#include <charconv>
#include <cstring>

namespace parley::editor {
namespace {

// The text up to its first zero byte, as the list shows it.
std::string_view shownText(std::string_view text) {
    const void* zero = std::memchr(text.data(), 0, text.size());
    return zero == nullptr ? text
                           : text.substr(0, static_cast<std::size_t>(
                                                static_cast<const char*>(zero) - text.data()));
}

std::optional<FilterState> stateOf(FilterChoice choice) {
    switch (choice) {
    case FilterChoice::Untranslated:
        return FilterState::Untranslated;
    case FilterChoice::Translated:
        return FilterState::Translated;
    case FilterChoice::Empty:
        return FilterState::Empty;
    case FilterChoice::All:
        break;
    }
    return std::nullopt;
}

} // namespace

const std::vector<std::string>& filterChoiceLabels() {
    static const std::vector<std::string> labels{"All", "Untranslated", "Translated", "Empty"};
    return labels;
}

EntryFilter::EntryFilter(std::string_view text, FilterChoice choice, const CaseFolding& folding,
                         const FilterOriginal* original)
    : choice_(original != nullptr && original->state ? choice : FilterChoice::All),
      original_(original) {
    if (!text.empty())
        matcher_.emplace(text, folding);
}

bool EntryFilter::passes(const talktable::EntryTable& table, std::uint32_t index) const {
    if (choice_ != FilterChoice::All && original_->state(index) != stateOf(choice_))
        return false;
    if (!matcher_)
        return true;
    std::array<char, 12> digits{};
    const auto number = std::to_chars(digits.data(), digits.data() + digits.size(), index);
    if (matcher_->foundIn(
            std::string_view(digits.data(), static_cast<std::size_t>(number.ptr - digits.data()))))
        return true;
    if (matcher_->foundIn(table.miscNameText(index)) ||
        matcher_->foundIn(shownText(table.entryTextBytes(index))))
        return true;
    return original_ != nullptr && original_->text &&
           matcher_->foundIn(shownText(original_->text(index)));
}

} // namespace parley::editor
