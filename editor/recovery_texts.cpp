/*
 * Words the offer to bring a recovery copy back: the question put to the user and the three cells
 * of a list row. Both take a broken-down local time, which localTimeOf makes from seconds since
 * the epoch, and share the helpers for the file name, date and clock. Nothing here looks at the
 * disk; the state of the table's file comes in as an argument.
 */
#include "editor/recovery_texts.h"

#include <cstdio>

namespace parley::editor {
namespace {

std::string tableName(const RecoveryRecord& record) {
    return record.file ? *record.file : std::string("an unnamed table");
}

std::string date(const std::tm& when) {
    char text[32];
    // tm_year counts from 1900 and tm_mon from 0, so 126, 11 and 26 give "2026-12-26".
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", when.tm_year + 1900, when.tm_mon + 1,
                  when.tm_mday);
    return text;
}

std::string clock(const std::tm& when) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", when.tm_hour, when.tm_min);
    return text;
}

} // namespace

std::string recoveryQuestion(const RecoveryRecord& record, const std::tm& when, FileOnDisk file,
                             CopyLeftBy leftBy) {
    std::string text = leftBy == CopyLeftBy::EndedRun
                           ? "Parleybook ended on " + date(when) + " at " + clock(when) +
                                 " with unsaved changes to " + tableName(record) + ". Restore them?"
                           : "Unsaved changes to " + tableName(record) + " were kept on " +
                                 date(when) + " at " + clock(when) + ". Restore them?";
    // A table that never had a file gets no second line, whatever `file` says.
    if (record.file && file == FileOnDisk::Changed)
        text += "\nThe file has changed on disk since then; Save would replace what it holds now.";
    else if (record.file && file == FileOnDisk::Missing)
        text += "\nThe file is no longer on disk; Save would write it anew.";
    return text;
}

std::array<std::string, 3> recoveryListCells(const RecoveryRecord& record, const std::tm& when) {
    return {tableName(record), date(when) + " " + clock(when),
            record.steps == 1 ? "1 change" : std::to_string(record.steps) + " changes"};
}

std::tm localTimeOf(std::int64_t secondsSinceEpoch) {
    const auto seconds = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm when{};
    // A time that cannot be converted leaves all fields zero, which prints as "1900-01-00 00:00".
    if (::localtime_r(&seconds, &when) == nullptr)
        when = std::tm{};
    return when;
}

} // namespace parley::editor
