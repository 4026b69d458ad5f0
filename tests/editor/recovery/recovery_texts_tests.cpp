/*
 * Pins the exact wording of the recovery question and of a recovery list row for fixed records and
 * times, so that a changed word, line break or date format fails here. The question depends on the
 * record's file, on the state of that file on disk and on which run left the copy. The row depends
 * on the file and the number of steps.
 */
#include "editor/recovery_texts.h"

#include <gtest/gtest.h>

namespace parley::editor {
namespace {

std::tm at(int year, int month, int day, int hour, int minute) {
    std::tm when{};
    // std::tm counts years from 1900 and months from 0, so December 2026 is stored as tm_year 126
    // and tm_mon 11.
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    return when;
}

TEST(RecoveryTexts, TheQuestionNamesTheFileAndTheTime) {
    RecoveryRecord named;
    named.file = "/path/x.tlk";
    // Its file stays unset, which must read as "an unnamed table".
    RecoveryRecord unnamed;
    struct Case {
        const RecoveryRecord* record;
        FileOnDisk file;
        CopyLeftBy leftBy;
        std::string text;
    };
    const std::string ended = "Parleybook ended on 2026-12-26 at 14:03 with unsaved changes to ";
    const Case cases[] = {
        {&named, FileOnDisk::AsRecorded, CopyLeftBy::EndedRun,
         ended + "/path/x.tlk. Restore them?"},
        {&unnamed, FileOnDisk::AsRecorded, CopyLeftBy::EndedRun,
         ended + "an unnamed table. Restore them?"},
        {&named, FileOnDisk::Changed, CopyLeftBy::EndedRun,
         ended + "/path/x.tlk. Restore them?\nThe file has changed on disk since then; Save "
                 "would replace what it holds now."},
        {&named, FileOnDisk::Missing, CopyLeftBy::EndedRun,
         ended + "/path/x.tlk. Restore them?\nThe file is no longer on disk; Save would write "
                 "it anew."},
        {&named, FileOnDisk::AsRecorded, CopyLeftBy::ThisRun,
         "Unsaved changes to /path/x.tlk were kept on 2026-12-26 at 14:03. Restore them?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recoveryQuestion(*c.record, at(2026, 12, 26, 14, 3), c.file, c.leftBy), c.text);
}

TEST(RecoveryTexts, AListRowSaysFileTimeAndSteps) {
    using Cells = std::array<std::string, 3>;
    RecoveryRecord record;
    record.file = "/path/x.tlk";
    record.steps = 3;
    EXPECT_EQ(recoveryListCells(record, at(2026, 1, 2, 9, 5)),
              (Cells{"/path/x.tlk", "2026-01-02 09:05", "3 changes"}));
    record.file.reset();
    // A single step must read "1 change", without the plural.
    record.steps = 1;
    EXPECT_EQ(recoveryListCells(record, at(2026, 1, 2, 9, 5)),
              (Cells{"an unnamed table", "2026-01-02 09:05", "1 change"}));
}

} // namespace
} // namespace parley::editor
