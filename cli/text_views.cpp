#include "cli/text_views.h"

#include <cstdio>

namespace parley::tlktool {
namespace {

using talktable::EntryRecord;

std::string hex32(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

// Decoded text with control bytes (and the stand-ins of undefined bytes) as escapes; `quote`
// escapes '"' too. Line feeds are escaped as well: a caller that shows lines splits first.
void appendEscaped(std::string& out, CodePage page, std::string_view bytes, bool quote) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Runs of printable ASCII, most of a text, go across whole.
        std::size_t run = i;
        while (run < bytes.size() && bytes[run] >= 0x20 && bytes[run] < 0x7F &&
               bytes[run] != '\\' && (!quote || bytes[run] != '"'))
            ++run;
        out.append(bytes.data() + i, run - i);
        if (run == bytes.size())
            break;
        i = run;
        const char c = bytes[i];
        const auto byte = static_cast<unsigned char>(c);
        const char32_t character = talktable::decodeByte(page, byte);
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
            talktable::appendUtf8(out, character);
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
void appendRecordNotes(std::string& out, const EntryRecord& record) {
    if (record.flags() != defaultFlags(record))
        out += " flags " + hex32(record.flags());
    if (trailerOf(record) != 0)
        out += " trailer " + hex32(trailerOf(record));
    if (!nameAreaAsWritten(record))
        out += " name-area " + nameAreaHex(record);
}

void appendTextLines(std::string& out, CodePage page, std::string_view text,
                     std::string_view prefix) {
    if (text.empty())
        return;
    std::size_t from = 0;
    for (;;) {
        const std::size_t lineBreak = text.find('\n', from);
        out += prefix;
        appendEscaped(out, page, text.substr(from, lineBreak - from), false);
        out += '\n';
        if (lineBreak == std::string_view::npos)
            break;
        from = lineBreak + 1;
    }
}

std::string plural(std::uint64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

} // namespace

bool nameAreaAsWritten(const EntryRecord& record) {
    EntryRecord canonical = record;
    canonical.setMiscName(record.miscName());
    return canonical == record;
}

std::string dumpTable(const EntryTable& table, CodePage page) {
    std::string out;
    out.reserve(static_cast<std::size_t>(table.entryCount()) * 128);
    out += "# " + plural(table.entryCount(), "entry", "entries") + ", " +
           std::string(talktable::codePageName(page)) + "\n";
    for (std::uint32_t i = 0; i < table.entryCount(); ++i) {
        const EntryRecord& record = table.entryRecord(i);
        out += '[';
        out += std::to_string(i);
        out += ']';
        if (!record.miscNameEmpty())
            out += " " + quoted(page, record.miscName());
        appendRecordNotes(out, record);
        out += '\n';
        appendTextLines(out, page, table.entryTextBytes(i), "  ");
    }
    return out;
}

std::vector<std::string> layoutFindings(const EntryTable& table,
                                        const talktable::TableLayout& layout) {
    std::vector<std::string> findings;
    const std::uint32_t count = table.entryCount();
    if (!layout.signatureAsWritten()) {
        const std::string signature(layout.signature.data(), layout.signature.size());
        findings.push_back("the header's signature is " + quoted(CodePage::Windows1252, signature) +
                           ", not \"TLK V3.0\"");
    }
    if (layout.unusedField != 0)
        findings.push_back("the header's field at offset 8 is " +
                           std::to_string(layout.unusedField) + ", not 0");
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

std::string describeTable(const std::string& path, const EntryTable& table,
                          const talktable::TableLayout& layout) {
    std::uint64_t textBytes = 0;
    std::uint32_t named = 0, empty = 0, zeroTexts = 0;
    std::uint32_t largest = 0;
    std::uint32_t largestSize = 0;
    for (std::uint32_t i = 0; i < table.entryCount(); ++i) {
        const EntryRecord& record = table.entryRecord(i);
        const std::uint32_t size = record.stringSize();
        textBytes += size;
        if (!record.miscNameEmpty())
            ++named;
        if (size == 0)
            ++empty;
        if (table.entryTextBytes(i).find('\0') != std::string_view::npos)
            ++zeroTexts;
        if (size > largestSize) {
            largestSize = size;
            largest = i;
        }
    }
    std::string out;
    out += "file:          " + path + "\n";
    out += "file size:     " + std::to_string(layout.fileSize) + " bytes\n";
    out += "entries:       " + std::to_string(table.entryCount()) + "\n";
    out += "text bytes:    " + std::to_string(textBytes) + "\n";
    out += "named entries: " + std::to_string(named) + "\n";
    out += "empty texts:   " + std::to_string(empty) + "\n";
    if (zeroTexts > 0)
        out += "texts with a zero byte: " + std::to_string(zeroTexts) + "\n";
    if (largestSize > 0)
        out += "largest text:  entry " + std::to_string(largest) + ", " +
               std::to_string(largestSize) + " bytes\n";
    const std::vector<std::string> findings = layoutFindings(table, layout);
    if (findings.empty()) {
        out += "layout:        as tlktool and Parleybook write it\n";
    } else {
        out += "layout:        not as tlktool and Parleybook write it (a save rewrites it):\n";
        for (const std::string& finding : findings)
            out += "  - " + finding + "\n";
    }
    return out;
}

std::string diffTables(const EntryTable& before, const EntryTable& after, CodePage page) {
    std::string out;
    const std::uint32_t common = std::min(before.entryCount(), after.entryCount());
    for (std::uint32_t i = 0; i < common; ++i) {
        const EntryRecord& a = before.entryRecord(i);
        const EntryRecord& b = after.entryRecord(i);
        const std::string entry = "entry " + std::to_string(i) + ": ";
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
    }
    auto range = [common](std::uint32_t end) {
        return end - common == 1
                   ? "entry " + std::to_string(common)
                   : "entries " + std::to_string(common) + " to " + std::to_string(end - 1);
    };
    if (after.entryCount() > common)
        out += range(after.entryCount()) + " added at the end\n";
    if (before.entryCount() > common)
        out += range(before.entryCount()) + " removed from the end\n";
    return out;
}

} // namespace parley::tlktool
