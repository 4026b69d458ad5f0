#pragma once

#include "cli/output_sink.h"
#include "cli/support.h"

#include <optional>
#include <string>
#include <string_view>

namespace parley::tlktool {

// The exact form of a table: importing an export gives back, byte for byte, what a save of
// the table writes. Layout (one entry per line):
//   {"format": "parleybook-talk-table", "version": 1, "encoding": "windows-1252",
//    "entries": [{"id": 0, "name": "...", "text": "...", "flags": 6, "trailer": 0,
//                 "nameArea": "hex of 24 bytes"}, ...]}
// "flags", "trailer" and "nameArea" appear only where they differ from what an edit writes.
inline constexpr std::string_view JsonFormatName = "parleybook-talk-table";
inline constexpr unsigned JsonFormatVersion = 1;

void exportJson(const EntryTable& table, CodePage page, OutputSink& sink);
[[nodiscard]] std::string exportJson(const EntryTable& table, CodePage page);

// The bytes as a JSON string (quotes included), decoded as exportJson decodes a text.
[[nodiscard]] std::string jsonString(CodePage page, std::string_view bytes);

// Entry `i` as exportJson writes it: one object, its fields only where not the default.
[[nodiscard]] std::string jsonEntry(const EntryTable& table, std::uint32_t i, CodePage page);

// Replaces the table's content with the document's; `page` overrides the document's own
// "encoding" when given. Throws Failure naming `source` with a line or entry on bad input.
void importJson(std::string_view document, const std::string& source, std::optional<CodePage> page,
                EntryTable& table);
// The same on a document the caller gives up: read where it lies, without a copy, when its
// string has room for 16 bytes past its end (the parser reads a little beyond the last byte).
void importJson(std::string&& document, const std::string& source, std::optional<CodePage> page,
                EntryTable& table);

} // namespace parley::tlktool
