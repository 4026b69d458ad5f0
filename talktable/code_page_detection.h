#pragma once

#include "talktable/code_page.h"
#include "talktable/entry_table.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace parley::talktable {

// Which code page texts are likely written in, from a charset detector (uchardet) that reads
// the letters' statistics; nothing here is a guess of our own.
struct CodePageGuess {
    enum class Kind {
        Found,     // `page` is the likely one
        AsciiOnly, // no byte above 0x7F: every page reads the texts alike
        Other,     // the texts look like a character set no windows page reads (`detected`)
        Unknown,   // the detector could not tell
    };
    Kind kind = Kind::Unknown;
    std::optional<CodePage> page;
    // The detector's own name for what it found ("WINDOWS-1250", "ISO-8859-2", "UTF-8"); the
    // ISO pages whose letters lie where a windows page has them are taken as that page.
    std::string detected;
    // 0..100 when Found: the share of the sample (of its parts that hold a byte above 0x7F; up
    // to eight, cut at line or word ends) for which the detector, asked about each part alone,
    // names the same page; scaled down when fewer than four parts hold such a byte. A long
    // uniform sample gives 100; a short or mixed one less (one word: at most 25).
    int confidence = 0;

    friend bool operator==(const CodePageGuess&, const CodePageGuess&) = default;
};

// The sample the detection reads first, the editor's Open all of it: Open waits for it, and
// the detector takes about 0.9 ms a KiB of Cyrillic text. Eight parts of 512 bytes gave the
// right page with full confidence for a table in each language we tried.
inline constexpr std::size_t CodePageSampleBytes = std::size_t{4} << 10;

// One sample of bytes.
[[nodiscard]] CodePageGuess detectCodePage(std::string_view bytes);

// The misc names and texts of a table, handed over one by one in table order (each name
// before its entry's text), sampled as they pass for detectCodePage: those with a byte above
// 0x7F, spread evenly over the whole table without knowing beforehand how many there are.
class CodePageSample {
public:
    // Of a long name or text, only its start is kept.
    static constexpr std::size_t MaxPiece = std::size_t{4} << 10;

    void add(std::string_view bytes);
    // A name or text known to hold a byte above 0x7F, by its first bytes (at least MaxPiece
    // of them, or all): for texts read in pieces.
    void addNonAscii(std::string_view leading);

    // The detector's verdict on the sample (below).
    [[nodiscard]] CodePageGuess guess() const;

private:
    void thin();
    // What was kept, cut to `limit` bytes taken evenly from all of it.
    [[nodiscard]] std::string sampleOf(std::size_t limit) const;

    std::string kept_;              // the pieces kept, each followed by a line feed
    std::vector<std::size_t> ends_; // where each of them ends in kept_, its line feed included
    std::uint64_t seen_ = 0;        // names and texts with a byte above 0x7F so far
    std::uint64_t stride_ = 1;      // of those, every stride_-th is kept
};

// The misc names and texts of the table (those with a byte above 0x7F; at most a few
// hundred kilobytes of them, spread over the table), as CodePageSample takes them: a small
// sample first, the whole one only when the detector is not sure of the small one.
[[nodiscard]] CodePageGuess detectCodePage(const EntryTable& table);

// "windows-1250 (confidence 93%)", "ASCII only (any code page)", "not a windows code page
// (looks like UTF-8)", "unknown": for messages.
[[nodiscard]] std::string describeGuess(const CodePageGuess& guess);

} // namespace parley::talktable
