/*
 * Finds how far text can be copied unchanged before a byte needs escaping. Where SSE2 is
 * available, blocks of sixteen bytes are tested first and the byte loop finishes the tail, so both
 * must stop at the same bytes.
 */
#include "cli/plain_run.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace parley::tlktool {

namespace {

bool plain(char c, bool quote) noexcept {
    return c >= 0x20 && c < 0x7F && c != '\\' && (!quote || c != '"');
}

} // namespace

std::size_t plainRunEnd(std::string_view bytes, std::size_t from, bool quote) noexcept {
    std::size_t at = from;
#if defined(__SSE2__)
    // As signed bytes, those from 0x80 up are below 0x20 too.
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i del = _mm_set1_epi8(0x7F);
    const __m128i backslash = _mm_set1_epi8('\\');
    // Without `quote` this repeats the backslash, so the fourth comparison adds no stop and the
    // loop needs no branch.
    const __m128i quotes = _mm_set1_epi8(quote ? '"' : '\\');
    for (; at + 16 <= bytes.size(); at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
        const __m128i stop = _mm_or_si128(
            _mm_or_si128(_mm_cmplt_epi8(block, space), _mm_cmpeq_epi8(block, del)),
            _mm_or_si128(_mm_cmpeq_epi8(block, backslash), _mm_cmpeq_epi8(block, quotes)));
        if (const int mask = _mm_movemask_epi8(stop); mask != 0)
            return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    while (at < bytes.size() && plain(bytes[at], quote))
        ++at;
    return at;
}

} // namespace parley::tlktool
