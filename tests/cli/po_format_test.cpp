// tlktool's PO export and import: the header, CR LF texts, zero characters, what other
// encodings and binary files are called, and the memory of many imports in one process.
#include "cli/po_format.h"
#include "cli/support.h"

#include "tests/cli/fixtures.h"
#include "tests/cli/loaded_table.h"
#include "tests/talktable/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <malloc.h>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own count of live heap bytes (its allocator does not feed mallinfo2).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace parley::tlktool {
namespace {

using testing::asMsgen;
using testing::TempFolder;
using testing::writeFile;
using testing::writtenForm;

// The tests turn talk tables built in memory into PO text, import PO text back and compare the
// entries' bytes, so both directions are checked against each other. Tables are loaded through a
// file in the temporary folder, and an import changes the loaded table in place. Several tests
// therefore reuse one table after a refused import and check that its texts are still the old
// ones. The last test repeats imports many times and measures the process's memory around them.
class PoFormat : public ::testing::Test {
protected:
    std::unique_ptr<EntryTable> load(const std::string& bytes) {
        return testing::loadedTable(folder, bytes);
    }

    TempFolder folder;
};

// The smallest header that declares UTF-8, put before hand-written messages. It ends with a blank
// line, so a message can follow directly.
const std::string Header = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";

TEST_F(PoFormat, HeaderNamesProjectDatesLanguageAndEncodings) {
    const auto table = load(writtenForm({{7, "", 0, 0, 0}}, {"Hi"}));
    struct Case {
        PoHeader header;
        std::string language;
    };
    const Case cases[] = {{{"dialog", "", "2026-01-02 03:04+0000"}, ""},
                          {{"dialog", "pt_BR", "2026-01-02 03:04+0000"}, "pt_BR"}};
    for (const Case& c : cases) {
        // The expected text runs unbroken from the header's msgid to the first message, so a field
        // added, dropped or moved fails the test as well as a wrong value.
        const std::string po = exportPo(*table, {CodePage::Windows1250, false}, c.header);
        EXPECT_NE(po.find("msgid \"\"\n"
                          "msgstr \"\"\n"
                          "\"Project-Id-Version: dialog\\n\"\n"
                          "\"POT-Creation-Date: 2026-01-02 03:04+0000\\n\"\n"
                          "\"PO-Revision-Date: 2026-01-02 03:04+0000\\n\"\n"
                          "\"Last-Translator: \\n\"\n"
                          "\"Language-Team: \\n\"\n"
                          "\"Language: " +
                          c.language +
                          "\\n\"\n"
                          "\"MIME-Version: 1.0\\n\"\n"
                          "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                          "\"Content-Transfer-Encoding: 8bit\\n\"\n"
                          "\"X-Talk-Table-Encoding: windows-1250\\n\"\n\n"
                          "msgctxt \"0\"\nmsgid \"Hi\"\nmsgstr \"\"\n"),
                  std::string::npos)
            << po;
    }
    // Without a date, the time of the export; a name that would break the header is mended.
    const std::string now =
        exportPo(*table, {CodePage::Windows1252, false}, {"a\nb\"\xFF", "", ""});
    // The line feed and the byte FF, which is not valid UTF-8, each become "_", while the quote
    // stays and is escaped: a, LF, b, quote, FF gives a_b\"_ in the file.
    EXPECT_NE(now.find("\"Project-Id-Version: a_b\\\"_\\n\"\n"), std::string::npos) << now;
    // YEAR begins the date placeholder that gettext's templates carry, so its absence shows that a
    // real date was filled in.
    EXPECT_EQ(now.find("YEAR"), std::string::npos);
    EXPECT_NE(now.find("\"POT-Creation-Date: 20"), std::string::npos);
    EXPECT_EQ(poProjectOf("/tmp/mods/dialog.tlk"), "dialog");
    EXPECT_EQ(poProjectOf("dialog"), "dialog");
    // A name that is nothing but the extension is kept whole, or the project name would be empty.
    EXPECT_EQ(poProjectOf(".tlk"), ".tlk");
    EXPECT_EQ(poProjectOf("-"), "talk-table");
}

// The writer hands its output over as it goes: pieces of about 64 KB, a long text in one of its
// own, nothing at all when the export is refused.
TEST_F(PoFormat, ExportIsWrittenInBoundedPieces) {
    // The short texts alone come to about 300000 bytes, enough for more than four pieces of 64 KB.
    // The one text of 200000 bytes is larger than a piece by itself.
    std::vector<std::string> texts(3000, std::string(100, 'a'));
    texts[1500] = std::string(200000, 'b');
    const auto table = load(writtenForm(std::vector<testing::RecordBytes>(texts.size()), texts));
    std::vector<std::size_t> sizes;
    std::string whole;
    writePo(*table, {CodePage::Windows1252, false}, {"p", "", "2026-01-02 03:04+0000"},
            [&](std::string_view piece) {
                sizes.push_back(piece.size());
                whole += piece;
            });
    // The fixed date is needed here: with an empty one each export takes its own time, and the two
    // could differ.
    EXPECT_EQ(whole,
              exportPo(*table, {CodePage::Windows1252, false}, {"p", "", "2026-01-02 03:04+0000"}));
    ASSERT_GT(sizes.size(), 4u);
    std::size_t large = 0;
    for (const std::size_t size : sizes) {
        // The limit allows for a full buffer, the long text and 1000 bytes of PO syntax around
        // them, 266536 in all.
        EXPECT_LT(size, 64 * 1024 + 200000 + 1000);
        large += size > 64 * 1024 + 1000 ? 1 : 0;
    }
    // Just one piece may exceed 66536 bytes, the one with the long text. More would mean that
    // short messages pile up beyond the bound.
    EXPECT_EQ(large, 1u);

    // The length 3 is given because a string made from the bare literal would end at the zero and
    // hold only "a". The sound text comes first, so the refusal is due to a later entry.
    const auto zero =
        load(writtenForm({{7, "", 0, 0, 0}, {7, "", 0, 0, 0}}, {"fine", std::string("a\0b", 3)}));
    std::size_t pieces = 0;
    EXPECT_THROW(
        writePo(*zero, {CodePage::Windows1252, false}, {}, [&](std::string_view) { ++pieces; }),
        Failure);
    EXPECT_EQ(pieces, 0u);
}

TEST_F(PoFormat, CrLfTextsTravelAsPlainLineFeedsAndComeBackByteForByte) {
    const std::vector<std::string> texts = {"one\r\ntwo\r\n", "lone\rcr", "mixed\r\nand\nlf",
                                            "only\nlf\n",     "\r\n",     "end\r",
                                            "crcr\r\r\n",     "no breaks"};
    // Entry numbers follow the order of the texts, so msgctxt "4" is the lone CR LF and msgctxt
    // "6" the text with a doubled CR.
    const auto table = load(writtenForm(std::vector<testing::RecordBytes>(texts.size()), texts));
    const std::string pot = exportPo(*table, {CodePage::Windows1252, false});
    const std::string marker = "#. " + std::string(CrLfMarker) + "\n";
    EXPECT_NE(pot.find(marker + "msgctxt \"0\"\nmsgid \"\"\n\"one\\n\"\n\"two\\n\"\n"),
              std::string::npos)
        << pot;
    EXPECT_NE(pot.find(marker + "msgctxt \"4\"\nmsgid \"\\n\"\n"), std::string::npos);
    // These texts have a CR outside a CR LF pair, breaks of both kinds, or no CR at all. Their CRs
    // are written as \r in the msgid, since adding a CR to every line feed would not give the same
    // text back.
    for (const char* kept :
         {"msgctxt \"1\"\nmsgid \"lone\\rcr\"\n",
          "msgctxt \"2\"\nmsgid \"\"\n\"mixed\\r\\n\"\n\"and\\n\"\n\"lf\"\n",
          "msgctxt \"3\"\nmsgid \"\"\n\"only\\n\"\n\"lf\\n\"\n",
          "msgctxt \"5\"\nmsgid \"end\\r\"\n", "msgctxt \"6\"\nmsgid \"crcr\\r\\r\\n\"\n"}) {
        const std::size_t at = pot.find(kept);
        ASSERT_NE(at, std::string::npos) << kept;
        EXPECT_NE(pot.rfind("\n\n", at), at - marker.size() - 1) << kept;
    }
    // Each msgstr a copy of its msgid: the table stays as it was, byte for byte.
    writeFile(folder.file("same.po"), asMsgen(pot));
    // A second table is loaded because the import writes into the table it is given, and the first
    // is the source of the export.
    const auto again = load(writtenForm(std::vector<testing::RecordBytes>(texts.size()), texts));
    importPo(folder.file("same.po"), CodePage::Windows1252, *again);
    for (std::uint32_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(again->entryTextBytes(i), texts[i]) << i;
    // A translation of a marked message gets CR LF for its line feeds, and keeps a CR LF it
    // already has.
    writeFile(folder.file("pl.po"), Header + "#. " + std::string(CrLfMarker) +
                                        "\nmsgctxt \"0\"\nmsgid \"one\\ntwo\\n\"\n"
                                        "msgstr \"jeden\\ndwa\\r\\n\\n\"\n");
    // The msgid "one\ntwo\n" still matches entry 0, which holds "one\r\ntwo\r\n", because the
    // import before left it unchanged. In the msgstr the first and last line feeds gain a CR and
    // the middle one, already paired, does not get a second.
    importPo(folder.file("pl.po"), CodePage::Windows1252, *again);
    EXPECT_EQ(again->entryTextBytes(0), "jeden\r\ndwa\r\n\r\n");
    // The mark on a text that is not all CR LF is a translation of another text.
    writeFile(folder.file("bad.po"), Header + "#. " + std::string(CrLfMarker) +
                                         "\nmsgctxt \"3\"\nmsgid \"only\\nlf\\n\"\n"
                                         "msgstr \"x\"\n");
    EXPECT_THROW(importPo(folder.file("bad.po"), CodePage::Windows1252, *again), Failure);
    EXPECT_EQ(again->entryTextBytes(3), "only\nlf\n");
}

TEST_F(PoFormat, ZeroCharacterInAMsgstrIsRefusedNamingTheEntry) {
    using namespace std::string_literals;
    // One table serves all the rounds, which works only because each refused import leaves both
    // texts as they were.
    const auto table = load(writtenForm({{7, "", 0, 0, 0}, {7, "", 0, 0, 0}}, {"Hello", "Bye"}));
    // The zero is spelled as a short octal, a full octal and a hex escape, then as a raw byte at
    // the start of a continued string and at the end of one. The s suffix keeps the raw bytes, at
    // which a plain literal would be cut off.
    for (const std::string& msgstr :
         {"\"Pa\\0pa\""s, "\"Pa\\000\""s, "\"\\x00\""s, "\"Pa\"\n\"\0pa\""s, "\"Pa\0\""s}) {
        SCOPED_TRACE(msgstr);
        writeFile(folder.file("zero.po"), Header +
                                              "msgctxt \"0\"\nmsgid \"Hello\"\nmsgstr \"Hi\"\n\n"
                                              "msgctxt \"1\"\nmsgid \"Bye\"\nmsgstr " +
                                              msgstr + "\n");
        try {
            importPo(folder.file("zero.po"), CodePage::Windows1252, *table);
            ADD_FAILURE() << "accepted";
        } catch (const Failure& failure) {
            EXPECT_NE(
                std::string(failure.what()).find("entry 1: the msgstr holds a zero character"),
                std::string::npos)
                << failure.what();
        }
        // The translation "Hi" of entry 0 is valid and comes before the refused message, so
        // "Hello" here shows that nothing is applied from a file that fails later on.
        EXPECT_EQ(table->entryTextBytes(0), "Hello");
        EXPECT_EQ(table->entryTextBytes(1), "Bye");
    }
}

TEST_F(PoFormat, ByteOrderMarkIsReadOtherEncodingsAndBinaryFilesAreNamed) {
    const auto table = load(writtenForm({{7, "", 0, 0, 0}}, {"Hello"}));
    const std::string po = Header + "msgctxt \"0\"\nmsgid \"Hello\"\nmsgstr \"Hallo\"\n";
    importPoText("\xEF\xBB\xBF" + po, "bom.po", CodePage::Windows1252, *table);
    EXPECT_EQ(table->entryTextBytes(0), "Hallo");

    // All of the PO text is ASCII, so a zero byte before or after each character gives its UTF-16
    // form. Without the mark, the reader has only this pattern to go by.
    auto utf16 = [&](bool bigEndian, bool mark) {
        std::string out = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
        for (const char c : po)
            out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        return out;
    };
    auto utf32 = [&](bool mark) {
        // This mark holds zero bytes itself and needs its length. It also begins with FF FE, the
        // mark of UTF-16 little-endian, so the reader must tell the two apart.
        std::string out = mark ? std::string("\xFF\xFE\0\0", 4) : std::string();
        for (const char c : po)
            out += std::string{c, '\0', '\0', '\0'};
        return out;
    };
    struct Case {
        std::string text;
        std::string message;
    };
    // The MO case starts with the catalog format's magic number in little-endian order. The ELF
    // literal is split after \x7F, or the E would be read as another hex digit.
    const Case cases[] = {
        {utf16(false, true), "in.po: the file is in UTF-16; convert it to UTF-8 first"},
        {utf16(true, true), "in.po: the file is in UTF-16"},
        {utf16(false, false), "in.po: the file is in UTF-16"},
        {utf16(true, false), "in.po: the file is in UTF-16"},
        {utf32(true), "in.po: the file is in UTF-32; convert it to UTF-8 first"},
        {utf32(false), "in.po: the file is in UTF-32"},
        {writtenForm({{7, "", 0, 0, 0}}, {"Hello"}),
         "in.po: line 1: keyword \"TLK\" unknown (the file holds zero bytes: a binary file, not "
         "a PO file?)"},
        {std::string("\xDE\x12\x04\x95\0\0\0\0", 8), "in.po: the file is a compiled MO catalog"},
        {"\x7F"
         "ELF\x02\x01\x01",
         "in.po: line 1: syntax error (a control byte 0x7F outside any string"},
    };
    for (const Case& c : cases) {
        try {
            importPoText(c.text, "in.po", CodePage::Windows1252, *table);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const Failure& failure) {
            EXPECT_NE(std::string(failure.what()).find(c.message), std::string::npos)
                << failure.what();
        }
    }
    // "Hallo" comes from the import with the byte-order mark above, so none of the refused inputs
    // has touched the table.
    EXPECT_EQ(table->entryTextBytes(0), "Hallo");
}

long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    // Without /proc or that line the answer is -1, which the caller's check for a positive value
    // turns into a failure.
    return -1;
}

// The bytes the heap holds in live allocations.
std::size_t heapBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    // glibc counts blocks it maps directly, usually large ones, in hblkhd and not in uordblks, so
    // a leak of large blocks would be missed without the sum.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// The reader keeps nothing from one import to the next: 10000 imports, of an accepted file
// of multi-line texts and of refused ones, leave the heap and the resident memory where they
// were (under AddressSanitizer, whose quarantine holds freed memory for a while, the heap
// only).
TEST_F(PoFormat, TenThousandImportsInOneProcessKeepMemoryFlat) {
    std::vector<testing::RecordBytes> records(50);
    std::vector<std::string> texts;
    for (int i = 0; i < 50; ++i)
        texts.push_back("line one of " + std::to_string(i) + "\r\nline two\r\nline three\r\n");
    // One text without CR LF makes the imports go through unmarked messages as well as marked
    // ones.
    texts[7] = "plain\nline\nfeeds\n";
    const auto table = load(writtenForm(records, texts));
    // Each translation equals its original, so repeated imports leave the table's content the same
    // and growth cannot come from longer texts.
    const std::string translated = asMsgen(exportPo(*table, {CodePage::Windows1252, false}));
    // Each refused input starts with the whole accepted file, so the reader has 50 messages behind
    // it when it fails. The endings are an unclosed string, an obsolete msgid with a msgstr that
    // is not obsolete, and a second message for entry 7 with another msgid.
    const std::string refused[] = {translated + "msgid \"x\n",
                                   translated + "#~ msgid \"a\"\nmsgstr \"\"\n",
                                   translated + "msgctxt \"7\"\nmsgid \"x\"\nmsgstr \"\"\n"};
    auto importAll = [&](int times) {
        for (int i = 0; i < times; ++i) {
            importPoText(translated, "t.po", CodePage::Windows1252, *table);
            try {
                importPoText(refused[i % 3], "t.po", CodePage::Windows1252, *table);
                ADD_FAILURE() << "accepted";
                // One wrongly accepted input is enough; going on would repeat the failure
                // thousands of times.
                return;
            } catch (const Failure&) {
            }
        }
    };
    // The first rounds let the allocator and anything set up on first use reach their working
    // size, so that this is not counted as growth.
    importAll(500);
    const long before = residentKilobytes();
    const std::size_t heapBefore = heapBytes();
    ASSERT_GT(before, 0);
    importAll(10000);
    const long after = residentKilobytes();
    const std::size_t heapAfter = heapBytes();
    // Over 10000 rounds, 64 KB is less than 7 bytes a round, so even a tiny leak in each round
    // shows. The allowance is added to the first value, as a subtraction of unsigned sizes would
    // wrap if the heap had shrunk.
    EXPECT_LT(heapAfter, heapBefore + 64 * 1024)
        << heapBefore << " bytes before, " << heapAfter << " after";
#if !defined(__SANITIZE_ADDRESS__)
    // Resident memory moves in whole pages and depends on the allocator, so its allowance is
    // wider: 1024 kB, about 105 bytes a round.
    EXPECT_LT(after - before, 1024) << before << " kB before, " << after << " kB after";
#endif
    EXPECT_EQ(table->entryTextBytes(0), texts[0]);
}

} // namespace
} // namespace parley::tlktool
