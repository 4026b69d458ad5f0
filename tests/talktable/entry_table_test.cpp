#include "talktable/entry_table.h"

#include "talktable/talk_table_file.h"
#include "tests/talktable/test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>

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

} // namespace
} // namespace parley::talktable
