/*
 * Turns talk tables into text: a dump of the entries, a report on a file's layout, and a diff as
 * lines or as JSON. The functions that take a sink wrap it in a ChunkedOutput, append piece by
 * piece and call finish() at the end; the overloads that return a string run the same code over a
 * StringSink. Line output passes names and texts through appendEscaped, while JSON takes its
 * strings from jsonString. A record's string offset is left out of comparisons, since it tells
 * where a text lies and not what the entry says.
 */
#include "cli/text_views.h"

#include "cli/json_format.h"
#include "cli/plain_run.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace parley::tlktool {
namespace {

using talktable::EntryRecord;

// The result has ten characters with leading zeros kept, so 255 gives 0x000000FF; with the closing
// zero it fits the buffer.
std::string hex32(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

// Decoded text with control bytes (and the stand-ins of undefined bytes) as escapes; `quote`
// escapes '"' too. Line feeds are escaped as well: a caller that shows lines splits first.
template <typename Out>
void appendEscaped(Out& out, CodePage page, std::string_view bytes, bool quote) {
    // Declared outside the loop so that its storage serves one character after another.
    std::string utf8;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Runs of printable ASCII, most of a text, go across whole.
        const std::size_t run = plainRunEnd(bytes, i, quote);
        out.append(bytes.data() + i, run - i);
        if (run == bytes.size())
            break;
        // The loop's ++i then steps over the single byte handled below, and the next run starts
        // behind it.
        i = run;
        const char c = bytes[i];
        const auto byte = static_cast<unsigned char>(c);
        const char32_t character = talktable::decodeByte(page, byte);
        // Doubling the backslash keeps a text that really holds the four characters \x01 apart
        // from the escaped byte 01.
        if (c == '\\') {
            out += "\\\\";
        } else if (quote && c == '"') {
            out += "\\\"";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (character < 0x20 || (character >= 0x7F && character < 0xA0) ||
                   (character >= 0xF700 && character < 0xF800)) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            out += escape;
        } else if (byte < 0x80) {
            out.push_back(c);
        } else {
            utf8.clear();
            talktable::appendUtf8(utf8, character);
            out += utf8;
        }
    }
}

std::string quoted(CodePage page, std::string_view bytes) {
    std::string out = "\"";
    appendEscaped(out, page, bytes, true);
    out += '"';
    return out;
}

// The record's fields beyond its name, where they differ from what an edit writes.
template <typename Out> void appendRecordNotes(Out& out, const EntryRecord& record) {
    // A record with default fields adds nothing, which keeps its line short. The flags are
    // measured against defaultFlags of this very record, not against one fixed value.
    if (record.flags() != defaultFlags(record))
        out += " flags " + hex32(record.flags());
    if (trailerOf(record) != 0)
        out += " trailer " + hex32(trailerOf(record));
    if (!nameAreaAsWritten(record))
        out += " name-area " + nameAreaHex(record);
}

// A text with n line feeds gives n + 1 lines, so "a\n" shows as a line "a" and a line with the
// prefix alone, and a line feed at the end stays visible. An empty text gives no line at all,
// which tells it from a text of one line feed.
template <typename Out>
void appendTextLines(Out& out, CodePage page, std::string_view text, std::string_view prefix) {
    if (text.empty())
        return;
    std::size_t from = 0;
    for (;;) {
        const std::size_t lineBreak = text.find('\n', from);
        out += prefix;
        // On the last line lineBreak is npos; the length is then larger than what is left, and
        // substr cuts it to the rest.
        appendEscaped(out, page, text.substr(from, lineBreak - from), false);
        out += '\n';
        if (lineBreak == std::string_view::npos)
            break;
        from = lineBreak + 1;
    }
}

// The first entry seen with each text address: an open-addressed table of twice the entries'
// size, so a dump of any table costs one fixed allocation, not one per entry.
class FirstUsers {
public:
    explicit FirstUsers(std::uint32_t entries) {
        // The size stays a power of two so that a mask can replace a division, and at least twice
        // the entries so that a free slot is left to end each search. With 100 entries it grows
        // from 16 to 256, since 128 is less than 200; with none it stays 16.
        std::size_t size = 16;
        while (size < 2 * std::size_t{entries})
            size *= 2;
        slots_.resize(size);
    }

    // The entry first given `text`; `entry` itself when it is the first.
    std::uint32_t firstOf(const char* text, std::uint32_t entry) {
        const std::size_t mask = slots_.size() - 1;
        // The multiplication spreads addresses that lie close together, the shift drops the low
        // bits of the product, and the mask, applied last, brings the rest into range. Texts that
        // land on a taken slot move on to the next one, wrapping at the end.
        std::size_t at =
            (reinterpret_cast<std::uintptr_t>(text) * 0x9E3779B97F4A7C15u) >> 20 & mask;
        for (;; at = (at + 1) & mask) {
            Slot& slot = slots_[at];
            // A null address marks a free slot, so `text` must not be null; dumpTable asks only
            // about texts that are not empty.
            if (slot.text == nullptr) {
                slot = {text, entry};
                return entry;
            }
            if (slot.text == text)
                return slot.entry;
        }
    }

private:
    struct Slot {
        const char* text = nullptr;
        std::uint32_t entry = 0;
    };
    std::vector<Slot> slots_;
};

// Whether every text lies after the one before it, apart from it, as in a file written in
// entry order: then no two entries share one, and nothing needs to be looked up.
bool textsApart(const EntryTable& table) {
    const char* end = nullptr;
    for (std::uint32_t i = 0; i < table.entryCount(); ++i) {
        const std::string_view text = table.entryTextBytes(i);
        if (text.empty())
            continue;
        // std::less orders pointers even into separate blocks, where a plain < promises nothing. A
        // text that starts exactly at `end` touches the one before it without sharing a byte, so
        // it counts as apart.
        if (end != nullptr && std::less<const char*>()(text.data(), end))
            return false;
        end = text.data() + text.size();
    }
    return true;
}

std::string plural(std::uint64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

} // namespace

bool nameAreaAsWritten(const EntryRecord& record) {
    // The name is set again on a copy and the whole record compared, so the rule for filling the
    // area stays in setMiscName and is not repeated here.
    EntryRecord canonical = record;
    canonical.setMiscName(record.miscName());
    return canonical == record;
}

void dumpTable(const EntryTable& table, CodePage page, OutputSink& sink) {
    ChunkedOutput out(sink);
    out += "# " + plural(table.entryCount(), "entry", "entries") + ", " +
           std::string(talktable::codePageName(page)) + "\n";
    // A text that records share (the same bytes of the file, so the same bytes in the table)
    // is written once, for the first of them.
    const bool apart = textsApart(table);
    // When the texts lie apart the lookup is never asked, and the smallest table will do.
    FirstUsers firstUser(apart ? 0 : table.entryCount());
    for (std::uint32_t i = 0; i < table.entryCount(); ++i) {
        const EntryRecord& record = table.entryRecord(i);
        out += '[';
        out += std::to_string(i);
        out += ']';
        if (!record.miscNameEmpty())
            out += " " + quoted(page, record.miscName());
        appendRecordNotes(out, record);
        const std::string_view text = table.entryTextBytes(i);
        if (!apart && !text.empty()) {
            const std::uint32_t first = firstUser.firstOf(text.data(), i);
            // The same start is not enough, as one text may be the beginning of another. If entry
            // 2 has 10 bytes and entry 5 has 6 from the same address, entry 5 is written in full.
            // Entry 2 stays the one on record, so a later entry with those 6 bytes is written in
            // full too.
            if (first != i && table.entryTextBytes(first).size() == text.size()) {
                out += " same text as entry " + std::to_string(first) + "\n";
                continue;
            }
        }
        out += '\n';
        appendTextLines(out, page, text, "  ");
    }
    out.finish();
}

std::string dumpTable(const EntryTable& table, CodePage page) {
    StringSink sink;
    dumpTable(table, page, sink);
    return sink.take();
}

// Of the table only the number of entries matters here; the rest was gathered in `layout`.
std::vector<std::string> layoutFindings(const EntryTable& table,
                                        const talktable::TableLayout& layout) {
    return layoutFindings(table.entryCount(), layout);
}

// Each check stands alone, so one file can give several findings, in the order of the checks:
// first the header, then the texts, then what follows them.
std::vector<std::string> layoutFindings(std::uint32_t count, const talktable::TableLayout& layout) {
    std::vector<std::string> findings;
    if (!layout.signatureAsWritten()) {
        // Built with an explicit length, so zero bytes in a damaged signature are kept and show as
        // \x00 instead of ending it.
        const std::string signature(layout.signature.data(), layout.signature.size());
        findings.push_back("the header's signature is " + quoted(CodePage::Windows1252, signature) +
                           ", not \"TLK V3.0\"");
    }
    if (layout.unusedField != 0)
        findings.push_back("the header's field at offset 8 is " +
                           std::to_string(layout.unusedField) + ", not 0");
    // With 3 entries the expected offset is 20 + 40 x 3 = 140; the message spells out the sum so
    // that a reader can follow it.
    if (layout.textDataOffset != layout.textDataOffsetAsWritten(count))
        findings.push_back("the text data offset is " + std::to_string(layout.textDataOffset) +
                           ", not 20 + 40 x " + std::to_string(count) + " = " +
                           std::to_string(layout.textDataOffsetAsWritten(count)));
    if (layout.outOfOrder > 0)
        findings.push_back(plural(layout.outOfOrder, "text lies", "texts lie") +
                           " before the text of an earlier entry (out of order)");
    if (layout.gaps > 0)
        findings.push_back(plural(layout.gaps, "gap", "gaps") + " between texts (" +
                           plural(layout.gapBytes, "byte", "bytes") + " no text uses)");
    if (layout.sharedTexts > 0)
        findings.push_back(plural(layout.sharedTexts, "text is", "texts are") +
                           " shared with another entry");
    if (layout.overlappingTexts > 0)
        findings.push_back(plural(layout.overlappingTexts, "text overlaps", "texts overlap") +
                           " another text");
    if (layout.trailingBytes > 0)
        findings.push_back(plural(layout.trailingBytes, "byte follows", "bytes follow") +
                           " the last text");
    return findings;
}

std::string describeTable(const std::string& path, const talktable::TableSummary& summary,
                          const talktable::TableLayout& layout) {
    std::string out;
    out += "file:          " + path + "\n";
    out += "file size:     " + std::to_string(layout.fileSize) + " bytes\n";
    out += "entries:       " + std::to_string(summary.entries) + "\n";
    out += "text bytes:    " + std::to_string(summary.textBytes) + "\n";
    out += "named entries: " + std::to_string(summary.named) + "\n";
    out += "empty texts:   " + std::to_string(summary.emptyTexts) + "\n";
    if (summary.zeroTexts > 0)
        out += "texts with a zero byte: " + std::to_string(summary.zeroTexts) + "\n";
    // A largest size of 0 means that there is no text to name, so the line is left out.
    if (summary.largestSize > 0)
        out += "largest text:  entry " + std::to_string(summary.largest) + ", " +
               std::to_string(summary.largestSize) + " bytes\n";
    const std::vector<std::string> findings = layoutFindings(summary.entries, layout);
    if (findings.empty()) {
        out += "layout:        as tlktool and Parleybook write it\n";
    } else {
        out += "layout:        not as tlktool and Parleybook write it (a save rewrites it):\n";
        for (const std::string& finding : findings)
            out += "  - " + finding + "\n";
    }
    return out;
}

namespace {

// The string offset is no change: a save recomputes it.
bool sameButOffset(EntryRecord a, EntryRecord b) noexcept {
    a.setStringOffset(0);
    b.setStringOffset(0);
    return a == b;
}

// One entry that only one of the tables has, as diff shows it: its name and text.
template <typename Out>
void appendLoneEntry(Out& out, const EntryTable& table, std::uint32_t i, CodePage page,
                     std::string_view what, std::string_view mark) {
    const EntryRecord& record = table.entryRecord(i);
    out += "entry " + std::to_string(i) + " " + std::string(what);
    if (!record.miscNameEmpty())
        out += " " + quoted(page, record.miscName());
    appendRecordNotes(out, record);
    out += '\n';
    appendTextLines(out, page, table.entryTextBytes(i), mark);
}

template <typename Out>
bool diffAsText(const EntryTable& before, const EntryTable& after, CodePage page, Out& out) {
    // Entries are matched by number alone: one put in the middle would show as changes to those
    // after it, not as an addition.
    bool differ = false;
    const std::uint32_t common = std::min(before.entryCount(), after.entryCount());
    for (std::uint32_t i = 0; i < common; ++i) {
        const EntryRecord& a = before.entryRecord(i);
        const EntryRecord& b = after.entryRecord(i);
        const std::string entry = "entry " + std::to_string(i) + ": ";
        // The bytes of the name area are compared only when the names read the same, so a changed
        // name is not reported a second time as a changed area.
        if (a.miscName() != b.miscName())
            out += entry + "name " + quoted(page, a.miscName()) + " -> " +
                   quoted(page, b.miscName()) + "\n";
        else if (!std::equal(a.bytes.begin() + EntryRecord::MiscNameAt,
                             a.bytes.begin() + EntryRecord::MiscNameAt + EntryRecord::MiscNameSize,
                             b.bytes.begin() + EntryRecord::MiscNameAt))
            out += entry + "name area " + nameAreaHex(a) + " -> " + nameAreaHex(b) + "\n";
        if (a.flags() != b.flags())
            out += entry + "flags " + hex32(a.flags()) + " -> " + hex32(b.flags()) + "\n";
        if (trailerOf(a) != trailerOf(b))
            out += entry + "trailer " + hex32(trailerOf(a)) + " -> " + hex32(trailerOf(b)) + "\n";
        if (before.entryTextBytes(i) != after.entryTextBytes(i)) {
            out += entry + "text\n";
            appendTextLines(out, page, before.entryTextBytes(i), "  - ");
            appendTextLines(out, page, after.entryTextBytes(i), "  + ");
        }
        // Judged on the whole records and texts, not on the lines written, so the answer does not
        // depend on which fields have a line of their own.
        differ =
            differ || !sameButOffset(a, b) || before.entryTextBytes(i) != after.entryTextBytes(i);
    }
    // At most one of these two loops does anything, as `common` is the smaller count. From 5
    // entries to 7, entries 5 and 6 are added and the second loop is empty.
    for (std::uint32_t i = common; i < after.entryCount(); ++i)
        appendLoneEntry(out, after, i, page, "added at the end", "  + ");
    for (std::uint32_t i = common; i < before.entryCount(); ++i)
        appendLoneEntry(out, before, i, page, "removed from the end", "  - ");
    return differ || before.entryCount() != after.entryCount();
}

std::string oldAndNew(const std::string& before, const std::string& after) {
    return "{\"old\": " + before + ", \"new\": " + after + "}";
}

std::string jsonHex(const EntryRecord& record) {
    return "\"" + nameAreaHex(record) + "\"";
}

bool diffAsJson(const EntryTable& before, const EntryTable& after, CodePage page,
                ChunkedOutput& out) {
    out += "{\n  \"format\": \"parleybook-talk-table-diff\",\n  \"version\": 1,\n"
           "  \"encoding\": \"";
    out += talktable::codePageName(page);
    out += "\",\n  \"changed\": [";
    bool differ = false;
    // Goes before an entry, not after it, so no comma is left behind the last one; from the second
    // changed entry on it holds the comma.
    const char* separator = "\n    ";
    const std::uint32_t common = std::min(before.entryCount(), after.entryCount());
    for (std::uint32_t i = 0; i < common; ++i) {
        const EntryRecord& a = before.entryRecord(i);
        const EntryRecord& b = after.entryRecord(i);
        const std::string_view textA = before.entryTextBytes(i);
        const std::string_view textB = after.entryTextBytes(i);
        if (sameButOffset(a, b) && textA == textB)
            continue;
        // The id comes first in each object, so the fields after it can start with a comma without
        // asking whether they are the first.
        std::string entry = "{\"id\": " + std::to_string(i);
        if (a.miscName() != b.miscName())
            entry += ", \"name\": " +
                     oldAndNew(jsonString(page, a.miscName()), jsonString(page, b.miscName()));
        else if (!std::equal(a.bytes.begin() + EntryRecord::MiscNameAt,
                             a.bytes.begin() + EntryRecord::MiscNameAt + EntryRecord::MiscNameSize,
                             b.bytes.begin() + EntryRecord::MiscNameAt))
            entry += ", \"nameArea\": " + oldAndNew(jsonHex(a), jsonHex(b));
        if (textA != textB)
            entry += ", \"text\": " + oldAndNew(jsonString(page, textA), jsonString(page, textB));
        if (a.flags() != b.flags())
            entry +=
                ", \"flags\": " + oldAndNew(std::to_string(a.flags()), std::to_string(b.flags()));
        if (trailerOf(a) != trailerOf(b))
            entry += ", \"trailer\": " +
                     oldAndNew(std::to_string(trailerOf(a)), std::to_string(trailerOf(b)));
        out += separator;
        out += entry + "}";
        separator = ",\n    ";
        differ = true;
    }
    // Closes the array before it and opens its own, leaving that open for the next call or for the
    // closing text below. The calls must therefore follow the "changed" list directly. With no
    // entries it leaves an empty array, so the three keys are present in any diff.
    const auto lone = [&](const EntryTable& table, std::string_view key) {
        out += "\n  ],\n  \"";
        out += key;
        out += "\": [";
        for (std::uint32_t i = common; i < table.entryCount(); ++i) {
            out += i == common ? "\n    " : ",\n    ";
            out += jsonEntry(table, i, page);
        }
    };
    lone(after, "added");
    lone(before, "removed");
    out += "\n  ]\n}\n";
    return differ || before.entryCount() != after.entryCount();
}

} // namespace

bool diffTables(const EntryTable& before, const EntryTable& after, CodePage page, DiffFormat format,
                OutputSink& sink) {
    ChunkedOutput out(sink);
    const bool differ = format == DiffFormat::Json ? diffAsJson(before, after, page, out)
                                                   : diffAsText(before, after, page, out);
    // Must come before the return, so that what is still held in chunks reaches the sink.
    out.finish();
    return differ;
}

std::string diffTables(const EntryTable& before, const EntryTable& after, CodePage page) {
    StringSink sink;
    // The answer can be dropped, since this overload's callers read it from whether the string is
    // empty.
    static_cast<void>(diffTables(before, after, page, DiffFormat::Text, sink));
    return sink.take();
}

} // namespace parley::tlktool
