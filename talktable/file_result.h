#pragma once

#include <string>
#include <utility>

namespace parley::talktable {

enum class FileStatus {
    Ok,
    CannotOpen,   // the file could not be opened (missing, access denied, ...)
    ReadFailed,   // opened, but reading it failed
    NotTalkTable, // read whole, but its content contradicts its own header
    TooLarge,     // the table cannot be written as a talk table (32-bit offsets)
    WriteFailed,  // opened for writing, but writing, flushing or replacing it failed
};

// The outcome of one file step; a failure carries a reason that can be shown to a person.
class [[nodiscard]] FileResult {
public:
    FileResult() = default;
    static FileResult success() { return {}; }
    static FileResult failure(FileStatus status, std::string reason) {
        return FileResult(status, std::move(reason));
    }

    [[nodiscard]] bool ok() const noexcept { return status_ == FileStatus::Ok; }
    [[nodiscard]] FileStatus status() const noexcept { return status_; }
    [[nodiscard]] const std::string& reason() const noexcept { return reason_; }

private:
    FileResult(FileStatus status, std::string reason)
        : status_(status), reason_(std::move(reason)) {}

    FileStatus status_ = FileStatus::Ok;
    std::string reason_;
};

} // namespace parley::talktable
