#pragma once

#include "talktable/code_page.h"
#include "talktable/entry_table.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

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
};

// The most of a table's names and texts the detection reads: the editor's Open waits for it,
// and the detector takes about 0.9 ms a KiB of Cyrillic text. Eight parts of 512 bytes gave
// the right page with full confidence for a table in each language we tried.
inline constexpr std::size_t CodePageSampleBytes = std::size_t{4} << 10;

// One sample of bytes.
[[nodiscard]] CodePageGuess detectCodePage(std::string_view bytes);

// The misc names and texts of the table (those with a byte above 0x7F; at most
// CodePageSampleBytes of them, spread over the table).
[[nodiscard]] CodePageGuess detectCodePage(const EntryTable& table);

// "windows-1250 (confidence 93%)", "ASCII only (any code page)", "not a windows code page
// (looks like UTF-8)", "unknown": for messages.
[[nodiscard]] std::string describeGuess(const CodePageGuess& guess);

} // namespace parley::talktable
