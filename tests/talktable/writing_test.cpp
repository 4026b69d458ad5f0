/*
 * Saves tables through TalkTableFile and compares the files with expected bytes, written out by
 * hand or put together by the test_support builders. The path is the same in most tests: fill or
 * load a table, save it, then read the file back raw or load it into a second table. A save also
 * changes the table, because it stores the recomputed string offsets there. The last test covers
 * the opposite: a refused save has to leave table, target and folder as they were.
 */
#include "talktable/talk_table_file.h"
#include "tests/talktable/faulty_file_system.h"
#include "tests/talktable/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace parley::talktable {
namespace {

using testing::TempFolder;

// Takes ints so that values above 0x7F can be listed without a cast each, and zeros do not end the
// string.
std::string bytesFrom(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

std::string zeros(std::size_t count) {
    return std::string(count, '\0');
}

// The table is not const because writeFrom puts the new offsets into it. A failed open is returned
// as it is, so one ok() check covers both steps.
FileResult save(EntryTable& table, const std::string& path) {
    TalkTableFile file;
    if (FileResult opened = file.openForWriting(path); !opened.ok())
        return opened;
    return file.writeFrom(table);
}

FileResult load(EntryTable& table, const std::string& path) {
    TalkTableFile file;
    if (FileResult opened = file.openForReading(path); !opened.ok())
        return opened;
    return file.readInto(table);
}

TEST(Writing, EmptyTableIsTheTwentyByteHeader) {
    TempFolder folder;
    EntryTable table;
    ASSERT_TRUE(save(table, folder.file("empty.tlk")).ok());
    // Eight signature bytes, four zeros, an entry count of 0, then the text data offset 0x14 = 20,
    // which is the end of the header itself.
    EXPECT_EQ(testing::readFile(folder.file("empty.tlk")),
              bytesFrom({0x54, 0x4C, 0x4B, 0x20, 0x56, 0x33, 0x2E, 0x30, 0, 0,
                         0,    0,    0,    0,    0,    0,    0x14, 0,    0, 0}));
}

TEST(Writing, TwoEntriesGiveTheExactHundredAndTwoBytes) {
    TempFolder folder;
    EntryTable table;
    table.appendBlankEntry();
    table.setEntryText(0, "\x48\x69");
    table.appendBlankEntry();
    // Offsets in the table are recomputed, whatever they held.
    table.entryRecord(1).setStringOffset(0xABCDEF);
    ASSERT_TRUE(save(table, folder.file("two.tlk")).ok());

    const std::string expected =
        bytesFrom({0x54, 0x4C, 0x4B, 0x20, 0x56, 0x33, 0x2E, 0x30, 0, 0,
                   0,    0,    2,    0,    0,    0,    0x64, 0,    0, 0}) +
        bytesFrom({7, 0, 0, 0}) + zeros(24) + bytesFrom({0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}) +
        bytesFrom({7, 0, 0, 0}) + zeros(24) + bytesFrom({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) +
        bytesFrom({0x48, 0x69});
    // Guards the hand-written bytes: 20 for the header, 2 * 40 for the records and 2 for "Hi". The
    // records end at 100, the 0x64 in the header.
    ASSERT_EQ(expected.size(), 102u);
    EXPECT_EQ(testing::readFile(folder.file("two.tlk")), expected);
    // An entry without text still gets the running position, here the 2 bytes of "Hi" before it.
    EXPECT_EQ(table.entryRecord(1).stringOffset(), 2u);
}

TEST(Writing, WrittenFileLoadsAndSavesAgainByteForByte) {
    TempFolder folder;
    EntryTable table;
    for (std::uint32_t i = 0; i < 50; ++i) {
        table.appendBlankEntry();
        if (i % 3 == 0)
            table.setMiscName(i, "name" + std::to_string(i));
        // Lengths run from 0 to 22 letters plus two more bytes, so offsets follow no regular step:
        // entry 4 has 28 % 23 = 5 letters "e" and takes 7 bytes.
        table.setEntryText(i, std::string(i * 7 % 23, static_cast<char>('a' + i % 26)) + "\n.");
    }
    table.appendBlankEntry();
    ASSERT_TRUE(save(table, folder.file("first.tlk")).ok());

    EntryTable reloaded;
    ASSERT_TRUE(load(reloaded, folder.file("first.tlk")).ok());
    EXPECT_TRUE(testing::contentOf(reloaded) == testing::contentOf(table));
    ASSERT_TRUE(save(reloaded, folder.file("second.tlk")).ok());
    EXPECT_EQ(testing::readFile(folder.file("second.tlk")),
              testing::readFile(folder.file("first.tlk")));
}

TEST(Writing, RemovedEntriesAreNotSaved) {
    TempFolder folder;
    EntryTable table;
    for (std::uint32_t i = 0; i < 5; ++i) {
        table.appendBlankEntry();
        table.setEntryText(i, std::string(1, static_cast<char>('0' + i)));
    }
    table.removeLastEntry();
    table.removeLastEntry();
    ASSERT_TRUE(save(table, folder.file("three.tlk")).ok());
    // The offsets of 0 are placeholders, as writtenForm replaces them with 0, 1 and 2.
    std::vector<testing::RecordBytes> records(3, testing::RecordBytes{7, "", 0, 1, 0});
    EXPECT_EQ(testing::readFile(folder.file("three.tlk")),
              testing::writtenForm(records, {"0", "1", "2"}));
}

// An edit, as the editor makes it (misc name, then text), renews the name area, stringSize and
// flags byte 0; flags bytes 1 to 3 and the trailer of the same record reach the file as loaded.
TEST(Writing, AnEditedEntryKeepsItsUpperFlagBytesAndItsTrailer) {
    TempFolder folder;
    const std::string path = folder.file("edited.tlk");
    testing::writeFile(path, testing::writtenForm({{0xAABBCC06u, "old", 0, 0, 0x01020304u},
                                                   {0x11223307u, "", 0, 0, 0xF0E0D0C0u}},
                                                  {"Hi", "!"}));
    EntryTable table;
    ASSERT_TRUE(load(table, path).ok());
    table.setMiscName(0, "");
    table.setEntryText(0, "changed");
    table.setMiscName(1, "named");
    table.setEntryText(1, "");
    ASSERT_TRUE(save(table, path).ok());
    // Offsets are given by hand here: the empty second text sits at 7, after "changed". Flags byte
    // 0 becomes 07 where the name was cleared and 06 where one was set.
    EXPECT_EQ(testing::readFile(path),
              testing::talkTableBytes(
                  {{0xAABBCC07u, "", 0, 7, 0x01020304u}, {0x11223306u, "named", 7, 0, 0xF0E0D0C0u}},
                  "changed", 20 + 2 * 40));
}

TEST(Writing, LoadedZeroBytesInsideATextAreWrittenWhole) {
    TempFolder folder;
    // The explicit length keeps the zero; without it the string would end after "x".
    const std::string text("x\0y", 3);
    const std::string original = testing::writtenForm({{6, "name", 0, 3, 7}}, {text});
    testing::writeFile(folder.file("zero.tlk"), original);
    EntryTable table;
    ASSERT_TRUE(load(table, folder.file("zero.tlk")).ok());
    // Read as a C string the text stops at the zero, so a save that measured it that way would
    // write 1 byte instead of 3.
    EXPECT_STREQ(table.entryText(0), "x");
    ASSERT_TRUE(save(table, folder.file("zero.tlk")).ok());
    EXPECT_EQ(testing::readFile(folder.file("zero.tlk")), original);
}

TEST(Writing, OversizedTextsAreRefusedBeforeAnythingIsWritten) {
    using Call = testing::FaultyFileSystem::Call;
    TempFolder folder;
    const std::string target = folder.file("table.tlk");
    const std::string original = testing::writtenForm({{7, "old", 0, 0, 0}}, {"old"});
    testing::writeFile(target, original);
    // The records claim sizes whose sum does not fit 32 bits; the check must come before any
    // text is touched, so the texts themselves need not be that large.
    const std::vector<std::vector<std::uint32_t>> sizeSets = {
        {0x80000000u, 0x80000000u}, // a 32-bit sum would wrap to exactly 0
        {0xFFFFFFFFu, 1},
        {0x60000000u, 0x60000000u, 0x60000000u},
    };
    // Each size set runs through both ways of saving. The last set would wrap to 0x20000000, which
    // looks like a believable size, so a test for zero alone would not catch it.
    for (const bool inPlace : {false, true}) {
        for (const auto& sizes : sizeSets) {
            SCOPED_TRACE(inPlace ? "written in place" : "replaced");
            testing::FaultyFileSystem files;
            // When a new file cannot be created, the save writes into the target itself.
            if (inPlace)
                files.failOn(Call::CreateNew, EACCES);
            EntryTable huge;
            for (std::uint32_t i = 0; i < sizes.size(); ++i) {
                huge.appendBlankEntry();
                huge.entryRecord(i).setStringSize(sizes[i]);
                // Marker values: a save that got as far as recomputing offsets would replace them.
                huge.entryRecord(i).setStringOffset(100 + i);
            }
            TalkTableFile file(files);
            // Opening succeeds in both modes, so the refusal has to come from writeFrom.
            ASSERT_TRUE(file.openForWriting(target).ok());
            const FileResult result = file.writeFrom(huge);
            EXPECT_EQ(result.status(), FileStatus::TooLarge);
            EXPECT_FALSE(result.reason().empty());
            for (std::uint32_t i = 0; i < sizes.size(); ++i)
                EXPECT_EQ(huge.entryRecord(i).stringOffset(), 100 + i);
            EXPECT_EQ(files.writeCalls(), 0);
            EXPECT_EQ(files.openCount(), 0u);
            EXPECT_TRUE(testing::readFile(target) == original);
            // No half-made new file may stay beside the target.
            EXPECT_EQ(folder.names(), std::vector<std::string>{"table.tlk"});
        }
    }
}

} // namespace
} // namespace parley::talktable
