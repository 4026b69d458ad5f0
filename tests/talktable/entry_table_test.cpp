#include "talktable/entry_table.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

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

} // namespace
} // namespace parley::talktable
