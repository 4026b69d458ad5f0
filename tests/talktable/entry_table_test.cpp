#include "talktable/entry_table.h"

#include "talktable/talk_table_file.h"
#include "tests/talktable/test_support.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace parley::talktable {
namespace {

std::array<std::uint8_t, 40> blankRecordBytes() {
    std::array<std::uint8_t, 40> bytes{};
    bytes[0] = 7;
    return bytes;
}

TEST(EntryTable, AppendedEntryIsBlank) {
    EntryTable table;
    ASSERT_EQ(table.entryCount(), 0u);
    table.appendBlankEntry();
    EXPECT_EQ(table.entryCount(), 1u);
    EXPECT_EQ(table.entryRecord(0).bytes, blankRecordBytes());
    EXPECT_STREQ(table.entryText(0), "");
    EXPECT_EQ(table.entryTextBytes(0), "");
    EXPECT_EQ(table.miscNameText(0), "");
}

TEST(EntryTable, TextChangeSetsSizeAndFlagsByteZeroOnly) {
    EntryTable table;
    table.appendBlankEntry();
    EntryRecord& record = table.entryRecord(0);
    record.bytes[1] = 0x11;
    record.bytes[2] = 0x22;
    record.bytes[3] = 0x33;
    record.bytes[36] = 0x44;
    record.setStringOffset(1234);

    table.setEntryText(0, std::string(300, 'x'));
    EXPECT_EQ(record.bytes[32], 44);
    EXPECT_EQ(record.bytes[33], 1);
    EXPECT_EQ(record.bytes[34], 0);
    EXPECT_EQ(record.bytes[35], 0);
    EXPECT_EQ(record.flags(), 0x33221107u);
    EXPECT_EQ(std::string(table.entryText(0)), std::string(300, 'x'));

    table.setMiscName(0, "guard");
    table.setEntryText(0, "");
    EXPECT_EQ(record.flags(), 0x33221106u);
    EXPECT_EQ(record.stringSize(), 0u);
    EXPECT_STREQ(table.entryText(0), "");
    EXPECT_EQ(record.stringOffset(), 1234u);
    EXPECT_EQ(record.bytes[36], 0x44);
}

TEST(EntryTable, NameCountsAsEmptyByItsFirstByteAlone) {
    EntryTable table;
    table.appendBlankEntry();
    EntryRecord& record = table.entryRecord(0);
    record.bytes[5] = 'z';
    table.setEntryText(0, "text");
    EXPECT_EQ(record.bytes[0], 7);
    EXPECT_TRUE(record.miscNameEmpty());
    EXPECT_EQ(table.miscNameText(0), "");
}

TEST(EntryTable, TextIsStoredUpToItsFirstZeroByte) {
    EntryTable table;
    table.appendBlankEntry();
    table.setEntryText(0, std::string_view("ab\0cd", 5));
    EXPECT_EQ(table.entryRecord(0).stringSize(), 2u);
    EXPECT_EQ(table.entryTextBytes(0), "ab");
}

TEST(EntryTable, MiscNameKeepsTwoZeroBytesAndClearsTheRest) {
    EntryTable table;
    table.appendBlankEntry();
    EntryRecord& record = table.entryRecord(0);
    for (std::size_t i = 4; i < 28; ++i)
        record.bytes[i] = 0xFF;

    table.setMiscName(0, "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(table.miscNameText(0), "abcdefghijklmnopqrstuv");
    EXPECT_EQ(record.bytes[26], 0);
    EXPECT_EQ(record.bytes[27], 0);

    table.setMiscName(0, "ab");
    for (std::size_t i = 6; i < 28; ++i)
        EXPECT_EQ(record.bytes[i], 0) << "byte " << i;

    table.setMiscName(0, "");
    for (std::size_t i = 4; i < 28; ++i)
        EXPECT_EQ(record.bytes[i], 0) << "byte " << i;
    EXPECT_EQ(record.bytes[0], 7);
}

TEST(EntryTable, FullMiscNameAreaIsReadWholeAndNoFurther) {
    EntryTable table;
    table.appendBlankEntry();
    EntryRecord& record = table.entryRecord(0);
    for (std::size_t i = 0; i < 24; ++i)
        record.bytes[4 + i] = static_cast<std::uint8_t>('A' + i);
    record.bytes[28] = 'X'; // the first byte of stringOffset
    EXPECT_EQ(table.miscNameText(0), "ABCDEFGHIJKLMNOPQRSTUVWX");
}

TEST(EntryTable, RemovedSlotComesBackAsAFreshBlankEntry) {
    EntryTable table;
    table.appendBlankEntry();
    table.setMiscName(0, "old");
    table.setEntryText(0, "old text");
    table.entryRecord(0).bytes[39] = 9;
    table.removeLastEntry();
    EXPECT_EQ(table.entryCount(), 0u);
    table.appendBlankEntry();
    EXPECT_EQ(table.entryRecord(0).bytes, blankRecordBytes());
    EXPECT_STREQ(table.entryText(0), "");
}

TEST(EntryTable, HoldsExactlyMaxEntries) {
    EntryTable table;
    for (std::uint32_t i = 0; i < MaxEntries; ++i)
        table.appendBlankEntry();
    EXPECT_EQ(table.entryCount(), MaxEntries);
    table.setEntryText(MaxEntries - 1, "last");
    EXPECT_STREQ(table.entryText(MaxEntries - 1), "last");
    // A caller that breaks the precondition must not push the table past its storage.
    table.appendBlankEntry();
    EXPECT_EQ(table.entryCount(), MaxEntries);
    while (table.entryCount() > 0)
        table.removeLastEntry();
    table.removeLastEntry();
    EXPECT_EQ(table.entryCount(), 0u);
}

TEST(EntryTable, ReleasedTextsReadAsEmpty) {
    EntryTable table;
    table.appendBlankEntry();
    table.setEntryText(0, "gone");
    table.releaseAllTexts();
    EXPECT_EQ(table.entryCount(), 1u);
    EXPECT_STREQ(table.entryText(0), "");
    EXPECT_EQ(table.entryTextBytes(0), "");
}

// A file's bytes as a load holds them: a 20-byte header, one record per range (offset, size)
// with flags 6 and the misc name "m<i>", and textData at textDataAt, written last so that it
// may lie over the header and records.
struct FileImage {
    std::string bytes;
    std::size_t textDataAt = 0;
    std::uint32_t count = 0;
};

FileImage fileImage(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges,
                    const std::string& textData, std::size_t textDataAt) {
    FileImage image;
    image.count = static_cast<std::uint32_t>(ranges.size());
    image.textDataAt = textDataAt;
    const std::size_t recordsEnd = 20 + 40 * ranges.size();
    image.bytes.assign(std::max(recordsEnd, textDataAt + textData.size()), '\0');
    // The field after the signature is not read; bytes there show where a text lies over it.
    std::memcpy(image.bytes.data(), "TLK V3.0fld!", 12);
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        EntryRecord record;
        record.bytes[0] = 6;
        record.setMiscName("m" + std::to_string(i));
        record.setStringOffset(ranges[i].first);
        record.setStringSize(ranges[i].second);
        std::memcpy(image.bytes.data() + 20 + 40 * i, record.bytes.data(), 40);
    }
    image.bytes.replace(textDataAt, textData.size(), textData);
    return image;
}

// Loads the image into table as the file reader does, from a buffer of the file's bytes.
void load(EntryTable& table, const FileImage& image) {
    PageBuffer buffer(image.bytes.size());
    std::memcpy(buffer.data(), image.bytes.data(), image.bytes.size());
    const auto* records = reinterpret_cast<const unsigned char*>(buffer.data()) + 20;
    LoadedTexts texts(std::move(buffer), image.textDataAt, records, image.count);
    table.replaceWithLoaded(records, image.count, std::move(texts));
}

// Each entry's record and its text: exactly its range of the file, then a zero byte.
void expectHolds(const EntryTable& table, const FileImage& image, const std::string& what) {
    ASSERT_EQ(table.entryCount(), image.count) << what;
    for (std::uint32_t i = 0; i < image.count; ++i) {
        const EntryRecord& record = table.entryRecord(i);
        ASSERT_EQ(0, std::memcmp(record.bytes.data(), image.bytes.data() + 20 + 40 * i, 40))
            << what << ", record " << i;
        const std::string expected =
            record.stringSize() == 0
                ? std::string()
                : image.bytes.substr(image.textDataAt + record.stringOffset(), record.stringSize());
        ASSERT_EQ(table.entryTextBytes(i), expected) << what << ", entry " << i;
        ASSERT_EQ(table.entryText(i)[record.stringSize()], '\0') << what << ", entry " << i;
        ASSERT_EQ(std::string(table.entryText(i)), expected.substr(0, expected.find('\0')))
            << what << ", entry " << i;
    }
}

// The block holds each distinct text once with its zero byte, whatever the file's layout.
TEST(EntryTable, LoadedTextsAreRangesOfOneBlock) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
        std::string textData;
        std::size_t textDataAt; // 0: right after the records
        std::size_t blockBytes;
    };
    const std::string eachOnce = "Hello"
                                 "World!";
    const Case cases[] = {
        {"in file order, as a save writes", {{0, 5}, {0, 0}, {5, 6}}, eachOnce, 0, 6 + 7},
        {"out of order, with a gap", {{7, 4}, {0, 5}}, "first..last", 0, 5 + 6},
        {"zero bytes inside", {{0, 5}, {5, 2}}, std::string("ab\0cd\0e", 7), 0, 6 + 3},
        {"every record on one range",
         std::vector<std::pair<std::uint32_t, std::uint32_t>>(1000, {2, 5}), "..share..", 0, 6},
        {"ranges that end together share the longest one's bytes",
         {{4, 6}, {0, 10}, {9, 1}, {0, 10}},
         "0123456789",
         0,
         11},
        {"overlapping ranges with their own ends", {{0, 6}, {3, 6}}, "abcdefghi", 0, 7 + 7},
        {"only empty texts", {{0, 0}, {99, 0}}, "", 0, 0},
        {"a text over the header, in place", {{0, 8}}, "", 1, 9},
        {"texts over the header and the records", {{0, 8}, {8, 4}, {20, 4}}, "", 1, 9 + 5 + 5},
    };
    for (const Case& c : cases) {
        const std::size_t recordsEnd = 20 + 40 * c.ranges.size();
        // textDataAt 1 stands for the start of the file, where the header lies.
        const std::size_t textDataAt = c.textDataAt == 1 ? 0 : recordsEnd;
        const FileImage image = fileImage(c.ranges, c.textData, textDataAt);
        EntryTable table;
        load(table, image);
        expectHolds(table, image, c.what);
        EXPECT_EQ(table.loadedBlockBytes(), c.blockBytes) << c.what;
    }
}

TEST(EntryTable, ATableOfRecordsOnOneLongTextHoldsThatTextOnce) {
    const std::string text(35791, 'x');
    const FileImage image = fileImage(std::vector<std::pair<std::uint32_t, std::uint32_t>>(
                                          MaxEntries, {0, static_cast<std::uint32_t>(text.size())}),
                                      text, 20 + 40 * std::size_t{MaxEntries});
    EntryTable table;
    load(table, image);
    EXPECT_EQ(table.loadedBlockBytes(), text.size() + 1);
    EXPECT_EQ(table.entryTextBytes(MaxEntries - 1), text);
    EXPECT_EQ(table.entryText(0), table.entryText(MaxEntries - 1)) << "one copy, shared";
}

TEST(EntryTable, AnEntryGivenATextOwnsItAndTheBlockGoesWithItsLastEntry) {
    const FileImage image = fileImage({{0, 5}, {0, 0}, {5, 6}, {11, 3}}, "HelloWorld!end", 180);
    EntryTable table;
    load(table, image);
    const std::size_t block = table.loadedBlockBytes();
    ASSERT_EQ(block, 6U + 7 + 4);

    // From the entry's own text: the copy is made before the old text goes.
    table.setEntryText(0, table.entryText(0) + 1);
    EXPECT_STREQ(table.entryText(0), "ello");
    EXPECT_EQ(table.entryRecord(0).stringSize(), 4U);
    EXPECT_STREQ(table.entryText(2), "World!") << "the others still read the block";
    EXPECT_EQ(table.loadedBlockBytes(), block);

    table.removeLastEntry();
    table.setEntryText(2, "");
    EXPECT_EQ(table.loadedBlockBytes(), 0U) << "no entry refers to the block any more";
    EXPECT_STREQ(table.entryText(0), "ello");
    EXPECT_STREQ(table.entryText(1), "");
    EXPECT_STREQ(table.entryText(2), "");

    // Entries added after a load, and a second load over a table with texts of every kind.
    table.appendBlankEntry();
    table.setEntryText(3, "own");
    const FileImage second = fileImage({{3, 2}, {0, 3}}, "abcde", 100);
    load(table, second);
    expectHolds(table, second, "second load");
    EXPECT_EQ(table.loadedBlockBytes(), 3U + 4);
    while (table.entryCount() > 0)
        table.removeLastEntry();
    EXPECT_EQ(table.loadedBlockBytes(), 0U);
}

TEST(EntryTable, ALoadOverAFullTableReplacesEveryEntry) {
    EntryTable table;
    for (std::uint32_t i = 0; i < MaxEntries; ++i)
        table.appendBlankEntry();
    table.setEntryText(MaxEntries - 1, "last");
    const FileImage image = fileImage({{0, 3}}, "one", 60);
    load(table, image);
    expectHolds(table, image, "one entry over a full table");
    table.appendBlankEntry();
    EXPECT_EQ(table.entryRecord(1).bytes, blankRecordBytes())
        << "a slot given back comes back blank";
    EXPECT_STREQ(table.entryText(1), "");
}

// Three entries as a file can give them, with bytes no edit would write: flags bytes 1-3, a
// misc name filling all 24 bytes, a trailer, a text with a zero byte inside.
void loadOddEntries(EntryTable& table) {
    const testing::TempFolder folder;
    const std::string path = folder.file("odd.tlk");
    const std::string texts("plain"
                            "with\0zero"
                            "last",
                            18);
    testing::writeFile(
        path, testing::talkTableBytes({{0x44332200u, "ABCDEFGHIJKLMNOPQRSTUVWX", 0, 5, 0x01020304u},
                                       {0x00000106u, "mid", 5, 9, 0},
                                       {7, "", 14, 4, 0xFFFFFFFFu}},
                                      texts, 20 + 3 * 40));
    TalkTableFile file;
    ASSERT_TRUE(file.openForReading(path).ok());
    ASSERT_TRUE(file.readInto(table).ok());
    ASSERT_EQ(table.entryCount(), 3u);
    ASSERT_EQ(table.entryTextBytes(1), std::string_view("with\0zero", 9));
}

// Taken out and put back, the entries are what they were, byte for byte, and each text is the
// very allocation the table held: moved, never copied.
TEST(EntryTable, TakenEntriesComeBackWholeWithoutACopy) {
    EntryTable table;
    loadOddEntries(table);
    const testing::TableContent before = testing::contentOf(table);
    const char* texts[3] = {table.entryText(0), table.entryText(1), table.entryText(2)};

    DetachedEntry last = table.takeLastEntry();
    DetachedEntry middle = table.takeLastEntry();
    EXPECT_EQ(table.entryCount(), 1u);
    EXPECT_EQ(middle.record(), before.records[1]);
    EXPECT_EQ(middle.text(), before.texts[1]);
    EXPECT_EQ(last.record(), before.records[2]);
    EXPECT_EQ(middle.text().data(), texts[1]);

    table.restoreEntry(std::move(middle));
    table.restoreEntry(std::move(last));
    EXPECT_EQ(testing::contentOf(table), before);
    for (std::uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(table.entryText(i), texts[i]) << i;
}

// replaceEntry stores as setEntryText does and hands back the entry as it was; exchangeEntry
// then moves between the two states in either direction.
TEST(EntryTable, ReplacedEntryCanBeExchangedBackAndForth) {
    EntryTable table;
    loadOddEntries(table);
    const testing::TableContent loaded = testing::contentOf(table);
    const char* loadedText = table.entryText(1);

    EntryRecord named = table.entryRecord(1);
    named.setMiscName("new name");
    DetachedEntry old = table.replaceEntry(1, named, std::string_view("cut\0here", 8));
    EXPECT_EQ(old.record(), loaded.records[1]);
    EXPECT_EQ(old.text(), loaded.texts[1]);
    EXPECT_EQ(old.text().data(), loadedText);
    const EntryRecord& now = table.entryRecord(1);
    EXPECT_EQ(table.entryTextBytes(1), "cut");
    EXPECT_EQ(now.stringSize(), 3u);
    EXPECT_EQ(now.flags(), 0x00000106u);
    EXPECT_EQ(table.miscNameText(1), "new name");
    const testing::TableContent edited = testing::contentOf(table);

    table.exchangeEntry(1, old);
    EXPECT_EQ(testing::contentOf(table), loaded);
    EXPECT_EQ(table.entryText(1), loadedText);
    table.exchangeEntry(1, old);
    EXPECT_EQ(testing::contentOf(table), edited);
    EXPECT_EQ(old.text().data(), loadedText);
}

// An entry taken out keeps its loaded text readable however the table changes meanwhile: the
// block stays for as long as the entry or the table refers to it.
TEST(EntryTable, ATakenLoadedTextKeepsItsBlock) {
    const FileImage first = fileImage({{0, 5}, {5, 6}}, "HelloWorld!", 100);
    EntryTable table;
    load(table, first);
    const std::size_t block = table.loadedBlockBytes();

    DetachedEntry last = table.takeLastEntry();
    DetachedEntry before = table.takeLastEntry();
    EXPECT_EQ(table.loadedBlockBytes(), 0U) << "the table refers to no text of the block";
    EXPECT_EQ(before.text(), "Hello");
    table.restoreEntry(std::move(before));
    EXPECT_EQ(table.loadedBlockBytes(), block) << "the block comes back with its text";

    // Put back after another file was loaded, the text is copied: the table holds one block.
    const FileImage second = fileImage({{0, 3}}, "new", 60);
    load(table, second);
    const std::size_t secondBlock = table.loadedBlockBytes();
    table.restoreEntry(std::move(last));
    EXPECT_STREQ(table.entryText(1), "World!");
    EXPECT_EQ(table.loadedBlockBytes(), secondBlock);
    table.removeLastEntry();
    table.removeLastEntry();
    EXPECT_EQ(table.loadedBlockBytes(), 0U);
}

// Entries taken out together come back byte for byte, each text the very bytes the table held;
// the loaded block lives on with them; dropped, they free what they owned (ASan checks that).
TEST(EntryTable, EntriesTakenTogetherComeBackWholeWithoutACopy) {
    struct Case {
        const char* what;
        std::uint32_t take;
        bool dropped; // dropped instead of put back
    };
    const Case cases[] = {
        {"the last one", 1, false},        {"some, block and own texts", 3, false},
        {"all of them", 5, false},         {"more than there are", 9, false},
        {"all of them, dropped", 5, true}, {"some, dropped", 2, true},
    };
    const FileImage image = fileImage({{0, 5}, {5, 6}, {0, 0}, {11, 3}}, "HelloWorld!end", 200);
    for (const Case& c : cases) {
        EntryTable table;
        load(table, image);
        table.appendBlankEntry();
        table.setEntryText(4, std::string_view("own\0text", 8));
        table.setEntryText(1, "own too");
        const testing::TableContent before = testing::contentOf(table);
        const std::size_t block = table.loadedBlockBytes();
        std::vector<const char*> texts;
        for (std::uint32_t i = 0; i < table.entryCount(); ++i)
            texts.push_back(table.entryText(i));

        DetachedEntries taken = table.takeLastEntries(c.take);
        const std::uint32_t n = std::min(c.take, 5u);
        ASSERT_EQ(taken.size(), n) << c.what;
        ASSERT_EQ(table.entryCount(), 5 - n) << c.what;
        for (std::uint32_t i = 0; i < n; ++i) {
            EXPECT_EQ(taken.record(i), before.records[5 - n + i]) << c.what << ", " << i;
            EXPECT_EQ(taken.text(i), before.texts[5 - n + i]) << c.what << ", " << i;
            EXPECT_EQ(taken.text(i).data(), texts[5 - n + i]) << c.what << ", " << i;
        }
        if (n == 5) {
            EXPECT_EQ(table.loadedBlockBytes(), 0U) << c.what << ": the table holds no block text";
        }
        if (c.dropped) {
            taken = DetachedEntries();
            EXPECT_EQ(taken.size(), 0U);
            table.appendBlankEntry();
            EXPECT_EQ(table.entryRecord(5 - n).bytes, blankRecordBytes()) << c.what;
            continue;
        }
        table.restoreEntries(std::move(taken));
        EXPECT_EQ(taken.size(), 0U) << c.what;
        EXPECT_EQ(testing::contentOf(table), before) << c.what;
        EXPECT_EQ(table.loadedBlockBytes(), block) << c.what;
        for (std::uint32_t i = 0; i < 5; ++i)
            EXPECT_EQ(table.entryText(i), texts[i]) << c.what << ", " << i;
        while (table.entryCount() > 0)
            table.removeLastEntry();
        EXPECT_EQ(table.loadedBlockBytes(), 0U) << c.what << ": the block went with its last entry";
    }
}

// Put back after another file was loaded, the old block's texts are copied: the table holds one
// block, and the old one goes with the entries' hold on it.
TEST(EntryTable, EntriesTakenTogetherFromAnEarlierFileGetTheirOwnTexts) {
    const FileImage first = fileImage({{0, 5}, {5, 6}}, "HelloWorld!", 100);
    EntryTable table;
    load(table, first);
    DetachedEntries taken = table.takeLastEntries(2);
    const FileImage second = fileImage({{0, 3}}, "new", 60);
    load(table, second);
    const std::size_t secondBlock = table.loadedBlockBytes();
    table.restoreEntries(std::move(taken));
    ASSERT_EQ(table.entryCount(), 3U);
    EXPECT_EQ(table.entryTextBytes(1), "Hello");
    EXPECT_EQ(table.entryTextBytes(2), "World!");
    EXPECT_EQ(table.entryRecord(2).bytes.data()[0], 6);
    EXPECT_EQ(table.loadedBlockBytes(), secondBlock);
    table.removeLastEntry();
    table.removeLastEntry();
    EXPECT_EQ(table.loadedBlockBytes(), secondBlock) << "the copies were the entries' own";
    table.removeLastEntry();
    EXPECT_EQ(table.loadedBlockBytes(), 0U);
}

// Bytes of [start, start + size) that the system holds in memory now.
std::size_t residentBytes(const void* start, std::size_t size) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t pages = (size + page - 1) / page;
    std::vector<unsigned char> resident(pages);
    if (::mincore(const_cast<void*>(start), size, resident.data()) != 0)
        return SIZE_MAX;
    return page * static_cast<std::size_t>(std::count_if(resident.begin(), resident.end(),
                                                         [](unsigned char in) { return in & 1; }));
}

// The table's slots exist for the whole run but take memory only where entries are, and give
// it back as entries leave: a table of one entry holds at most the one large page around it,
// not the 4.8 MB of every record slot.
TEST(EntryTable, SlotsCostNothingUntilUsedAndGoBackAsEntriesLeave) {
    constexpr std::size_t AllSlots = std::size_t{MaxEntries} * EntryRecord::Size;
    constexpr std::size_t LargePage = std::size_t{2} << 20;
    EntryTable table;
    table.appendBlankEntry();
    const EntryRecord* const slots = &table.entryRecord(0);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(slots) %
                  static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE)),
              0U)
        << "the slots are pages of their own";
    EXPECT_LE(residentBytes(slots, AllSlots), LargePage) << "one entry";

    while (table.entryCount() < MaxEntries)
        table.appendBlankEntry();
    EXPECT_GE(residentBytes(slots, AllSlots), AllSlots - LargePage) << "every slot in use";

    while (table.entryCount() > 0)
        table.removeLastEntry();
    EXPECT_EQ(residentBytes(slots, AllSlots), 0U) << "no entry left";

    table.appendBlankEntry();
    EXPECT_LE(residentBytes(slots, AllSlots), LargePage) << "one entry again";
    EXPECT_EQ(table.entryRecord(0).flags(), 7U) << "a slot given back comes back blank";

    while (table.entryCount() < MaxEntries / 2)
        table.appendBlankEntry();
    table.removeAllEntries();
    EXPECT_EQ(table.entryCount(), 0U);
    EXPECT_EQ(residentBytes(slots, AllSlots), 0U) << "all removed at once";
}

// The pages under the table: bytes kept across growth, pages given back read as zero.
TEST(PageBuffer, KeepsItsBytesWhenItGrowsAndGivesPagesBack) {
    PageBuffer buffer(100);
    ASSERT_NE(buffer.data(), nullptr);
    EXPECT_EQ(buffer.data()[99], 0) << "fresh pages read as zero";
    std::memcpy(buffer.data(), "kept", 4);
    for (const std::size_t size : {std::size_t{5000}, std::size_t{6} << 20}) {
        buffer.grow(size);
        ASSERT_EQ(buffer.size(), size);
        EXPECT_EQ(std::string_view(buffer.data(), 4), "kept") << size;
        buffer.data()[size - 1] = 'e';
    }
    const char* const last = buffer.data() + buffer.size() - 1;
    EXPECT_TRUE(buffer.contains(last));
    EXPECT_FALSE(buffer.contains(last + 1));

    buffer.discardFrom(4);
    EXPECT_EQ(std::string_view(buffer.data(), 4), "kept") << "the first page is not past byte 4";
    EXPECT_EQ(*last, 0) << "a page given back reads as zero";
    buffer.shrink(4);
    EXPECT_EQ(buffer.size(), 4U);
    EXPECT_FALSE(buffer.contains(buffer.data() + 4));
    buffer.shrink(0);
    EXPECT_EQ(buffer.data(), nullptr);
}

} // namespace
} // namespace parley::talktable
