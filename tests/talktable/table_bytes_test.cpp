#include "talktable/talk_table_file.h"
#include "tests/talktable/memory_file_system.h"
#include "tests/talktable/test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace parley::talktable {
namespace {

using testing::MemoryFileSystem;

// What a save through the core writes for the table.
std::string savedBytes(EntryTable& table) {
    MemoryFileSystem files;
    TalkTableFile file(files);
    EXPECT_TRUE(file.openForWriting("/saved.tlk").ok());
    EXPECT_TRUE(file.writeFrom(table).ok());
    const std::string* bytes = files.file("/saved.tlk");
    return bytes == nullptr ? std::string() : *bytes;
}

void loadInto(EntryTable& table, const std::string& bytes) {
    MemoryFileSystem files;
    files.setFile("/loaded.tlk", bytes);
    TalkTableFile file(files);
    ASSERT_TRUE(file.openForReading("/loaded.tlk").ok());
    ASSERT_TRUE(file.readInto(table).ok());
}

struct Case {
    const char* name;
    std::function<void(EntryTable&)> fill;
};

// The table in memory is the same bytes a save writes, for tables as edits leave them and as
// odd files load them (texts out of order, shared, with gaps, zero bytes inside, trailing data).
TEST(TableFileBytes, AreTheBytesASaveWrites) {
    const std::vector<Case> cases{
        {"empty", [](EntryTable&) {}},
        {"edited",
         [](EntryTable& table) {
             testing::fillSampleTable(table);
             table.appendBlankEntry();
             table.setEntryText(1, "changed");
         }},
        {"records in several pieces",
         [](EntryTable& table) {
             for (std::uint32_t i = 0; i < 1000; ++i) {
                 table.appendBlankEntry();
                 if (i % 3 != 0)
                     table.setEntryText(i, "text " + std::to_string(i));
             }
         }},
        {"loaded out of order, shared, gaps, zeros inside, trailing bytes",
         [](EntryTable& table) {
             const std::string file = testing::talkTableBytes(
                 {{6, "b", 8, 3, 9}, {7, "", 0, 5, 0}, {6, "s", 8, 3, 1}, {7, "", 0, 0, 0}},
                 std::string("ab\0de", 5) + "xyzlmn" + "tail", 20 + 4 * 40);
             loadInto(table, file);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EntryTable table;
        c.fill(table);
        std::string bytes = "stale";
        ASSERT_TRUE(tableFileBytes(table, bytes).ok());
        const std::vector<std::uint32_t> offsetsBefore = [&] {
            std::vector<std::uint32_t> offsets;
            for (std::uint32_t i = 0; i < table.entryCount(); ++i)
                offsets.push_back(table.entryRecord(i).stringOffset());
            return offsets;
        }();
        // Taking the bytes leaves the table as it was; the save then sets the offsets.
        for (std::uint32_t i = 0; i < table.entryCount(); ++i)
            EXPECT_EQ(table.entryRecord(i).stringOffset(), offsetsBefore[i]);
        EXPECT_EQ(bytes, savedBytes(table));
    }
}

} // namespace
} // namespace parley::talktable
