// Round trips and refusals of the converters, in process, on the fixtures of fixtures.h.
#include "cli/csv_format.h"
#include "cli/json_format.h"
#include "cli/po_format.h"
#include "cli/support.h"
#include "cli/text_views.h"

#include "talktable/table_layout.h"
#include "tests/cli/fixtures.h"
#include "tests/cli/loaded_table.h"
#include "tests/talktable/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace parley::tlktool {
namespace {

using talktable::AllCodePages;
using talktable::codePageName;
using testing::asMsgen;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

// Google Test builds a new Conversions object for each test, so a test starts with its own folder
// and sees no files of another one. Tests compare saved bytes, not tables: load reads a table from
// bytes, saved turns a table back into bytes, and equal strings mean that names, texts, flags,
// trailers and layout agree.
class Conversions : public ::testing::Test {
protected:
    // The table a file loads as.
    std::unique_ptr<EntryTable> load(const std::string& bytes) {
        return testing::loadedTable(folder, bytes);
    }
    // What a save of the table writes.
    std::string saved(EntryTable& table) {
        // The file name is the same on each call, so a save replaces the previous one. That is
        // harmless because the bytes are read back into a string before the next call can write.
        saveTable(folder.file("out.tlk"), table);
        return readFile(folder.file("out.tlk"));
    }
    // The loaded table is a temporary that lives until the whole expression ends, so the reference
    // given to saved stays valid during the save. The result may differ from the input bytes:
    // gaps, shared texts or odd headers in a fixture are not what a save writes, which is why
    // round trips are measured against this form.
    std::string savedFormOf(const std::string& bytes) { return saved(*load(bytes)); }

    // Tests also put their own input files here, so their names must stay different from out.tlk,
    // which saved overwrites.
    TempFolder folder;
};

// The round trip goes bytes to table, table to JSON, JSON to an empty table, and that table to
// bytes. Since the import has no base to fall back on, anything the export left out shows up as a
// difference in the saved file.
TEST_F(Conversions, JsonImportOfAnExportIsWhatSaveWritesForEveryFixtureAndCodePage) {
    for (const auto& fixture : testing::tableFixtures(true)) {
        // One expected value serves all code pages, because the page only decides how bytes are
        // shown as characters. Export and import through the same page must cancel out, including
        // for bytes to which the page assigns no character.
        const std::string expected = savedFormOf(fixture.bytes);
        const auto table = load(fixture.bytes);
        // The full table once; the small ones through every code page.
        const bool full = table->entryCount() == talktable::MaxEntries;
        for (const CodePage page : AllCodePages) {
            // The full table is limited to one page to keep the test's running time down. The page
            // tested here must be one of AllCodePages, or the full table would be skipped
            // altogether.
            if (full && page != CodePage::Windows1252)
                continue;
            SCOPED_TRACE(fixture.name + " in " + std::string(codePageName(page)));
            const std::string json = exportJson(*table, page);
            EntryTable imported;
            // With std::nullopt the import takes the encoding named in the document. This also
            // checks that the export wrote the right encoding name, since a wrong one would decode
            // or refuse the texts differently.
            importJson(json, "test.json", std::nullopt, imported);
            EXPECT_EQ(saved(imported), expected);
        }
    }
}

// Flags 7 without a name and flags 6 with a name count as default and are left out of the JSON.
// Entry 2 has 0x0106, which is 262, and trailer 9, so both fields appear. Entry 3 has a byte after
// the zero that ends its name, which "name" alone would lose, so the name field's 24 bytes are
// added as 48 hexadecimal digits.
TEST_F(Conversions, JsonIsPlainWhereTheRecordIsDefaultAndExplicitWhereNot) {
    using testing::RecordBytes;
    // Each record lists flags, name, text offset, text length and trailer. Offset and length are
    // left at 0 here, because writtenForm lays the texts out itself from the second list.
    const auto table =
        load(testing::writtenForm({{7, "", 0, 0, 0},
                                   {6, "Guard", 0, 0, 0},
                                   {0x0106, "x", 0, 0, 9},
                                   {6, std::string("ab\0c", 4), 0, 0, 0}},
                                  {"Hi\n\"there\"", std::string("\x80\x81\x01", 3), "", ""}));
    EXPECT_EQ(exportJson(*table, CodePage::Windows1252),
              "{\n"
              "  \"format\": \"parleybook-talk-table\",\n"
              "  \"version\": 1,\n"
              "  \"encoding\": \"windows-1252\",\n"
              "  \"entries\": [\n"
              "    {\"id\": 0, \"name\": \"\", \"text\": \"Hi\\n\\\"there\\\"\"},\n"
              "    {\"id\": 1, \"name\": \"Guard\", \"text\": \"\xE2\x82\xAC\\u0081\\u0001\"},\n"
              "    {\"id\": 2, \"name\": \"x\", \"text\": \"\", \"flags\": 262, \"trailer\": 9},\n"
              "    {\"id\": 3, \"name\": \"ab\", \"text\": \"\", \"nameArea\": "
              "\"616200630000000000000000000000000000000000000000\"}\n"
              "  ]\n"
              "}\n");
}

TEST_F(Conversions, JsonInAnotherEncodingIsReEncodedOrRefusedByEntry) {
    EntryTable table;
    // The text is U+0141, U+00F3, d, U+017A in UTF-8. The d is spelled \x64 because a C++
    // hexadecimal escape takes in every hexadecimal digit that follows it, and a plain d would
    // become part of the escape before it.
    const std::string polish = "{\"format\": \"parleybook-talk-table\", \"version\": 1, "
                               "\"encoding\": \"windows-1252\", \"entries\": [{\"id\": 0, "
                               "\"text\": \"\xC5\x81\xC3\xB3\x64\xC5\xBA\"}]}";
    // An encoding passed by the caller wins over the one the document names. The document says
    // windows-1252, yet the text is stored in windows-1250 as A3 F3 64 9F.
    importJson(polish, "pl.json", CodePage::Windows1250, table);
    EXPECT_EQ(table.entryTextBytes(0), "\xA3\xF3\x64\x9F");
    try {
        // Without an override the document's own windows-1252 applies, and it has no byte for
        // U+0141. U+017A is missing there too, but the message names only the first such
        // character.
        importJson(polish, "pl.json", std::nullopt, table);
        // FAIL records the failure and returns from the test instead of throwing a Failure, so the
        // handler below cannot swallow it.
        FAIL() << "windows-1252 has no L with stroke";
    } catch (const Failure& failure) {
        EXPECT_STREQ(
            failure.what(),
            "Entry 0 holds characters that windows-1252 cannot hold (the first is U+0141)");
    }
}

TEST_F(Conversions, BadJsonIsRefusedWithWhereAndWhy) {
    const std::string head = "{\"format\": \"parleybook-talk-table\", \"version\": 1, "
                             "\"encoding\": \"windows-1252\", \"entries\": [";
    // An empty message marks a document that must be accepted. Any other value must occur
    // somewhere in the refusal.
    struct Case {
        std::string document;
        std::string message; // a part of the message
    };
    // The numeric cases sit on the edges: 4294967296 is one more than 32 bits hold,
    // 18446744073709551616 one more than 64 bits hold, and the 23-byte name is one byte over the
    // limit of 22. The runs of 100000 brackets must end in an ordinary refusal, so nesting depth
    // must not exhaust the stack. Where a std::string is given a length, that keeps the zero
    // bytes, at which a plain literal would be cut off.
    const Case cases[] = {
        {"", "not valid JSON"},
        {"[]", "not a JSON object"},
        {"{\"format\": \"something else\"}", "\"format\" is not"},
        {"{\"format\": \"parleybook-talk-table\", \"version\": 2}", "version 2 is not known"},
        {"{\"format\": \"parleybook-talk-table\", \"version\": 1, \"encoding\": \"utf-8\"}",
         "unknown encoding \"utf-8\""},
        {"{\"version\": 1, \"encoding\": \"windows-1252\", \"entries\": []}", "must come before"},
        {head + "]}", ""}, // valid: an empty table
        {head + "{\"id\": 1}]}", "entry 0 has the id 1"},
        {head + "{\"name\": \"a\"}]}", "entry 0 has no \"id\""},
        {head + "{\"id\": 0, \"id\": 0}]}", "\"id\" appears twice"},
        {head + "{\"id\": 0, \"colour\": 1}]}", "unknown field \"colour\""},
        {head + "{\"id\": 0, \"text\": 5}]}", "\"text\" is not a string"},
        {head + "{\"id\": 0, \"flags\": -1}]}", "\"flags\" is not a whole number"},
        {head + "{\"id\": 0, \"flags\": 4294967296}]}", "beyond 4294967295"},
        {head + "{\"id\": 0, \"name\": \"12345678901234567890123\"}]}",
         "the name is 23 bytes long in windows-1252, more than 22"},
        {head + "{\"id\": 0, \"name\": \"a\\u0000b\"}]}", "zero character"},
        {head + "{\"id\": 0, \"nameArea\": \"00\"}]}", "not 48 hexadecimal digits"},
        {head + "{\"id\": 0, \"name\": \"b\", \"nameArea\": "
                "\"610000000000000000000000000000000000000000000000\"}]}",
         "does not match"},
        {head + "{\"id\": 0}\n,\n{\"id\": 1,}]}", "line 3"},
        {head + "]} []", "line 1: text follows the JSON document"},
        {head + "]}\n5", "line 2: text follows the JSON document"},
        {head + "]}}", "line 1: text follows the JSON document"},
        {"\xEF\xBB\xBF" + head + "]}", ""}, // a byte-order mark, as editors write it
        {"\xFF\xFE{\0\"\0", "the file is in UTF-16 (little-endian, with a byte-order mark); "
                            "tlktool reads JSON in UTF-8 only"},
        {std::string("\0{\0\"", 4), "the file is in UTF-16 (big-endian)"},
        {std::string("{\0\0\0", 4), "the file is in UTF-32 (little-endian)"},
        {std::string("\xFF\xFE\0\0{\0\0\0", 8), "UTF-32 (little-endian, with a byte-order"},
        {std::string("TLK V3.0\0\0\0\0", 12), "a talk table, not JSON text"},
        {head + std::string("\0]}", 3), "a binary file, not JSON text (a zero byte at byte 90)"},
        {head + "\"x\"]}", "entry 0 is not an object"},
        {"{\"format\": \"parleybook-talk-table\", \"version\": 1, \"encoding\": "
         "\"windows-1252\", \"entries\": [{\"id\": 0, \"text\": \"\xFF\"}]}",
         "not valid JSON"},
        {head + "\n{\"id\": 0, \"name\": \"\xC3\"}]}", "line 2: not valid JSON"},
        // Escaped line breaks in a text are no lines of the document.
        {head + "{\"id\": 0, \"text\": \"a\\nb\\nc\"}\n,\n{\"id\": 1,}]}", "line 3: not valid"},
        {head + "{\"id\": 0, \"text\": \"\\udc00\"}]}", "line 1: not valid JSON"},
        {head + "{\"id\": 0, \"text\": \"\\ud800\\u0041\"}]}", "not valid JSON"},
        {head + "{\"id\": 0, \"flags\": 18446744073709551616}]}",
         "\"flags\" is not a whole number"},
        {head + "{\"id\": 0, \"flags\": 1e400}]}", "\"flags\" is not a whole number"},
        {head + "{\"id\": 0, \"text\": 1e400}]}", "\"text\" is not a string"},
        {head + "{\"id\": 0, \"text\": " + std::string(100000, '[') + "]}",
         "\"text\" is not a string"},
        {head + std::string(100000, '['), "entry 0 is not an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        // A new table for each case keeps entries taken in before a refusal from reaching the next
        // case.
        EntryTable table;
        try {
            importJson(c.document, "in.json", std::nullopt, table);
            // This line is reached only when the import returned normally, so it fails for the
            // cases that expect a refusal.
            EXPECT_EQ(c.message, "") << "accepted";
        } catch (const Failure& failure) {
            const std::string message = failure.what();
            // Searching for an empty string always succeeds, so the last check below would let a
            // refused document pass when it should have been accepted. This comparison catches
            // that case.
            EXPECT_NE(c.message, "") << message;
            // Searching backwards from position 0 can match only at the start, so this tests that
            // the message begins with the file name.
            EXPECT_EQ(message.rfind("in.json: ", 0), 0u) << message;
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
        }
    }
}

TEST_F(Conversions, JsonEscapesGiveTheBytesTheyStandFor) {
    // The prefix stops inside the object of entry 0, after its id. Each case supplies the
    // remaining fields, and the import call adds the closing brackets.
    const std::string head = "{\"format\": \"parleybook-talk-table\", \"version\": 1, "
                             "\"encoding\": \"windows-1252\", \"entries\": [{\"id\": 0, ";
    struct Case {
        std::string json; // the fields after "id"
        std::string text;
    };
    const Case cases[] = {
        {"\"text\": \"a\\u0000b\"", std::string("a\0b", 3)},
        {"\"text\": \"\\/\\b\\f\\n\\r\\t\\\"\\\\\"", "/\b\f\n\r\t\"\\"},
        {"\"text\": \"\\u00e9\\u20AC\\u0081 caf\xC3\xA9\"", "\xE9\x80\x81 caf\xE9"},
        {"\"te\\u0078t\": \"key\"", "key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EntryTable table;
        importJson(head + c.json + "}]}", "in.json", std::nullopt, table);
        // An assertion rather than an expectation, because the next line reads entry 0 and must
        // not run on an empty table.
        ASSERT_EQ(table.entryCount(), 1u);
        EXPECT_EQ(table.entryTextBytes(0), c.text);
    }
    // A surrogate pair is one character.
    EntryTable table;
    try {
        // The two halves combine as 0x10000 + 0x3D x 0x400 + 0x200 = 0x1F600. If they were decoded
        // separately, the refusal would name U+D83D instead.
        importJson(head + "\"text\": \"\\ud83d\\ude00\"}]}", "in.json", std::nullopt, table);
        FAIL() << "windows-1252 holds no emoji";
    } catch (const Failure& failure) {
        EXPECT_NE(std::string(failure.what()).find("(the first is U+1F600)"), std::string::npos)
            << failure.what();
    }
}

TEST_F(Conversions, JsonRefusesMoreEntriesThanATableHolds) {
    std::string document = "{\"format\": \"parleybook-talk-table\", \"version\": 1, "
                           "\"encoding\": \"windows-1252\", \"entries\": [";
    // The loop includes MaxEntries itself, so the document has ids 0 to MaxEntries, exactly one
    // entry too many. Ids are consecutive from 0 because an entry whose id is not its position is
    // refused for that reason instead.
    for (std::uint32_t i = 0; i <= talktable::MaxEntries; ++i)
        document += (i > 0 ? ",{\"id\":" : "{\"id\":") + std::to_string(i) + "}";
    document += "]}";
    EntryTable table;
    EXPECT_THROW(importJson(document, "big.json", std::nullopt, table), Failure);
    // The refusal may come after entries have been stored. The test does not require an empty
    // table, only that the limit was not passed.
    EXPECT_LE(table.entryCount(), talktable::MaxEntries);
}

// CSV and PO carry names and texts: with the original as base, importing an export changes
// nothing, so the result is what a save writes.
TEST_F(Conversions, CsvAndPoImportsOfAnExportIntoTheOriginalChangeNothing) {
    for (const auto& fixture : testing::tableFixtures(false)) {
        const std::string expected = savedFormOf(fixture.bytes);
        for (const CodePage page : {CodePage::Windows1252, CodePage::Windows1251}) {
            SCOPED_TRACE(fixture.name + " in " + std::string(codePageName(page)));
            // The second option leaves out entries whose text holds a zero byte instead of
            // refusing the export. Here that loses nothing, because the import leaves entries
            // without a row or message as they are in the base.
            const TextExportOptions options{page, true};
            {
                const std::string csv = exportCsv(*load(fixture.bytes), options);
                // The base is loaded again for each import, since importing changes the table it
                // is given.
                const auto table = load(fixture.bytes);
                importCsv(csv, "t.csv", page, *table);
                EXPECT_EQ(saved(*table), expected);
            }
            {
                const std::string po = exportPo(*load(fixture.bytes), options);
                // A translation that keeps every text as it was.
                const std::string translated = asMsgen(po);
                // An empty msgstr followed by a blank line is an untranslated message, which the
                // import passes over. With such messages the comparison below would succeed
                // without testing anything. A text of several lines also starts with an empty
                // msgstr, but a quoted line follows it, so it does not match.
                EXPECT_EQ(translated.find("msgstr \"\"\n\n"), std::string::npos);
                // importPo reads from a path, while importCsv takes the document itself and uses
                // the name only for messages.
                writeFile(folder.file("t.po"), translated);
                const auto table = load(fixture.bytes);
                importPo(folder.file("t.po"), page, *table);
                EXPECT_EQ(saved(*table), expected);
            }
        }
    }
}

// Without a base the rows make a new table of the same names and texts.
TEST_F(Conversions, CsvWithoutBaseRebuildsNamesAndTexts) {
    for (const auto& fixture : testing::tableFixtures(false)) {
        SCOPED_TRACE(fixture.name);
        const auto original = load(fixture.bytes);
        const std::string csv = exportCsv(*original, {CodePage::Windows1252, true});
        EntryTable table;
        // Names of more than 22 bytes can exist in a loaded file but cannot be written by an
        // import. With a base they pass because an unchanged name is not rewritten; with an empty
        // table they would have to be written, so the import must refuse them.
        bool longName = false;
        for (std::uint32_t i = 0; i < original->entryCount(); ++i)
            longName = longName || original->miscNameText(i).size() > 22;
        if (longName) {
            // A new table gets no name longer than an edit writes.
            EXPECT_THROW(importCsv(csv, "t.csv", CodePage::Windows1252, table), Failure);
            continue;
        }
        importCsv(csv, "t.csv", CodePage::Windows1252, table);
        // The table ends at the last row written: the last entry without a zero byte.
        std::uint32_t expectedCount = 0;
        // The new table reaches as far as the highest id among its rows. With three entries, a
        // zero byte in the last text leaves rows 0 and 1 and a count of 2. A zero byte in the
        // middle text leaves rows 0 and 2, so the count stays 3 and entry 1 becomes a blank.
        for (std::uint32_t i = 0; i < original->entryCount(); ++i)
            if (original->entryTextBytes(i).find('\0') == std::string_view::npos)
                expectedCount = i + 1;
        // The loop below takes its bound from the new table and reads the original by the same
        // number, so the counts must agree before it runs.
        ASSERT_EQ(table.entryCount(), expectedCount);
        for (std::uint32_t i = 0; i < table.entryCount(); ++i) {
            const std::string_view text = original->entryTextBytes(i);
            if (text.find('\0') != std::string_view::npos) {
                EXPECT_EQ(table.entryTextBytes(i), "") << "a skipped entry is blank, entry " << i;
                continue;
            }
            EXPECT_EQ(table.miscNameText(i), original->miscNameText(i)) << "entry " << i;
            EXPECT_EQ(table.entryTextBytes(i), text) << "entry " << i;
        }
    }
}

TEST_F(Conversions, CsvRowsInAnyOrderWithGapsMakeBlankEntries) {
    EntryTable table;
    // The highest id comes first, so the table has to grow to 4 entries before entry 0 is filled.
    // Inside the quotes the doubled quotes stand for one each, and the comma and CR LF belong to
    // the text. Rows end once in CR LF and once in LF, and both are accepted in one document.
    importCsv("id,name,text\r\n3,Three,\"a,\"\"b\"\"\r\nc\"\n0,,zero\r\n", "t.csv",
              CodePage::Windows1252, table);
    ASSERT_EQ(table.entryCount(), 4u);
    EXPECT_EQ(table.entryTextBytes(0), "zero");
    // A new entry without a name gets flags 7 and one with a name gets flags 6. Blank entries that
    // fill a gap are treated as unnamed, so they get 7 too.
    EXPECT_EQ(table.entryRecord(0).flags(), 7u);
    EXPECT_EQ(table.entryTextBytes(3), "a,\"b\"\r\nc");
    EXPECT_EQ(table.miscNameText(3), "Three");
    EXPECT_EQ(table.entryRecord(3).flags(), 6u);
    for (const std::uint32_t blank : {1u, 2u}) {
        EXPECT_EQ(table.entryRecord(blank).flags(), 7u);
        EXPECT_EQ(table.entryTextBytes(blank), "");
    }
}

TEST_F(Conversions, CsvWithBaseChangesOnlyTheRowsThatDiffer) {
    // The high bits in the flags and the nonzero trailers are there to be preserved. CSV has no
    // column for them, so a record rebuilt from its row would lose them.
    const auto table = load(testing::writtenForm(
        {{0x01000006, "keep", 0, 0, 5}, {0x02000006, "old", 0, 0, 6}}, {"same", "old text"}));
    // Row 0 equals the base, row 1 changes name and text, and row 3 lies past the end. The table
    // therefore grows from 2 to 4 entries, with entry 2 as a blank between them.
    importCsv("id,name,text\n0,keep,same\n1,new,new text\n3,,added\n", "t.csv",
              CodePage::Windows1252, *table);
    ASSERT_EQ(table->entryCount(), 4u);
    EXPECT_EQ(table->entryRecord(0).flags(), 0x01000006u);
    EXPECT_EQ(table->entryRecord(1).flags(), 0x02000006u);
    // The trailer is read straight from the record's bytes. It must still be 6 although both the
    // name and the text of this entry were replaced.
    EXPECT_EQ(table->entryRecord(1).load32(talktable::EntryRecord::TrailerAt), 6u);
    EXPECT_EQ(table->miscNameText(1), "new");
    EXPECT_EQ(table->entryTextBytes(1), "new text");
    EXPECT_EQ(table->entryTextBytes(2), "");
    EXPECT_EQ(table->entryTextBytes(3), "added");
}

// Each dialect holds the same two rows: entry 0 "Guard" with "Halt; who, there?", entry 1
// unnamed with "x".
TEST_F(Conversions, CsvAsSpreadsheetsWriteItIsRead) {
    struct Case {
        std::string name;
        std::string document;
        std::string ignored; // the note, if any
    };
    // The text contains a semicolon and a comma, so a wrongly guessed separator would split it. It
    // needs quotes in the comma and semicolon forms but none in the tab form. The semicolon that
    // ends each row of the extra-columns case makes a column with an empty name, which the note
    // lists as "". In the last case a leading apostrophe is taken off the id as well as off names
    // and texts.
    const Case cases[] = {
        {"RFC 4180", "id,name,text\r\n0,Guard,\"Halt; who, there?\"\r\n1,,x\r\n", ""},
        {"semicolons", "id;name;text\n0;Guard;\"Halt; who, there?\"\n1;;x\n", ""},
        {"tabs", "id\tname\ttext\n0\tGuard\tHalt; who, there?\n1\t\tx\n", ""},
        {"byte-order mark, capitals, other order",
         "\xEF\xBB\xBFText,ID,Name\r\n\"Halt; who, there?\",0,Guard\r\nx,1,\r\n", ""},
        {"quoted header", "\"id\";\"name\";\"text\"\n0;Guard;\"Halt; who, there?\"\n1;;x\n", ""},
        {"spaces around header names", "id ; name ;\ttext\n0;Guard;\"Halt; who, there?\"\n1;;x\n",
         ""},
        {"extra columns", "id;notes;name;text;\n0;loud;Guard;\"Halt; who, there?\";\n1;;;x;\n",
         "t.csv: ignoring the columns \"notes\" and \"\" (tlktool reads id, name and text)"},
        {"guarded cells", "id,name,text\n'0,'Guard,\"'Halt; who, there?\"\n1,,'x\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EntryTable table;
        std::vector<std::string> notes;
        CsvReading reading;
        // The callback stores into notes by reference, so notes has to outlive the import. The
        // formula guard of the reading is left at its default, which the guarded case relies on
        // being switched on.
        reading.note = [&notes](const std::string& note) { notes.push_back(note); };
        importCsv(c.document, "t.csv", CodePage::Windows1252, table, reading);
        ASSERT_EQ(table.entryCount(), 2u);
        EXPECT_EQ(table.miscNameText(0), "Guard");
        EXPECT_EQ(table.entryTextBytes(0), "Halt; who, there?");
        EXPECT_EQ(table.miscNameText(1), "");
        EXPECT_EQ(table.entryTextBytes(1), "x");
        // Comparing the whole list also proves that the other dialects produce no note at all.
        EXPECT_EQ(notes, c.ignored.empty() ? std::vector<std::string>{}
                                           : std::vector<std::string>{c.ignored});
    }
    // A sheet without names keeps the base's.
    const auto table = load(testing::writtenForm({{6, "Guard", 0, 0, 0}}, {"old"}));
    // Only the id and text columns are needed. A missing name column means that names are left
    // alone, whereas an empty cell in a present one stands for an empty name.
    importCsv("TEXT;ID\nnew;0\n", "t.csv", CodePage::Windows1252, *table);
    EXPECT_EQ(table->miscNameText(0), "Guard");
    EXPECT_EQ(table->entryTextBytes(0), "new");
}

// The cells a spreadsheet would take for a formula, and the guard itself, go out with a
// leading "'" and come back exactly; without the guard on both sides they go as they are.
TEST_F(Conversions, CsvFormulaGuardRoundTripsEveryCellExactly) {
    // The expected rows below refer to these texts by position, such as 5 for the one starting
    // with a carriage return and 10 for "plain". Inserting a text anywhere but at the end shifts
    // those numbers.
    const std::vector<std::string> texts = {
        "=SUM(A1:A9)", "+1", "-1", "@cmd",  "\tindent", "\rreturn", "'apostrophe",
        "''two",       "'",  "=",  "plain", "a=b",      " =space",  ""};
    std::vector<testing::RecordBytes> records;
    // Even entries get a name that needs the guard and odd ones a name that does not, so guarded
    // and unguarded cells meet in the same row.
    for (std::size_t i = 0; i < texts.size(); ++i)
        records.push_back({6, i % 2 == 0 ? "-name" : "name", 0, 0, 0});
    const std::string file = testing::writtenForm(records, texts);
    for (const bool guard : {true, false}) {
        SCOPED_TRACE(guard ? "guarded" : "as they are");
        const std::string csv = exportCsv(*load(file), {CodePage::Windows1252, false, guard});
        // Each of these comparisons asks that the guarded row be present exactly when the guard is
        // on, so one line covers both passes of the loop.
        EXPECT_EQ(csv.find("\r\n0,'-name,'=SUM(A1:A9)\r\n") != std::string::npos, guard) << csv;
        // The carriage return forces quotes around the cell, and the guard goes inside them,
        // before the text's first character.
        EXPECT_EQ(csv.find("\r\n5,name,\"'\rreturn\"\r\n") != std::string::npos, guard) << csv;
        // A text that already starts with an apostrophe gets a second one. The import removes a
        // single apostrophe, so without the doubling it would take away the text's own.
        EXPECT_EQ(csv.find("\r\n6,'-name,''apostrophe\r\n") != std::string::npos, guard) << csv;
        const std::string dash = guard ? "'-name" : "-name";
        // Only the first character of a cell matters. "a=b" and " =space" go out unchanged in both
        // passes, and the empty text stays an empty cell.
        EXPECT_NE(csv.find("\r\n10," + dash + ",plain\r\n11,name,a=b\r\n12," + dash +
                           ", =space\r\n13,name,\r\n"),
                  std::string::npos)
            << csv;
        EntryTable table;
        CsvReading reading;
        // Reading must use the same setting as writing. If an unguarded export were read with the
        // guard on, "'apostrophe" would lose its first character.
        reading.formulaGuard = guard;
        importCsv(csv, "t.csv", CodePage::Windows1252, table, reading);
        EXPECT_EQ(saved(table), savedFormOf(file));
    }
}

TEST_F(Conversions, BadCsvIsRefusedNamingTheLine) {
    struct Case {
        std::string document;
        std::string message;
    };
    const Case cases[] = {
        {"", "line 1: the header row has no \"id\" and \"text\" columns (it has none;"},
        {"id,name\n", "line 1: the header row has no \"text\" column (it has \"id\" and \"name\""},
        {"ID;Name\n", "line 1: the header row has no \"text\" column (it has \"ID\" and \"Name\";"},
        {"id,text,TEXT\n", "line 1, column 3: a second \"text\" column (the first is column 2)"},
        {"id,name,text\n0,a\n", "line 2: 2 fields where the header row has 3"},
        {"id,name,text\n0,a,b\n\n0,c,d\n", "line 4, column 1 (id): the id 0 is already on line 2"},
        {"id,name,text\nx,a,b\n", "line 2, column 1 (id): the id \"x\" is not an entry number"},
        {"id,name,text\n-1,a,b\n", "line 2, column 1 (id): the id \"-1\""},
        {"id,name,text\n120000,a,b\n", "line 2, column 1 (id): the id 120000 is beyond 119999"},
        {"id,name,text\n0,12345678901234567890123,b\n", "line 2, column 2 (name): the name is 23"},
        {"id,name,text\n0,a,\"b\n\nc\n", "line 2, column 3: a quoted field is not closed"},
        {"id,name,text\n0,a,\"b\"c\n", "line 2, column 3: text after the closing quote"},
        {"id,name,text\n0,a,b\"c\n", "line 2, column 3: a quote inside a field"},
        {"id,name,text\n0,a,b\rc\n", "line 2, column 3: a carriage return outside quotes"},
        {"id,name,text\n0,a,\xC3\n", "line 2, column 3 (text): not valid UTF-8"},
        {"id,name,text\n0,\"a\nb\",c\n5,x,\xE2\x82\n", "line 4, column 3 (text)"},
        {"text;id\n\"a\";\"b\n", "line 2, column 2: a quoted field is not closed"},
        {std::string("id,name,text\n0,a,b\0c\n", 21),
         "a binary file, not CSV text (a zero byte at"},
        {std::string("i\0d\0,\0", 6),
         "the file is in UTF-16 (little-endian); tlktool reads CSV in UTF-8 only"},
        {std::string("\xFF\xFEi\0d\0", 6),
         "the file is in UTF-16 (little-endian, with a byte-order mark)"},
        {std::string("\0\0\0i\0\0\0d", 8), "the file is in UTF-32 (big-endian)"},
        {"TLK V3.0\1\2", "a talk table, not CSV text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        EntryTable table;
        try {
            importCsv(c.document, "t.csv", CodePage::Windows1252, table);
            // ADD_FAILURE lets the loop go on, so one wrongly accepted document does not hide the
            // results of the cases after it.
            ADD_FAILURE() << "accepted";
        } catch (const Failure& failure) {
            // The expected part is joined to the file name, so it must follow the name directly
            // and not just occur somewhere in the message.
            EXPECT_NE(std::string(failure.what()).find("t.csv: " + c.message), std::string::npos)
                << failure.what();
        }
    }
}

TEST_F(Conversions, UnencodableCharactersAreListedByEntryTwentyAtMost) {
    std::string csv = "id,name,text\n";
    // The 25 rows have the ids 0, 2, 4 up to 48. Gaps between them make sure the message lists
    // entry ids and not row numbers.
    for (int i = 0; i < 25; ++i)
        csv += std::to_string(i * 2) + ",,\xD0\x96\n"; // Cyrillic Zhe
    EntryTable table;
    try {
        importCsv(csv, "t.csv", CodePage::Windows1252, table);
        FAIL() << "accepted";
    } catch (const Failure& failure) {
        // The first 20 ids run from 0 to 38, and 40, 42, 44, 46 and 48 are the 5 more. The whole
        // import is checked before it is refused, since the message counts the failures past the
        // limit.
        EXPECT_STREQ(failure.what(),
                     "Entries 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, "
                     "36, 38 and 5 more hold characters that windows-1252 cannot hold (the first "
                     "is U+0416)");
    }
    EntryTable cyrillic;
    // The same document is accepted in windows-1251, where U+0416 is the byte C6. Entry 48 is the
    // last row, so reading it shows that the import went through to the end.
    importCsv(csv, "t.csv", CodePage::Windows1251, cyrillic);
    EXPECT_EQ(cyrillic.entryTextBytes(48), "\xC6");
}

TEST_F(Conversions, CsvAndPoRefuseZeroTextsByNumberUnlessTold) {
    const auto table = load(testing::writtenForm({{7, "", 0, 0, 0}, {7, "", 0, 0, 0}},
                                                 {"fine", std::string("a\0b", 3)}));
    using Exporter = std::string (*)(const EntryTable&, const TextExportOptions&);
    // How each form starts the export of entry 1.
    const std::pair<Exporter, std::string_view> exporters[] = {{exportCsv, "\r\n1,"},
                                                               {exportPo, "msgctxt \"1\""}};
    for (const auto& [exporter, entryOne] : exporters) {
        SCOPED_TRACE(entryOne);
        try {
            (void)exporter(*table, {CodePage::Windows1252, false});
            ADD_FAILURE() << "exported";
        } catch (const Failure& failure) {
            // The fragment stops at "hold" and leaves the exact wording to the next test, which
            // compares complete messages.
            EXPECT_NE(std::string(failure.what()).find("The text of entry 1 hold"),
                      std::string::npos)
                << failure.what();
        }
        const std::string skipped = exporter(*table, {CodePage::Windows1252, true});
        // Checking for the other entry's text keeps an empty export from passing as a correct one.
        EXPECT_NE(skipped.find("fine"), std::string::npos);
        EXPECT_EQ(skipped.find(entryOne), std::string::npos) << skipped;
    }
}

TEST_F(Conversions, ZeroTextRefusalNamesTheFormAndAgreesWithTheCount) {
    const testing::RecordBytes plain{7, "", 0, 0, 0};
    // The length given to std::string is what keeps the zero byte in the text. From the bare
    // literal only "a" would remain.
    const auto one = load(testing::writtenForm({plain}, {std::string("a\0b", 3)}));
    // The zero bytes are in entries 0 and 2 with a good text between them, so the message must
    // give the real entry numbers. One text is nothing but a zero byte and the other ends in one,
    // which shows that position does not matter.
    const auto two = load(testing::writtenForm(
        {plain, plain, plain}, {std::string("\0", 1), "fine", std::string("x\0", 2)}));
    using Exporter = std::string (*)(const EntryTable&, const TextExportOptions&);
    // The table is held by reference, so the tables loaded above must stay alive as long as the
    // cases do.
    struct Case {
        const EntryTable& table;
        Exporter exporter;
        const char* message;
    };
    const Case cases[] = {
        {*one, exportCsv,
         "The text of entry 0 holds a zero byte, which CSV cannot carry (JSON can; "
         "--skip-zero-texts leaves it out)"},
        {*two, exportPo,
         "The texts of entries 0, 2 hold a zero byte, which PO cannot carry (JSON can; "
         "--skip-zero-texts leaves them out)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            (void)c.exporter(c.table, {CodePage::Windows1252, false});
            ADD_FAILURE() << "exported";
        } catch (const Failure& failure) {
            // The complete message is compared because its grammar is the point: "text", "entry",
            // "holds" and "it" for one entry, "texts", "entries", "hold" and "them" for more.
            EXPECT_STREQ(failure.what(), c.message);
        }
    }
}

TEST_F(Conversions, PoTranslationsReplaceTextsAndKeepTheRest) {
    const auto original = load(testing::writtenForm(
        {{6, "greeting", 0, 0, 0}, {7, "", 0, 0, 0}, {7, "", 0, 0, 0}, {0x01000007, "", 0, 0, 3}},
        {"Hello\nfriend", "Bye", "Fuzzy", "Untranslated"}));
    // The entry number is the message context, which ties a translation to its entry and keeps
    // equal texts apart. The name is written as a comment for the translator. A text with a line
    // break starts with an empty msgid and continues with one quoted piece for each line.
    const std::string pot = exportPo(*original, {CodePage::Windows1252, false});
    EXPECT_NE(pot.find("#. greeting\nmsgctxt \"0\"\nmsgid \"\"\n\"Hello\\n\"\n\"friend\"\n"
                       "msgstr \"\"\n"),
              std::string::npos)
        << pot;
    // The four messages cover the outcomes: two finished translations, one marked fuzzy and one
    // with an empty msgstr. The msgid strings repeat the original texts, because an import refuses
    // a msgid that does not match its entry.
    const std::string po = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                           "msgctxt \"0\"\nmsgid \"Hello\\n\"\n\"friend\"\nmsgstr "
                           "\"Cze\xC5\x9B\xC4\x87\\n\"\n\"przyjacielu\"\n\n"
                           "msgctxt \"1\"\nmsgid \"Bye\"\nmsgstr \"Pa\"\n\n"
                           "#, fuzzy\nmsgctxt \"2\"\nmsgid \"Fuzzy\"\nmsgstr \"Niepewne\"\n\n"
                           "msgctxt \"3\"\nmsgid \"Untranslated\"\nmsgstr \"\"\n";
    writeFile(folder.file("pl.po"), po);
    importPo(folder.file("pl.po"), CodePage::Windows1250, *original);
    // The UTF-8 letters U+015B and U+0107 become the windows-1250 bytes 9C and E6, and the quoted
    // pieces are joined around the line break.
    EXPECT_EQ(original->entryTextBytes(0), "Cze\x9C\xE6\nprzyjacielu");
    EXPECT_EQ(original->entryRecord(0).flags(), 6u);
    EXPECT_EQ(original->entryTextBytes(1), "Pa");
    // A fuzzy translation is not taken over, so the entry keeps its original text. The same holds
    // for the empty msgstr of entry 3, which must not blank the text.
    EXPECT_EQ(original->entryTextBytes(2), "Fuzzy");
    EXPECT_EQ(original->entryTextBytes(3), "Untranslated");
    EXPECT_EQ(original->entryRecord(3).flags(), 0x01000007u);
    EXPECT_EQ(original->entryRecord(3).load32(talktable::EntryRecord::TrailerAt), 3u);
}

TEST_F(Conversions, BadPoIsRefused) {
    // One table serves all the cases, so a refused import has to leave it untouched. If a case
    // changed the text, the msgid "Hello" in later ones would no longer match and they would fail
    // for the wrong reason.
    const auto original = load(testing::writtenForm({{7, "", 0, 0, 0}}, {"Hello"}));
    const std::string header =
        "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    struct Case {
        std::string document;
        std::string message;
    };
    // Some refusals come from the PO syntax and some from comparing a message with the table: no
    // context, a context that is no number, a number past the end, or another original text. The
    // translation U+0416 is well formed and fails only because windows-1252 cannot hold it. A
    // declared charset other than UTF-8 is refused, and the message gives its name in lower case.
    const Case cases[] = {
        {"msgid \"x\nmsgstr \"\"\n", "bad.po: line 2: end-of-line within string"},
        {header + "msgid \"Hello\"\nmsgstr \"Hallo\"\n", "has no msgctxt"},
        {header + "msgctxt \"zero\"\nmsgid \"Hello\"\nmsgstr \"Hallo\"\n", "not an entry number"},
        {header + "msgctxt \"1\"\nmsgid \"Hello\"\nmsgstr \"Hallo\"\n", "names no entry"},
        {header + "msgctxt \"0\"\nmsgid \"Hi\"\nmsgstr \"Hallo\"\n",
         "the msgid of entry 0 is not the original's text"},
        {header + "msgctxt \"0\"\nmsgid \"Hello\"\nmsgstr \"\xD0\x96\"\n",
         "Entry 0 holds characters that windows-1252 cannot hold"},
        {"msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-2\\n\"\n", "iso-8859-2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        writeFile(folder.file("bad.po"), c.document);
        try {
            importPo(folder.file("bad.po"), CodePage::Windows1252, *original);
            ADD_FAILURE() << "accepted";
        } catch (const Failure& failure) {
            EXPECT_NE(std::string(failure.what()).find(c.message), std::string::npos)
                << failure.what();
        }
        // Checked after each refusal, so that a partly applied import is noticed at the case that
        // caused it.
        EXPECT_EQ(original->entryTextBytes(0), "Hello");
    }
}

TEST_F(Conversions, LayoutFindingsNameWhatASaveWouldWriteDifferently) {
    struct Case {
        std::string fixture;
        std::vector<std::string> findings;
    };
    // Fixtures are picked by name, and the names must match those in the fixture list exactly. For
    // two entries the text data should start at 20 bytes of header plus 2 records of 40 bytes,
    // which is 100; the file with oddities says 104. An empty list means that a save would keep
    // the layout.
    const Case cases[] = {
        {"two entries as written", {}},
        {"empty table", {}},
        {"texts out of order", {"2 texts lie before the text of an earlier entry (out of order)"}},
        {"header oddities, gaps and trailing bytes",
         {"the header's signature is \"TLK V2.9\", not \"TLK V3.0\"",
          "the header's field at offset 8 is 5, not 0",
          "the text data offset is 104, not 20 + 40 x 2 = 100",
          "1 gap between texts (3 bytes no text uses)", "3 bytes follow the last text"}},
        {"shared and overlapping texts",
         {"1 text is shared with another entry", "1 text overlaps another text"}},
    };
    const auto fixtures = testing::tableFixtures(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const auto fixture = std::find_if(fixtures.begin(), fixtures.end(),
                                          [&](const auto& f) { return f.name == c.fixture; });
        // The iterator is used on the next line, so a misspelled fixture name has to stop the test
        // here.
        ASSERT_NE(fixture, fixtures.end());
        writeFile(folder.file("in.tlk"), fixture->bytes);
        const auto table = std::make_unique<EntryTable>();
        talktable::TableLayout layout;
        loadTable(folder.file("in.tlk"), *table, &layout);
        EXPECT_EQ(layoutFindings(*table, layout), c.findings);
        // asWritten and layoutFindings judge the same layout separately. They must agree: a layout
        // counts as written exactly when there is nothing to report.
        EXPECT_EQ(layout.asWritten(table->entryCount()), c.findings.empty());
    }
}

TEST_F(Conversions, DumpShowsEveryEntryOnStableLines) {
    const auto table = load(
        testing::writtenForm({{7, "", 0, 0, 0}, {6, "Guard \"A\"", 0, 0, 0}, {0x0107, "", 0, 0, 2}},
                             {"", "Line one\r\n\tLine two\\\n", std::string("\x80\x81\0", 3)}));
    // Text lines are indented by two spaces and break after each line feed in the text. Because
    // entry 1 ends in a line feed, its last dump line is the indent alone, while an empty text
    // like that of entry 0 gets no line. Default flags and a zero trailer are left out. The byte
    // 81, which has no character, and the zero byte are shown as escapes.
    EXPECT_EQ(dumpTable(*table, CodePage::Windows1252), "# 3 entries, windows-1252\n"
                                                        "[0]\n"
                                                        "[1] \"Guard \\\"A\\\"\"\n"
                                                        "  Line one\\r\n"
                                                        "  \\tLine two\\\\\n"
                                                        "  \n"
                                                        "[2] flags 0x00000107 trailer 0x00000002\n"
                                                        "  \xE2\x82\xAC\\x81\\x00\n");
}

// Records that name the same bytes share one text: the dump writes it for the first only.
// Texts that merely overlap, or hold the same words elsewhere, are written in full.
TEST_F(Conversions, DumpWritesASharedTextOnceAndNamesItForTheOthers) {
    struct Case {
        std::string name;
        std::vector<testing::RecordBytes> records;
        std::string textData;
        std::string dump;
    };
    // A text counts as shared only if offset and length both match. Entries 0, 1 and 4 all name 11
    // bytes at 0, but entry 3 starts there too with only 5 bytes and is written in full. In the
    // second case "hi" lies at 0 and at 2, so it is written twice. Its last two entries have the
    // same offset and length 0, and empty texts get no note.
    const Case cases[] = {
        {"shared, overlapping and out of order",
         {{7, "", 0, 11, 0},
          {6, "B", 0, 11, 0},
          {7, "", 6, 5, 0},
          {7, "", 0, 5, 0},
          {7, "", 0, 11, 0}},
         "Hello there",
         "# 5 entries, windows-1252\n[0]\n  Hello there\n[1] \"B\" same text as entry 0\n"
         "[2]\n  there\n[3]\n  Hello\n[4] same text as entry 0\n"},
        {"texts in order, two alike but apart",
         {{7, "", 0, 2, 0}, {7, "", 2, 2, 0}, {7, "", 4, 0, 0}, {7, "", 4, 0, 0}},
         "hihi",
         "# 4 entries, windows-1252\n[0]\n  hi\n[1]\n  hi\n[2]\n[3]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The offsets are given by hand, because writtenForm would lay out the texts itself and
        // could not make them overlap. The last argument is where the text data starts: 20 + 40 x
        // 5 = 220 for the first case and 180 for the second.
        const auto table = load(testing::talkTableBytes(
            c.records, c.textData, static_cast<std::uint32_t>(20 + 40 * c.records.size())));
        EXPECT_EQ(dumpTable(*table, CodePage::Windows1252), c.dump);
    }
}

TEST_F(Conversions, DiffNamesEachChangeByEntry) {
    const auto before = load(testing::writtenForm(
        {{7, "", 0, 0, 0}, {6, "a", 0, 0, 0}, {7, "", 0, 0, 0}}, {"same", "old\nline", "x"}));
    // A second table is loaded from the same contents, so the empty result comes from comparing
    // what the tables hold and not from comparing a table with itself.
    const auto equal = load(testing::writtenForm(
        {{7, "", 0, 0, 0}, {6, "a", 0, 0, 0}, {7, "", 0, 0, 0}}, {"same", "old\nline", "x"}));
    EXPECT_EQ(diffTables(*before, *equal, CodePage::Windows1252), "");
    const auto after = load(testing::writtenForm(
        {{7, "", 0, 0, 0}, {6, "b", 0, 0, 0}, {0x0107, "", 0, 0, 0}, {7, "", 0, 0, 0}},
        {"same", "new\nline", "x", ""}));
    // A changed text is shown whole, old lines first and then new ones, so the unchanged "line"
    // appears on both sides. Entry 3 is unnamed, empty and has default flags, which leaves nothing
    // to add to its heading.
    EXPECT_EQ(diffTables(*before, *after, CodePage::Windows1252),
              "entry 1: name \"a\" -> \"b\"\n"
              "entry 1: text\n"
              "  - old\n"
              "  - line\n"
              "  + new\n"
              "  + line\n"
              "entry 2: flags 0x00000007 -> 0x00000107\n"
              "entry 3 added at the end\n");
    EXPECT_NE(
        diffTables(*after, *before, CodePage::Windows1252).find("entry 3 removed from the end"),
        std::string::npos);
    // Entries added or removed show what they hold: name, record notes and text.
    const auto one = load(testing::writtenForm({{7, "", 0, 0, 0}}, {"same"}));
    // Entry 1 shows no flags because 6 is the default for a named entry. Entry 2 differs from the
    // default and shows 0x00000107.
    EXPECT_EQ(diffTables(*one, *after, CodePage::Windows1252),
              "entry 1 added at the end \"b\"\n"
              "  + new\n"
              "  + line\n"
              "entry 2 added at the end flags 0x00000107\n"
              "  + x\n"
              "entry 3 added at the end\n");
    EXPECT_EQ(diffTables(*after, *one, CodePage::Windows1252),
              "entry 1 removed from the end \"b\"\n"
              "  - new\n"
              "  - line\n"
              "entry 2 removed from the end flags 0x00000107\n"
              "  - x\n"
              "entry 3 removed from the end\n");

    // The same as one JSON document, equal tables included.
    const auto json = [](const EntryTable& a, const EntryTable& b, bool& differ) {
        StringSink sink;
        // The diff is written to the sink, and the return value says whether the tables differ. An
        // equal pair still gives a complete document, so the output being empty cannot be used as
        // the sign here.
        differ = diffTables(a, b, CodePage::Windows1252, DiffFormat::Json, sink);
        return sink.take();
    };
    const std::string head = "{\n  \"format\": \"parleybook-talk-table-diff\",\n  \"version\": 1,\n"
                             "  \"encoding\": \"windows-1252\",\n";
    // The starting value is the opposite of what the first call must give, so the check after it
    // fails if the result is never assigned.
    bool differ = true;
    EXPECT_EQ(json(*before, *equal, differ),
              head + "  \"changed\": [\n  ],\n  \"added\": [\n  ],\n  \"removed\": [\n  ]\n}\n");
    EXPECT_FALSE(differ);
    // Under "changed" only the fields that differ appear, each with its old and new value. Flags
    // are decimal in JSON, so 0x00000107 becomes 263.
    EXPECT_EQ(json(*before, *after, differ),
              head + "  \"changed\": [\n"
                     "    {\"id\": 1, \"name\": {\"old\": \"a\", \"new\": \"b\"}, \"text\": "
                     "{\"old\": \"old\\nline\", \"new\": \"new\\nline\"}},\n"
                     "    {\"id\": 2, \"flags\": {\"old\": 7, \"new\": 263}}\n"
                     "  ],\n  \"added\": [\n"
                     "    {\"id\": 3, \"name\": \"\", \"text\": \"\"}\n"
                     "  ],\n  \"removed\": [\n  ]\n}\n");
    EXPECT_TRUE(differ);
    // The fragment ends in a comma because the blank entry 3 follows as a third removed entry.
    // Removed entries are listed in full with name and text, and flags are added only where they
    // are not the default.
    EXPECT_NE(json(*after, *one, differ)
                  .find("\"removed\": [\n    {\"id\": 1, \"name\": \"b\", \"text\": "
                        "\"new\\nline\"},\n    {\"id\": 2, \"name\": \"\", \"text\": \"x\", "
                        "\"flags\": 263},"),
              std::string::npos);
}

} // namespace
} // namespace parley::tlktool
