#pragma once

#include "talktable/entry_table.h"

#include <array>
#include <cstdint>

namespace parley::talktable {

// How a file that loaded lays out its table, in the ways a save would write differently.
// Read-only: the header's bytes and the file's length, with the loaded records' offsets.
struct TableLayout {
    std::array<char, 8> signature{};  // the file's first 8 bytes; a save writes "TLK V3.0"
    std::uint32_t unusedField = 0;    // the field at offset 8; a save writes 0
    std::uint32_t textDataOffset = 0; // a save writes 20 + 40 n
    std::uint64_t fileSize = 0;

    std::uint32_t outOfOrder = 0;       // texts that start before an earlier entry's text
    std::uint32_t sharedTexts = 0;      // texts at exactly the place of another entry's text
    std::uint32_t overlappingTexts = 0; // texts that overlap another one without being it
    std::uint32_t gaps = 0;             // stretches of text data that no text covers
    std::uint64_t gapBytes = 0;
    std::uint64_t trailingBytes = 0; // after the last text (or the records, without texts)

    [[nodiscard]] bool signatureAsWritten() const noexcept;
    [[nodiscard]] std::uint32_t textDataOffsetAsWritten(std::uint32_t count) const noexcept;
    // True when a save of the unchanged table would give back the same bytes.
    [[nodiscard]] bool asWritten(std::uint32_t count) const noexcept;

    friend bool operator==(const TableLayout&, const TableLayout&) = default;
};

// The layout of a file that loaded into `table` (its records as read), from the header bytes
// and length that TalkTableFile saw while reading it: nothing is read again.
[[nodiscard]] TableLayout layoutOf(const unsigned char (&header)[HeaderSize],
                                   std::uint64_t fileSize, const EntryTable& table);
// Where a record says its text lies: its stringOffset and stringSize.
struct TextPlace {
    std::uint32_t offset;
    std::uint32_t size;
};
// Texts that a reader saw lie in order and apart, each starting where the one before it ended
// or later: the gaps it counted as they passed (from the start of the text data on), and
// where the last one ends, relative to the text data.
struct TextsApart {
    std::uint32_t gaps = 0;
    std::uint64_t gapBytes = 0;
    std::uint64_t end = 0;
};
[[nodiscard]] TableLayout layoutOf(const unsigned char (&header)[HeaderSize],
                                   std::uint64_t fileSize, std::uint32_t count,
                                   const TextsApart& texts);
// The same from the places that the file's `count` records name, as read.
[[nodiscard]] TableLayout layoutOf(const unsigned char (&header)[HeaderSize],
                                   std::uint64_t fileSize, const TextPlace* places,
                                   std::uint32_t count);

} // namespace parley::talktable
