/*
 * Builds talk tables in memory as named byte strings, and rewrites PO text so that untranslated
 * entries repeat their source text. Tables are made in two ways: writtenForm gets records with
 * offsets and lengths left at zero plus a list of texts, while talkTableBytes gets explicit
 * offsets, lengths and a start for the texts, which allows reversed, shared or gapped layouts. No
 * state is kept between calls.
 */
#include "fixtures.h"

#include "tests/talktable/test_support.h"

namespace parley::testing {
namespace {

std::string everyByte() {
    std::string bytes(256, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i);
    return bytes;
}

// 24-byte misc-name areas that between them hold every byte value, zero bytes among the others.
std::vector<RecordBytes> everyByteInNames() {
    const std::string bytes = everyByte();
    std::vector<RecordBytes> records;
    // 256 bytes give ten slices of 24 and a last one of 16, starting at 240.
    for (std::size_t from = 0; from < bytes.size(); from += 24) {
        RecordBytes record;
        record.flags = 6;
        record.miscName = bytes.substr(from, 24);
        // Only the first slice starts with a zero byte, so its name begins with 'z' instead.
        if (record.miscName[0] == '\0')
            record.miscName[0] = 'z';
        records.push_back(record);
    }
    return records;
}

std::string fullTable() {
    std::vector<RecordBytes> records(120000);
    std::vector<std::string> texts(120000);
    for (std::size_t i = 0; i < records.size(); ++i) {
        // The periods 3, 5 and 7 mix the cases: entry 15 has a name but no text, entry 7 a
        // two-line text but no name, entry 21 both.
        if (i % 3 == 0) {
            records[i].flags = 6;
            records[i].miscName = "n" + std::to_string(i);
        }
        if (i % 5 != 0)
            texts[i] = "Text " + std::to_string(i) + (i % 7 == 0 ? "\nsecond line" : "");
    }
    return writtenForm(records, texts);
}

} // namespace

std::vector<TableFixture> tableFixtures(bool withFullTable) {
    std::vector<TableFixture> fixtures;
    // The explicit length 20 keeps the zero bytes, at which a plain literal would be cut. 0x14 is
    // 20, the start of the texts for zero entries of 40 bytes.
    fixtures.push_back({"empty table", std::string("TLK V3.0\0\0\0\0\0\0\0\0\x14\0\0\0", 20)});
    fixtures.push_back(
        {"two entries as written", writtenForm({{7, "", 0, 0, 0}, {7, "", 0, 0, 0}}, {"Hi", ""})});
    // Texts stored in reverse entry order.
    fixtures.push_back({"texts out of order",
                        talkTableBytes({{7, "", 6, 3, 0}, {6, "b", 3, 3, 0}, {6, "c", 0, 3, 0}},
                                       "cccbbbaaa", 20 + 3 * 40)});
    // Another signature, a value at offset 8, extra bytes before the texts, a gap between
    // them, and bytes after the last one.
    fixtures.push_back(
        {"header oddities, gaps and trailing bytes",
         talkTableBytes({{7, "", 0, 2, 0}, {7, "", 5, 2, 0}}, std::string("....ab...cd..."),
                        20 + 2 * 40 + 4, std::string_view("TLK V2.9\x05\0\0\0", 12))});
    // The first two entries both cover "abcde"; the third starts at 2 and covers "cdefgh", so
    // "cde" belongs to all three.
    fixtures.push_back({"shared and overlapping texts",
                        talkTableBytes({{7, "", 0, 5, 0}, {7, "", 0, 5, 0}, {7, "", 2, 6, 0}},
                                       "abcdefgh", 20 + 3 * 40)});
    fixtures.push_back(
        {"every byte value in a text", writtenForm({{7, "", 0, 0, 0}}, {everyByte()})});
    {
        std::vector<RecordBytes> records = everyByteInNames();
        fixtures.push_back({"every byte value in misc names",
                            writtenForm(records, std::vector<std::string>(records.size(), "x"))});
    }
    fixtures.push_back(
        {"zero bytes in texts", writtenForm({{7, "", 0, 0, 0}, {6, "z", 0, 0, 0}},
                                            {std::string("a\0b\0", 4), std::string("\0", 1)})});
    fixtures.push_back(
        {"line breaks", writtenForm({{7, "", 0, 0, 0}, {7, "", 0, 0, 0}, {7, "", 0, 0, 0}},
                                    {"one\r\ntwo\r\n", "lone\rcr", "lone\nlf\n\n"})});
    // A 24-byte name fills its area and leaves no room for a terminating zero, while 23 bytes
    // leave one. 0x106 and 0x01020307 keep the low bytes 6 and 7 used elsewhere and set higher
    // ones too.
    fixtures.push_back({"flag bytes, trailers and names of 23 and 24 bytes",
                        writtenForm({{0x01020307, "named", 0, 0, 0xDEADBEEF},
                                     {0xFFFFFFFF, "", 0, 0, 1},
                                     {6, std::string(23, 'q'), 0, 0, 0},
                                     {0x106, std::string(24, 'r'), 0, 0, 0},
                                     {7, std::string("\0after", 6), 0, 0, 0}},
                                    {"a", "b", "", "c", "d"})});
    if (withFullTable)
        fixtures.push_back({"120000 entries", fullTable()});
    return fixtures;
}

// Fills each empty msgstr with the msgid before it, so msgid "Hi" is followed by msgstr "Hi".
// Every line, the last included, must end in a newline, as the next position is computed from it.
std::string asMsgen(const std::string& po) {
    std::string out;
    std::string msgid;
    bool inMsgid = false;
    for (std::size_t at = 0; at < po.size();) {
        const std::size_t end = po.find('\n', at);
        const std::string line = po.substr(at, end - at);
        at = end + 1;
        if (line.rfind("msgid ", 0) == 0) {
            msgid = line.substr(6) + "\n";
            inMsgid = true;
        } else if (inMsgid && line.rfind("\"", 0) == 0) {
            msgid += line + "\n";
        } else if (line == "msgstr \"\"" && msgid != "\"\"\n") {
            // The header is left alone, its msgid being just "" with no continuation lines. The
            // collected msgid already ends in a newline, hence the continue past the append below.
            out += "msgstr " + msgid;
            inMsgid = false;
            continue;
        } else {
            inMsgid = false;
        }
        out += line + "\n";
    }
    return out;
}

} // namespace parley::testing
