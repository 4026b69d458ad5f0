/*
 * Finds the next table entry that holds a query, comparing bytes of the table's code page under a
 * case folding. The case rules for characters are turned once into a 256-byte table, so the
 * matcher compares bytes without decoding them. findEntry builds one matcher per search and runs
 * it over the entries as a ring. The matcher sifts places 16 bytes at a time where SSE2 is
 * available, then tries the remaining places one by one, and gives the leftmost match either way.
 */
#include "editor/find_text.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace parley::editor {

char32_t foldCase(char32_t c) noexcept {
    if (c < 0x80)
        return c >= U'A' && c <= U'Z' ? c + 0x20 : c;
    if (c < 0x100) {
        if (c == 0xB5) // micro sign: folds to Greek mu
            return 0x3BC;
        // 0xD7, the multiplication sign, sits among the capitals and has no small form; ending at
        // 0xDE keeps sharp s (0xDF) its own fold.
        return c >= 0xC0 && c <= 0xDE && c != 0xD7 ? c + 0x20 : c;
    }
    if (c < 0x180) { // Latin Extended-A: capitals and small letters in pairs
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149)
            return c; // dotted I, dotless i, kra, n preceded by apostrophe: no simple fold
        if (c == 0x178)
            return 0xFF; // Y with diaeresis
        if (c == 0x17F)
            return U's'; // long s
        // Most pairs start on an even code (0x100, 0x101). In these two stretches the capital is
        // odd, so 0x139 gives 0x13A.
        const bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        const bool capital = oddCapitals ? (c % 2 == 1) : (c % 2 == 0);
        return capital ? c + 1 : c;
    }
    if (c == 0x1A0 || c == 0x1AF) // Vietnamese O and U with horn
        return c + 1;
    if (c >= 0x386 && c <= 0x3AB) { // Greek capitals
        switch (c) {
        case 0x386:
            return 0x3AC;
        case 0x388:
        case 0x389:
        case 0x38A:
            return c + 0x25;
        case 0x38C:
            return 0x3CC;
        case 0x38E:
        case 0x38F:
            return c + 0x3F;
        default:
            // 0x390 is already a small letter and 0x3A2 is unassigned; shifting the latter would
            // land on final sigma, 0x3C2.
            return c >= 0x391 && c != 0x3A2 ? c + 0x20 : c;
        }
    }
    // Capital sigma gives 0x3A3 + 0x20 = 0x3C3, so this puts all three sigmas in one class.
    if (c == 0x3C2) // final sigma
        return 0x3C3;
    if (c >= 0x400 && c <= 0x40F) // Cyrillic capitals
        return c + 0x50;
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    if (c == 0x490) // Ukrainian ghe with upturn
        return 0x491;
    return c;
}

CaseFolding::CaseFolding() noexcept {
    for (unsigned byte = 0; byte < 256; ++byte)
        folds_[byte] = static_cast<unsigned char>(byte);
}

CaseFolding::CaseFolding(const std::array<char32_t, 256>& characters) noexcept {
    for (unsigned byte = 0; byte < 256; ++byte) {
        const char32_t fold = foldCase(characters[byte]);
        unsigned first = 0;
        // Stops at `byte` itself at the latest, so the index stays in range. In an ASCII-based
        // page both "A" (0x41) and "a" (0x61) get 0x41.
        while (foldCase(characters[first]) != fold)
            ++first;
        folds_[byte] = static_cast<unsigned char>(first);
    }
}

const CaseFolding& CaseFolding::exact() noexcept {
    static const CaseFolding folding;
    return folding;
}

const CaseFolding& CaseFolding::of(talktable::CodePage page) {
    using talktable::AllCodePages;
    // Built for all pages on the first call and kept for the whole run, so returned references
    // stay valid for matchers.
    static const auto foldings = []<std::size_t... Index>(std::index_sequence<Index...>) {
        return std::array<CaseFolding, sizeof...(Index)>{forCodePage([](unsigned char byte) {
            return talktable::decodeByte(AllCodePages[Index], byte);
        })...};
    }
    (std::make_index_sequence<AllCodePages.size()>{});
    const auto* at = std::find(AllCodePages.begin(), AllCodePages.end(), page);
    // A page that is not in the list gives the index size() % size() = 0, the first page's
    // folding, instead of a read past the end.
    return foldings[static_cast<std::size_t>(at - AllCodePages.begin()) % AllCodePages.size()];
}

std::string CaseFolding::fold(std::string_view bytes) const {
    std::string folded(bytes);
    for (char& c : folded)
        c = static_cast<char>(fold(static_cast<unsigned char>(c)));
    return folded;
}

TextMatcher::TextMatcher(std::string_view needle, const CaseFolding& folding)
    : folding_(folding), folded_(folding.fold(needle)) {
    // front() and back() need a byte to read; find() turns an empty needle away before it uses the
    // variants.
    if (folded_.empty())
        return;
    const auto front = static_cast<unsigned char>(folded_.front());
    const auto back = static_cast<unsigned char>(folded_.back());
    for (unsigned byte = 0; byte < 256; ++byte) {
        const unsigned char fold = folding.fold(static_cast<unsigned char>(byte));
        for (auto [wanted, forms] : {std::pair{front, &first_}, std::pair{back, &last_}}) {
            if (fold != wanted)
                continue;
            if (forms->count < MaxVariants)
                forms->bytes[forms->count] = static_cast<unsigned char>(byte);
            // Counts on past MaxVariants although no more bytes are stored, because blockScan_ is
            // decided from the true count.
            ++forms->count;
        }
    }
    // More forms of one letter than the block scan compares: byte by byte instead.
    blockScan_ = first_.count <= MaxVariants && last_.count <= MaxVariants;
}

// The caller must ensure that folded_.size() bytes are readable from `at`.
bool TextMatcher::matchesAt(const unsigned char* at) const noexcept {
    for (std::size_t k = 0; k < folded_.size(); ++k)
        if (folding_.fold(at[k]) != static_cast<unsigned char>(folded_[k]))
            return false;
    return true;
}

std::size_t TextMatcher::findScalar(const unsigned char* hay, std::size_t from,
                                    std::size_t size) const noexcept {
    const std::size_t length = folded_.size();
    const auto front = static_cast<unsigned char>(folded_.front());
    // Adding to `at`, rather than subtracting length from size, avoids unsigned wraparound when
    // the text is shorter than the needle.
    for (std::size_t at = from; at + length <= size; ++at)
        if (folding_.fold(hay[at]) == front && matchesAt(hay + at))
            return at;
    return std::string_view::npos;
}

#if defined(__SSE2__)
namespace {

// 16 bytes at a time: the places where the first byte and the last byte of the needle (in any
// of their case forms) both stand, checked in full only there.
template <std::size_t N> struct BlockScan {
    __m128i first[N];
    __m128i last[N];

    template <class Bytes> BlockScan(const Bytes& firstBytes, const Bytes& lastBytes) {
        for (std::size_t v = 0; v < N; ++v) {
            // Unused slots repeat the first form, which changes nothing.
            const std::size_t fv = v < firstBytes.count ? v : 0;
            const std::size_t lv = v < lastBytes.count ? v : 0;
            first[v] = _mm_set1_epi8(static_cast<char>(firstBytes.bytes[fv]));
            last[v] = _mm_set1_epi8(static_cast<char>(lastBytes.bytes[lv]));
        }
    }

    // Bit i of the result is set when at[i] can start the needle and at[i + lastOffset] can end
    // it. Reads lastOffset + 16 bytes from `at`; the bytes between the two ends are not compared
    // here.
    [[nodiscard]] unsigned candidates(const unsigned char* at, std::size_t lastOffset) const {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + lastOffset));
        __m128i heads = _mm_cmpeq_epi8(a, first[0]);
        __m128i tails = _mm_cmpeq_epi8(b, last[0]);
        for (std::size_t v = 1; v < N; ++v) {
            heads = _mm_or_si128(heads, _mm_cmpeq_epi8(a, first[v]));
            tails = _mm_or_si128(tails, _mm_cmpeq_epi8(b, last[v]));
        }
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(heads, tails)));
    }
};

} // namespace
#endif

std::size_t TextMatcher::find(std::string_view hayText) const noexcept {
    const std::size_t length = folded_.size();
    const std::size_t size = hayText.size();
    if (length == 0 || length > size)
        return std::string_view::npos;
    const auto* hay = reinterpret_cast<const unsigned char*>(hayText.data());
    std::size_t at = 0;
#if defined(__SSE2__)
    const std::size_t lastOffset = length - 1;
    // At least one full block must fit, counting the second load, which starts lastOffset bytes
    // further on.
    if (blockScan_ && size >= lastOffset + 16) {
        const auto scan = [&](const auto& blocks) -> std::size_t {
            // `at` is shared with the scalar scan below. With length 5 and size 40, blocks run at
            // 0 and 16; the next would need 52 bytes, so `at` stops at 32 and findScalar tries 32
            // to 35.
            for (; at + lastOffset + 16 <= size; at += 16) {
                // Clearing the lowest set bit each round visits candidates from left to right, so
                // the first full match is the leftmost.
                for (unsigned mask = blocks.candidates(hay + at, lastOffset); mask != 0;
                     mask &= mask - 1) {
                    const auto place = at + static_cast<std::size_t>(__builtin_ctz(mask));
                    if (matchesAt(hay + place))
                        return place;
                }
            }
            return std::string_view::npos;
        };
        // Two forms cover a letter with one capital and one small byte, which saves comparisons;
        // the wider scan serves classes such as sigma.
        const std::size_t found = first_.count <= 2 && last_.count <= 2
                                      ? scan(BlockScan<2>(first_, last_))
                                      : scan(BlockScan<MaxVariants>(first_, last_));
        if (found != std::string_view::npos)
            return found;
    }
#endif
    return findScalar(hay, at, size);
}

namespace {

// Whether entry `index` holds the matcher's text where the list shows it.
bool entryMatches(const talktable::EntryTable& table, std::uint32_t index,
                  const TextMatcher& matcher, bool miscNamesOnly) {
    if (matcher.foundIn(table.miscNameText(index)))
        return true;
    if (miscNamesOnly)
        return false;
    const std::string_view text = table.entryTextBytes(index);
    const std::size_t at = matcher.find(text);
    // The list shows a text up to its first zero byte; the needle holds none, so the first
    // place found counts only before it.
    return at != std::string_view::npos && std::memchr(text.data(), 0, at) == nullptr;
}

} // namespace

std::optional<std::uint32_t> findEntry(const talktable::EntryTable& table, const FindQuery& query,
                                       const CaseFolding& folding,
                                       std::optional<std::uint32_t> from, FindDirection direction) {
    const std::uint32_t count = table.entryCount();
    if (query.text.empty() || count == 0)
        return std::nullopt;
    // Both choices are references to objects that outlive this local matcher, which keeps a
    // reference and no copy.
    const TextMatcher matcher(query.text, query.matchCase ? CaseFolding::exact() : folding);
    // A row beyond the table counts as no starting row.
    if (from && *from >= count)
        from.reset();
    const bool forward = direction == FindDirection::Forward;
    // The first entry to look at; every entry is looked at once.
    std::uint32_t index = 0;
    // With 10 entries, forward from 9 starts at 0 and backward from 0 at (0 + 9) % 10 = 9. Adding
    // count - 1 avoids going below zero, and `from` itself comes last in the ring.
    if (from)
        index = forward ? (*from + 1) % count : (*from + count - 1) % count;
    else
        index = forward ? 0 : count - 1;
    for (std::uint32_t looked = 0; looked < count; ++looked) {
        if (entryMatches(table, index, matcher, query.miscNamesOnly))
            return index;
        index =
            forward ? (index + 1 == count ? 0 : index + 1) : (index == 0 ? count - 1 : index - 1);
    }
    return std::nullopt;
}

} // namespace parley::editor
