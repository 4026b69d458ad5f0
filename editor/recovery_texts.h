#pragma once

#include "editor/recovery_record.h"

#include <array>
#include <ctime>
#include <string>
#include <string_view>

namespace parley::editor {

inline constexpr std::string_view RecoverCaption = "Recover unsaved changes";
inline constexpr std::string_view RecoverMenuText = "Recover unsaved changes...";

// How the table's file on disk stands against the copy's record of it.
enum class FileOnDisk {
    AsRecorded, // the file the copy was made from (or the table had no file)
    Changed,    // another content than at the last Open or Save
    Missing,    // gone, or cannot be read
};

// Who left the copy: a run of the program that ended, or this run (a table that Open
// replaced).
enum class CopyLeftBy { EndedRun, ThisRun };

// The question that offers a copy back, with the record's time in local time:
// "Parleybook ended on 2026-12-26 at 14:03 with unsaved changes to /path/x.tlk. Restore them?",
// and a second line when the file is not the one the copy was made from.
[[nodiscard]] std::string recoveryQuestion(const RecoveryRecord& record, const std::tm& when,
                                           FileOnDisk file, CopyLeftBy leftBy);
// One copy in the list of every copy: its file ("an unnamed table"), its time
// ("2026-12-26 14:03") and its changes ("3 changes").
[[nodiscard]] std::array<std::string, 3> recoveryListCells(const RecoveryRecord& record,
                                                           const std::tm& when);
// What the list says when there is no copy.
inline constexpr std::string_view NoCopiesText = "There are no unsaved changes to recover.";

// The record's time in this computer's local time.
[[nodiscard]] std::tm localTimeOf(std::int64_t secondsSinceEpoch);

} // namespace parley::editor
