#pragma once

#include "talktable/code_page.h"
#include "talktable/entry_table.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace parley::editor {

// The simple case folding of one character (what a caseless comparison compares), for the
// letters the Windows code pages 1250 to 1258 hold: Latin, Greek and Cyrillic. Anything else
// is its own fold.
[[nodiscard]] char32_t foldCase(char32_t character) noexcept;

// Case folding of a code page's bytes: two bytes fold alike exactly when their characters
// have the same fold.
class CaseFolding {
public:
    // Every byte is its own fold: a search that matches case.
    [[nodiscard]] static const CaseFolding& exact() noexcept;
    // Folding over a code page that maps each byte to its character.
    template <class Decode> [[nodiscard]] static CaseFolding forCodePage(Decode decode) {
        std::array<char32_t, 256> characters{};
        for (unsigned byte = 0; byte < 256; ++byte)
            characters[byte] = decode(static_cast<unsigned char>(byte));
        return CaseFolding(characters);
    }
    // The folding of one of the code pages a table's texts may be in.
    [[nodiscard]] static const CaseFolding& of(talktable::CodePage page);

    [[nodiscard]] unsigned char fold(unsigned char byte) const noexcept { return folds_[byte]; }
    [[nodiscard]] std::string fold(std::string_view bytes) const;

private:
    CaseFolding() noexcept;
    explicit CaseFolding(const std::array<char32_t, 256>& characters) noexcept;

    // The lowest byte of each byte's class stands for the class.
    std::array<unsigned char, 256> folds_{};
};

// Looks for one text in many, under a case folding; built once per search so that each text
// costs one pass with few comparisons per byte.
class TextMatcher {
public:
    // Precondition: the folding outlives the matcher.
    TextMatcher(std::string_view needle, const CaseFolding& folding);

    // The first place in hay where the needle starts, or npos. An empty needle is found
    // nowhere.
    [[nodiscard]] std::size_t find(std::string_view hay) const noexcept;
    [[nodiscard]] bool foundIn(std::string_view hay) const noexcept {
        return find(hay) != std::string_view::npos;
    }

private:
    // Up to this many bytes fold alike in any code page (e.g. Greek sigma).
    static constexpr std::size_t MaxVariants = 4;
    struct Variants {
        std::array<unsigned char, MaxVariants> bytes{};
        std::size_t count = 0;
    };

    [[nodiscard]] bool matchesAt(const unsigned char* at) const noexcept;
    [[nodiscard]] std::size_t findScalar(const unsigned char* hay, std::size_t from,
                                         std::size_t size) const noexcept;

    const CaseFolding& folding_;
    std::string folded_; // the needle, folded
    Variants first_;     // the bytes that fold to the needle's first byte
    Variants last_;      // ... and to its last
    bool blockScan_ = true;
};

struct FindQuery {
    std::string text; // bytes in the table's code page
    bool matchCase = false;
    bool miscNamesOnly = false;
};

enum class FindDirection { Forward, Backward };

// The next entry after `from` (before it, going backward), round the end of the table and
// back to `from` itself, whose misc name, or unless miscNamesOnly whose text, holds the
// query's text as the list shows them (a text up to its first zero byte). Without `from` the
// search starts at the first entry (the last, backward). Nothing when no entry holds it or
// the text is empty. `folding` is the code page's (used unless matchCase).
[[nodiscard]] std::optional<std::uint32_t>
findEntry(const talktable::EntryTable& table, const FindQuery& query, const CaseFolding& folding,
          std::optional<std::uint32_t> from, FindDirection direction);

} // namespace parley::editor
