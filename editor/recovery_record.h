#pragma once

#include "talktable/content_hash.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace parley::editor {

// What tells one state of a file on disk from another: where it lives, when it was changed,
// and a hash of its bytes (which decides when the rest differs).
struct FileFingerprint {
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0; // modification time, nanoseconds since the epoch
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t hash = 0; // contentHash() of the file's bytes

    friend bool operator==(const FileFingerprint&, const FileFingerprint&) = default;
};

// The small record kept beside a recovery copy: what the copy is a copy of, and who made it.
struct RecoveryRecord {
    std::optional<std::string> file;         // the table's file, an absolute path; none: unnamed
    std::optional<FileFingerprint> identity; // that file at its last Open or Save; none: never
    unsigned codePage = 1252;                // the Windows number of the texts' code page
    std::int64_t time = 0;                   // when the copy was written, seconds since the epoch
    std::uint64_t steps = 0;                 // changes made since the last Open or Save
    std::string copy;                        // the copy's file name, in the same folder
    std::uint64_t copySize = 0;
    std::uint64_t copyHash = 0; // contentHash() of the copy's bytes
    std::int64_t writerPid = 0;
    std::string writerStart; // the writing process's start token

    friend bool operator==(const RecoveryRecord&, const RecoveryRecord&) = default;
};

// Records are small; anything longer is not one.
inline constexpr std::size_t MaxRecordSize = 64 * 1024;

// The record as JSON (UTF-8; a path that is not UTF-8 is kept as hexadecimal bytes).
[[nodiscard]] std::string recordJson(const RecoveryRecord& record);
// A record as recordJson writes it, or nothing with the reason in `why` for any other text:
// malformed JSON, missing or mistyped fields, values out of range, a copy name that is not a
// plain file name of a copy.
[[nodiscard]] std::optional<RecoveryRecord> parseRecordJson(std::string_view text,
                                                            std::string& why);

// The hash of a file's and a copy's bytes: XXH64 with seed 0, as records have always kept it.
using talktable::contentHash;

// Whether `name` can be a copy's file name: letters, digits, '-', '_' and '.', ending in
// ".tlk", no path.
[[nodiscard]] bool plainCopyName(std::string_view name) noexcept;

} // namespace parley::editor
