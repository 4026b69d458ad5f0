#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace parley::talktable {

enum class FileStatus {
    Ok,
    CannotOpen,   // the file could not be opened (missing, access denied, ...)
    ReadFailed,   // opened, but reading it failed
    NotTalkTable, // read, but its content contradicts its own header
    TooLarge,     // the table cannot be written as a talk table (32-bit offsets)
    WriteFailed,  // the save failed: no room for the new content, or writing, flushing or
                  // replacing it failed
    Busy,         // another program held the file's lock for longer than a save waits
};

// The outcome of one file step; a failure carries a reason that can be shown to a person.
class [[nodiscard]] FileResult {
public:
    FileResult() = default;
    static FileResult success() { return {}; }
    static FileResult failure(FileStatus status, std::string reason) {
        return FileResult(status, std::move(reason), false);
    }
    // A failed save that could not put the old content back: the file on disk is torn.
    static FileResult damagingFailure(std::string reason) {
        return FileResult(FileStatus::WriteFailed, std::move(reason), true);
    }

    [[nodiscard]] bool ok() const noexcept { return status_ == FileStatus::Ok; }
    [[nodiscard]] FileStatus status() const noexcept { return status_; }
    [[nodiscard]] const std::string& reason() const noexcept { return reason_; }
    // Only a save written in place can leave the file on disk neither old nor new.
    [[nodiscard]] bool fileDamaged() const noexcept { return damaged_; }
    // Something a person should hear of whether or not the step worked: an earlier save's
    // rollback journal that was played back or set aside on the way. Empty when none.
    [[nodiscard]] const std::string& note() const noexcept { return note_; }
    FileResult& withNote(std::string note) & {
        note_ = std::move(note);
        return *this;
    }
    [[nodiscard]] FileResult withNote(std::string note) && {
        note_ = std::move(note);
        return std::move(*this);
    }

private:
    FileResult(FileStatus status, std::string reason, bool damaged)
        : status_(status), reason_(std::move(reason)), damaged_(damaged) {}

    FileStatus status_ = FileStatus::Ok;
    std::string reason_;
    bool damaged_ = false;
    std::string note_;
};

// "<lead>: <reason>", or the lead alone when there is no reason.
[[nodiscard]] inline std::string withReason(std::string lead, std::string_view reason) {
    if (!reason.empty()) {
        lead += ": ";
        lead += reason;
    }
    return lead;
}

// What a person is told of a failed read of `path` (after it opened), and of a failed save.
[[nodiscard]] inline std::string readFailureText(std::string_view path, const FileResult& read) {
    const char* const what = read.status() == FileStatus::NotTalkTable
                                 ? " is not a valid talk table"
                                 : " could not be read";
    return withReason("The file " + std::string(path) + what, read.reason());
}
// Beneath a short "cannot open" message: which file, and why (the system's reason).
[[nodiscard]] inline std::string openFailureDetail(std::string_view path,
                                                   const FileResult& opened) {
    return withReason(std::string(path), opened.reason());
}
[[nodiscard]] inline std::string writeFailureText(std::string_view path,
                                                  const FileResult& written) {
    // Names the file and says what became of it on its own.
    if (written.status() == FileStatus::Busy)
        return written.reason();
    return withReason("The file " + std::string(path) + " could not be written", written.reason());
}

} // namespace parley::talktable
