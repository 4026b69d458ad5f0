// Replace all when memory runs out on its way, at each allocation in turn: the table is as it
// was, every byte, and the error reaches the caller.

#include "editor/replace_change.h"
#include "editor/replace_text.h"
#include "talktable/entry_table.h"
#include "tests/editor/no_rows.h"
#include "tests/support/allocation_failure.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace parley::editor {
namespace {

// One string per entry, its record's raw bytes followed by its text, so a change to any field of
// the record shows and not just one to the name or text.
std::vector<std::string> bytesOf(const talktable::EntryTable& table) {
    std::vector<std::string> all;
    for (std::uint32_t i = 0; i < table.entryCount(); ++i) {
        const auto& record = table.entryRecord(i).bytes;
        all.push_back(std::string(record.begin(), record.end()) +
                      std::string(table.entryTextBytes(i)));
    }
    return all;
}

TEST(ReplaceMemory, RunningOutAtAnyAllocationLeavesTheTableAsItWas) {
    // Each text has 300 + 5 bytes and its number, and "dog" is as long as "cat", so every old and
    // new text passes this size.
    constexpr std::size_t Large = 256; // the texts and their results are larger
    for (const bool regex : {false, true}) {
        SCOPED_TRACE(regex ? "regular expression" : "plain");
        talktable::EntryTable table;
        for (std::uint32_t i = 0; i < 40; ++i) {
            table.appendBlankEntry();
            table.setMiscName(i, "cat");
            table.setEntryText(i, std::string(300, 'x') + " cat " + std::to_string(i));
        }
        const std::vector<std::string> before = bytesOf(table);
        ReplaceQuery query;
        query.findText = "cat";
        query.replaceText = "dog";
        query.regularExpression = regex;
        const TextReplacer replacer(query, talktable::CodePage::Windows1252);
        NoRows rows;
        bool completed = false;
        // Each round lets one more large allocation through before the failure. The first round to
        // finish without an error ends the loop, and 1000 keeps it from running on for ever.
        for (int skip = 0; skip < 1000 && !completed; ++skip) {
            ReplaceResult result;
            bool failed = false;
            {
                // The inner block ends the failure before bytesOf runs, as its copies are large
                // allocations too and could fail in place of the replacing.
                const testing::AllocationFailure failure(Large, skip);
                try {
                    result = replaceInTable(table, rows, replacer);
                } catch (const std::bad_alloc&) {
                    failed = true;
                }
            }
            if (failed) {
                ASSERT_EQ(bytesOf(table), before) << "failing after " << skip;
                continue;
            }
            completed = true;
            ASSERT_NE(result.step, nullptr);
            EXPECT_EQ(result.changed, 40u);
            EXPECT_GT(skip, 40) << "each of the 40 results took a large allocation";
            // Undoing gives the next form a fair check that the step kept all it needs to restore
            // each byte.
            result.step->undo(table, rows);
            EXPECT_EQ(bytesOf(table), before);
        }
        EXPECT_TRUE(completed);
    }
}

} // namespace
} // namespace parley::editor
