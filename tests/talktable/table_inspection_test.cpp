// Inspecting a file (one read, the texts through a window) against loading it: the same
// verdict with the same reason, the same counts, layout and code page, and no more reads.
#include "talktable/table_inspection.h"

#include "talktable/code_page.h"
#include "talktable/talk_table_file.h"
#include "tests/talktable/faulty_file_system.h"
#include "tests/talktable/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace parley::talktable {
namespace {

using testing::FaultyFileSystem;
using testing::RecordBytes;
using testing::talkTableBytes;
using testing::TempFolder;
using testing::writtenForm;

// The texts stand in this source as UTF-8, while the tables need the single bytes of a code page:
// "ń" is two bytes here and the one byte 0xF1 in Windows-1250.
std::string encoded(CodePage page, std::string_view utf8) {
    return encodeUtf8Exactly(page, utf8).bytes;
}

// Both texts have many letters outside ASCII, which is what tells one code page from another;
// plain ASCII reads the same in all of them.
const char* const Polish =
    "Dzień dobry, wędrowcze! Czy szukasz schronienia na noc? Gospoda za mostem jest pełna.\n";
const char* const Greek = "Καλημέρα, ταξιδιώτη! Ψάχνεις κατάλυμα για τη νύχτα;\n";

// The flag has a default so that most rows can leave it out. Setting it lifts only the comparison
// of bytes read; verdict, counts and code page are still compared.
struct Case {
    const char* name;
    std::string bytes;
    // A text that lies in the header or records is read from the file once more.
    bool readsRecordsAgain = false;
};

// `count` entries of `text`, each also named `name`, in the written form.
std::string manyOf(std::uint32_t count, const std::string& text, const std::string& name = "") {
    // Offset and size stay 0 in the records, as the texts are handed over separately, one for each
    // record.
    return writtenForm(std::vector<RecordBytes>(count, RecordBytes{6, name, 0, 0, 0}),
                       std::vector<std::string>(count, text));
}

std::vector<Case> cases() {
    const std::string polish = encoded(CodePage::Windows1250, Polish);
    const std::string greek = encoded(CodePage::Windows1253, Greek);
    // Longer than the window: a zero byte at its end, the first byte above 0x7F far into it.
    const std::string long_ = std::string(300000, 'x') + "\xb3\xf3" + std::string(1, '\0');
    // 3000 Polish texts and then 3000 Greek ones, so the first half of the file points to another
    // code page than the second. The test asks for no particular answer, only for the one that
    // detection on the loaded table gives.
    std::vector<std::string> halves;
    for (int i = 0; i < 6000; ++i)
        halves.push_back(i < 3000 ? polish : greek);
    // The last number given to talkTableBytes is where the texts start: 20 bytes of header plus 40
    // for each record, so 100 for two records and 140 for three. A smaller number lays texts over
    // the header or records: with 20, the text at offset 0 with 30 bytes covers the file's bytes
    // 20 to 49. The patched bytes 12 to 15 hold the count, low byte first, so f0 ff ff ff is
    // 4294967280. Two sizes of 0xFFFFFFFF add up to 8589934590, which 32 bits would cut to
    // 4294967294.
    std::vector<Case> all = {
        {"empty file", ""},
        {"short header", "TLK V3.0"},
        {"a count beyond any table", talkTableBytes({}, "", 20).replace(12, 4, "\xf0\xff\xff\xff")},
        {"records past the end",
         talkTableBytes({{}}, "", 140).replace(12, 4, std::string("\3\0\0\0", 4))},
        {"written form", writtenForm({{6, "Guard", 0, 0, 0}, {7, "", 0, 0, 0}, {6, "x", 0, 0, 0}},
                                     {"Halt!\nWho goes?", "", std::string("a\0b", 3)})},
        {"text past the end",
         talkTableBytes({{7, "", 0, 5, 0}, {7, "", 5, 10, 0}}, "abcdefg", 100)},
        {"text past the end, out of order",
         talkTableBytes({{7, "", 5, 10, 0}, {7, "", 0, 5, 0}}, "abcdefg", 100)},
        {"text far past the end",
         talkTableBytes({{7, "", 0, 5, 0}, {7, "", 4000000000U, 10, 0}}, "abcde", 100)},
        {"texts adding up past 32 bits",
         talkTableBytes({{7, "", 0, 0xFFFFFFFFU, 0}, {7, "", 0, 0xFFFFFFFFU, 0}}, "abc", 100)},
        {"text in the header", talkTableBytes({{7, "", 0, 8, 0}}, "", 0), true},
        {"text in the records", talkTableBytes({{7, "", 0, 30, 0}, {7, "", 30, 5, 0}}, "hello", 20),
         true},
        {"shared texts",
         talkTableBytes({{7, "", 0, 3, 0}, {7, "", 0, 3, 0}, {7, "", 3, 2, 0}}, "abcde", 140)},
        {"overlapping texts",
         talkTableBytes({{7, "", 0, 11, 0}, {7, "", 6, 5, 0}, {7, "", 4, 3, 0}}, "hello world",
                        140)},
        {"gaps", talkTableBytes({{7, "", 2, 2, 0}, {6, "nm", 7, 3, 0}}, "xxhixxxyou", 100)},
        {"a gap longer than a read across",
         talkTableBytes({{7, "", 0, 2, 0}, {6, "nm", 200000, 3, 0}},
                        "hi" + std::string(199998, '\0') + "you" + "tail", 100)},
        {"another signature and field",
         talkTableBytes({{7, "", 0, 2, 0}}, "hi", 60, std::string_view("TLK V9.9\7\0\0\0", 12))},
        {"an empty text pointing anywhere",
         talkTableBytes({{7, "", 0, 2, 0}, {7, "", 99999999, 0, 0}}, "hi", 100)},
        {"bytes after the last text", writtenForm({{7, "", 0, 0, 0}}, {"hi"}) + "junk"},
        {"no entries, bytes after the header", talkTableBytes({}, "junk", 20)},
        {"a text longer than the window",
         writtenForm({{6, encoded(CodePage::Windows1250, "Łucja"), 0, 0, 0}, {7, "", 0, 0, 0}},
                     {"plain", long_})},
        {"a text longer than the window, cut short",
         writtenForm({{7, "", 0, 0, 0}, {7, "", 0, 0, 0}}, {"plain", long_}).substr(0, 200000)},
        {"names above 0x7F and plain texts",
         manyOf(3000, "plain", encoded(CodePage::Windows1251, "Страж"))},
        {"many Polish texts", manyOf(5000, polish)},
        {"many Polish texts, cut short", manyOf(5000, polish).substr(0, 300000)},
        {"Polish, then Greek", writtenForm(std::vector<RecordBytes>(6000, RecordBytes{}), halves)},
    };
    // The byte scan goes in blocks: a zero byte, or one byte above 0x7F, at each side of
    // their edges, in texts of every length up to a few blocks.
    std::vector<std::string> zeros;
    // Each text is one byte longer than the one before and they lie end to end, so the zero byte
    // also falls at ever different places in the file.
    for (std::size_t size = 1; size <= 200; ++size)
        zeros.push_back(std::string(size - 1, 'a') + std::string(1, '\0'));
    // The longest length once more without a zero byte, so that a scan which finds one in every
    // text is noticed too.
    zeros.push_back(std::string(200, 'a'));
    all.push_back({"a zero byte last in texts of 1 to 200 bytes",
                   writtenForm(std::vector<RecordBytes>(zeros.size(), RecordBytes{}), zeros)});
    // First and last byte of the text, and the places on both sides of 16, 64 and 128.
    const std::size_t edges[] = {0, 15, 16, 63, 64, 127, 128, 199};
    for (const std::size_t at : edges) {
        // 0xE9 is the only byte above 0x7F in the whole case. The plain texts of 300 bytes before
        // and after it show whether it is counted for the right text.
        std::string text(200, 'a');
        text[at] = '\xe9';
        all.push_back({"one byte above 0x7F in a long text",
                       writtenForm(std::vector<RecordBytes>(3, RecordBytes{}),
                                   {std::string(300, 'b'), text, std::string(300, 'c')})});
    }
    // End to end, with empty texts among them, over many windows and a last part of a group.
    std::vector<std::string> mixed;
    // The first condition that fits decides: 21 gives an empty text although 7 divides it, 77 a
    // Polish one, 11 the one with a zero byte inside, and 1 "plain text 1".
    for (int i = 0; i < 5001; ++i)
        mixed.push_back(i % 3 == 0    ? std::string()
                        : i % 7 == 0  ? polish
                        : i % 11 == 0 ? std::string("zero\0byte", 9)
                                      : "plain text " + std::to_string(i));
    all.push_back({"empty texts among texts end to end",
                   writtenForm(std::vector<RecordBytes>(mixed.size(), RecordBytes{}), mixed)});
    // The files are taken in whatever order the folder lists them, which does no harm since each
    // case stands on its own.
    for (const auto& entry : std::filesystem::directory_iterator(PARLEY_FUZZ_CORPUS))
        all.push_back({"corpus", testing::readFile(entry.path().string())});
    return all;
}

// Loading serves as the reference: no expected value is written down for a case, so a new row
// needs only its bytes. It also means that a mistake shared by loading and inspecting would not
// show here.
TEST(TableInspection, SaysWhatALoadSaysWithNoMoreReads) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder.file("t.tlk");
        testing::writeFile(path, c.bytes);

        // No fault is set; this file system is here to count the bytes read. Loading and
        // inspecting each get their own, so the two counts stay apart.
        FaultyFileSystem loadFiles;
        TalkTableFile loader{loadFiles};
        EntryTable table;
        ASSERT_TRUE(loader.openForReading(path).ok());
        const FileResult loaded = loader.readInto(table);

        FaultyFileSystem inspectFiles;
        TalkTableFile inspector{inspectFiles};
        TableInspection inspection;
        ASSERT_TRUE(inspector.openForReading(path).ok());
        const FileResult inspected = inspector.inspectInto(inspection, true);

        // Compared before the check for a failed load, so that files which cannot be read must
        // give the same status and the same words both ways.
        EXPECT_EQ(inspected.status(), loaded.status());
        EXPECT_EQ(inspected.reason(), loaded.reason());
        if (!c.readsRecordsAgain) {
            EXPECT_LE(inspectFiles.bytesRead(), loadFiles.bytesRead());
        }
        // After a failed load there is no complete table to hold the inspection against.
        if (!loaded.ok())
            continue;
        EXPECT_EQ(inspection.summary, summaryOf(table));
        // The inspection has to find the same layout during its one pass that is worked out here
        // from the header, the file size and the finished table.
        EXPECT_EQ(inspection.layout, layoutOf(loader.readHeader(), loader.readFileSize(), table));
        // An ASSERT, because the next line reads the optional's value. A failure here ends the
        // test for the remaining cases too.
        ASSERT_TRUE(inspection.codePage.has_value());
        EXPECT_EQ(*inspection.codePage, detectCodePage(table)) << inspection.codePage->detected;
    }
}

TEST(TableInspection, ReadsAWrittenTableOnceAndNoFurther) {
    TempFolder folder;
    const std::string path = folder.file("t.tlk");
    // Texts of 3,000,000 bytes in all, far more than the window holds, so the inspection has to
    // move it many times.
    const std::string bytes = manyOf(20000, std::string(150, 'a'));
    testing::writeFile(path, bytes);
    FaultyFileSystem files;
    TalkTableFile file{files};
    TableInspection inspection;
    ASSERT_TRUE(file.openForReading(path).ok());
    // With false no code page is asked for, and the field has to stay empty rather than hold a
    // guess.
    ASSERT_TRUE(file.inspectInto(inspection, false).ok());
    // Equality and not just an upper limit: reading a stretch twice, as at the edge of a window,
    // would raise the count, and stopping early would lower it.
    EXPECT_EQ(files.bytesRead(), bytes.size());
    EXPECT_EQ(inspection.summary.entries, 20000u);
    EXPECT_EQ(inspection.summary.textBytes, 20000u * 150u);
    EXPECT_FALSE(inspection.codePage.has_value());
    EXPECT_TRUE(inspection.layout.asWritten(20000));
}

TEST(TableInspection, AFailingReadIsReportedAsALoadReportsIt) {
    TempFolder folder;
    const std::string path = folder.file("t.tlk");
    testing::writeFile(path, manyOf(100, "some text"));
    // The header, then the records, then the texts.
    for (int skip = 0; skip < 3; ++skip) {
        SCOPED_TRACE(skip);
        FaultyFileSystem loadFiles;
        // `skip` is the number of reads that still succeed, so 0 hits the header, 1 the records
        // and 2 the texts. This needs both ways to read the file in these three steps; the texts
        // are only 900 bytes, small enough for a single read.
        loadFiles.failOn(FaultyFileSystem::Call::Read, EIO, skip);
        TalkTableFile loader{loadFiles};
        EntryTable table;
        ASSERT_TRUE(loader.openForReading(path).ok());
        const FileResult loaded = loader.readInto(table);

        FaultyFileSystem inspectFiles;
        inspectFiles.failOn(FaultyFileSystem::Call::Read, EIO, skip);
        TalkTableFile inspector{inspectFiles};
        TableInspection inspection;
        ASSERT_TRUE(inspector.openForReading(path).ok());
        const FileResult inspected = inspector.inspectInto(inspection, true);
        // Without this, two successful results would also compare equal, and a fault that never
        // struck would go unnoticed.
        EXPECT_FALSE(loaded.ok());
        EXPECT_EQ(inspected.status(), loaded.status());
        EXPECT_EQ(inspected.reason(), loaded.reason());
    }
}

} // namespace
} // namespace parley::talktable
