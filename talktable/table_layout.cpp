/*
 * Measures how a file's layout differs from what a save would write, using only text places,
 * header bytes and a length it is given. Two of the layoutOf overloads go through layoutFrom,
 * where measureTexts finds gaps, overlaps and the end of the texts; the third takes gaps its
 * caller already counted. All three end in finished, which adds the header's fields and the
 * trailing bytes. Text positions stay relative to the text data until finished adds
 * textDataOffset.
 */
#include "talktable/table_layout.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace parley::talktable {
namespace {

// Half-open, in 64 bits, so that a 32-bit offset plus a 32-bit size cannot wrap.
struct Span {
    std::uint64_t start;
    std::uint64_t end;
};

// The place of text i, from a table's records or from places read.
struct RecordPlaces {
    const EntryTable& table;
    [[nodiscard]] TextPlace operator()(std::uint32_t i) const noexcept {
        const EntryRecord& record = table.entryRecord(i);
        return {record.stringOffset(), record.stringSize()};
    }
};

struct ReadPlaces {
    const TextPlace* places;
    [[nodiscard]] TextPlace operator()(std::uint32_t i) const noexcept { return places[i]; }
};

// The first pass counts into locals and leaves `layout` alone, so the second can start from zero
// when a text breaks the order. Texts at 0 (5 bytes) and 8 (4 bytes) give one gap of 3 bytes and
// textEnd 12.
template <typename Places>
void measureTexts(const Places& placeOf, std::uint32_t count, TableLayout& layout,
                  std::uint64_t& textEnd) {
    // Texts in order and apart, each starting where the one before it ended or later, as a
    // save writes them, need no sorting: the gaps are counted as they come.
    std::uint64_t coveredTo = 0;
    std::uint32_t gaps = 0;
    std::uint64_t gapBytes = 0;
    bool apart = true;
    for (std::uint32_t i = 0; i < count && apart; ++i) {
        const TextPlace place = placeOf(i);
        const std::uint32_t size = place.size;
        if (size == 0)
            continue; // an empty text takes no byte from anywhere
        const std::uint64_t start = place.offset;
        apart = start >= coveredTo;
        if (start > coveredTo) {
            ++gaps;
            gapBytes += start - coveredTo;
        }
        coveredTo = start + size;
    }
    if (apart) {
        layout.gaps = gaps;
        layout.gapBytes = gapBytes;
        textEnd = coveredTo;
        return;
    }

    std::vector<Span> spans;
    spans.reserve(count);
    std::uint64_t previousStart = 0;
    bool anyBefore = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const TextPlace place = placeOf(i);
        const std::uint32_t size = place.size;
        if (size == 0)
            continue;
        const std::uint64_t start = place.offset;
        // Must run before the sort, while entry order is still known. Each start is compared with
        // the largest so far: starts 10, 0, 5 count two.
        if (anyBefore && start < previousStart)
            ++layout.outOfOrder;
        previousStart = std::max(previousStart, start);
        anyBefore = true;
        spans.push_back({start, start + size});
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
        // Ties go by end, so identical spans become neighbours and the check for shared texts need
        // only look one back.
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
    coveredTo = 0;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const Span& span = spans[i];
        // Spans 0-4, 0-4, 2-6, 9-10 give one shared text, one overlapping, and one gap of 3 bytes.
        if (i > 0 && span.start == spans[i - 1].start && span.end == spans[i - 1].end)
            ++layout.sharedTexts;
        else if (span.start < coveredTo)
            ++layout.overlappingTexts;
        else if (span.start > coveredTo) {
            ++layout.gaps;
            layout.gapBytes += span.start - coveredTo;
        }
        // A text inside a longer one must not pull the end back: after 0-10, 2-4 leaves 10.
        coveredTo = std::max(coveredTo, span.end);
    }
    textEnd = coveredTo;
}

} // namespace

bool TableLayout::signatureAsWritten() const noexcept {
    return std::memcmp(signature.data(), Signature, sizeof Signature) == 0;
}

std::uint32_t TableLayout::textDataOffsetAsWritten(std::uint32_t count) const noexcept {
    return static_cast<std::uint32_t>(HeaderSize + std::uint64_t{EntryRecord::Size} * count);
}

// gapBytes needs no test, as it grows only together with gaps.
bool TableLayout::asWritten(std::uint32_t count) const noexcept {
    return signatureAsWritten() && unusedField == 0 &&
           textDataOffset == textDataOffsetAsWritten(count) && outOfOrder == 0 &&
           sharedTexts == 0 && overlappingTexts == 0 && gaps == 0 && trailingBytes == 0;
}

namespace {

// The header's fields, the file's length, and what follows from where the texts end.
TableLayout finished(const unsigned char (&header)[HeaderSize], std::uint64_t fileSize,
                     std::uint32_t count, TableLayout layout, std::uint64_t textEnd) {
    std::memcpy(layout.signature.data(), header, layout.signature.size());
    layout.unusedField = loadLittle32(header + 8);
    layout.textDataOffset = loadLittle32(header + 16);
    layout.fileSize = fileSize;
    const std::uint64_t recordsEnd = HeaderSize + std::uint64_t{EntryRecord::Size} * count;
    // A textEnd of 0 means no text takes any bytes, so the header's textDataOffset is ignored and
    // the records end the table.
    const std::uint64_t end =
        std::max(recordsEnd, textEnd > 0 ? layout.textDataOffset + textEnd : 0);
    // Unsigned: without the test, a length short of `end` would wrap to a huge count.
    layout.trailingBytes = layout.fileSize > end ? layout.fileSize - end : 0;
    return layout;
}

template <typename Places>
TableLayout layoutFrom(const unsigned char (&header)[HeaderSize], std::uint64_t fileSize,
                       const Places& placeOf, std::uint32_t count) {
    TableLayout layout;
    std::uint64_t textEnd = 0;
    measureTexts(placeOf, count, layout, textEnd);
    return finished(header, fileSize, count, layout, textEnd);
}

} // namespace

TableLayout layoutOf(const unsigned char (&header)[HeaderSize], std::uint64_t fileSize,
                     const EntryTable& table) {
    return layoutFrom(header, fileSize, RecordPlaces{table}, table.entryCount());
}

// The order and overlap counts keep their zeros, which holds only if the texts really lay in order
// and apart.
TableLayout layoutOf(const unsigned char (&header)[HeaderSize], std::uint64_t fileSize,
                     std::uint32_t count, const TextsApart& texts) {
    TableLayout layout;
    layout.gaps = texts.gaps;
    layout.gapBytes = texts.gapBytes;
    return finished(header, fileSize, count, layout, texts.end);
}

TableLayout layoutOf(const unsigned char (&header)[HeaderSize], std::uint64_t fileSize,
                     const TextPlace* places, std::uint32_t count) {
    return layoutFrom(header, fileSize, ReadPlaces{places}, count);
}

} // namespace parley::talktable
