#include "editor/entry_filter.h"

#include "editor/entry_filter_workers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <functional>

namespace parley::editor {
namespace {

// Whether the matcher finds its text in `text` as the list shows it, up to its first zero byte.
// The needle holds no zero byte, so the first place found counts only before one.
bool foundInShown(const TextMatcher& matcher, std::string_view text) {
    const std::size_t at = matcher.find(text);
    return at != std::string_view::npos && std::memchr(text.data(), 0, at) == nullptr;
}

// The typed text as a matcher in one code page: none when the page cannot hold all of it, for
// then no text in that page holds it.
void matchIn(std::optional<TextMatcher>& matcher, talktable::CodePage page,
             std::string_view typedUtf8) {
    const talktable::EncodedText encoded = talktable::encodeUtf8Exactly(page, typedUtf8);
    if (encoded.status == talktable::EncodedText::Status::Ok)
        matcher.emplace(encoded.bytes, CaseFolding::of(page));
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

EntryFilter::EntryFilter(std::string_view typedUtf8, FilterChoice choice, talktable::CodePage page,
                         const FilterOriginal* original)
    : hasText_(!typedUtf8.empty()),
      choice_(original != nullptr && original->state ? choice : FilterChoice::All),
      original_(original) {
    if (!hasText_)
        return;
    matchIn(matcher_, page, typedUtf8);
    if (original_ != nullptr && original_->text) {
        samePage_ = original_->page == page;
        if (!samePage_)
            matchIn(originalMatcher_, original_->page, typedUtf8);
    }
    // Entry numbers have at most ten digits.
    digits_ = typedUtf8.size() <= 10 && std::all_of(typedUtf8.begin(), typedUtf8.end(),
                                                    [](char c) { return c >= '0' && c <= '9'; });
}

bool EntryFilter::passes(const talktable::EntryTable& table, std::uint32_t index) const {
    if (choice_ != FilterChoice::All && original_->state(index) != stateOf(choice_))
        return false;
    if (!hasText_)
        return true;
    if (matcher_) {
        if (digits_) {
            std::array<char, 12> digits{};
            const auto number = std::to_chars(digits.data(), digits.data() + digits.size(), index);
            if (matcher_->foundIn(std::string_view(
                    digits.data(), static_cast<std::size_t>(number.ptr - digits.data()))))
                return true;
        }
        if (matcher_->foundIn(table.miscNameText(index)) ||
            foundInShown(*matcher_, table.entryTextBytes(index)))
            return true;
    }
    const TextMatcher* inOriginal = samePage_ ? (matcher_ ? &*matcher_ : nullptr)
                                              : (originalMatcher_ ? &*originalMatcher_ : nullptr);
    return inOriginal != nullptr && foundInShown(*inOriginal, original_->text(index));
}

void EntryFilter::markHidden(const talktable::EntryTable& table,
                             std::span<std::uint8_t> shown) const {
    const std::size_t count = std::min<std::size_t>(shown.size(), table.entryCount());
    std::fill(shown.begin() + static_cast<std::ptrdiff_t>(count), shown.end(), std::uint8_t{0});
    if (passesAll())
        return;
    const std::function<void(std::size_t, std::size_t)> mark = [&](std::size_t first,
                                                                   std::size_t last) {
        for (std::size_t i = first; i < last; ++i)
            if (!passes(table, static_cast<std::uint32_t>(i)))
                shown[i] = 0;
    };
    // A keystroke over a full table must stay within a frame: a large table in chunks on the
    // threads kept for it, a small one here.
    constexpr std::size_t Chunk = 2048;
    if (count <= 4 * Chunk)
        mark(0, count);
    else
        FilterWorkers::shared().run(count, Chunk, mark);
}

} // namespace parley::editor
