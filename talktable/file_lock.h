#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace parley::talktable {

class FileSystem;

// How long a save or a read waits for another program of ours that holds the file's lock: a
// save of the largest table takes well under a second.
inline constexpr std::chrono::milliseconds LockWait{5000};

enum class LockOutcome {
    Locked,   // held until the descriptor is closed
    Busy,     // another holder kept it for the whole wait
    Unlocked, // the file system keeps no locks: the caller goes on without one
};

// flock `operation` (LOCK_SH or LOCK_EX) on `fd`, asked again every few milliseconds while
// another holder has it, for at most `wait`.
[[nodiscard]] LockOutcome lockFile(FileSystem& files, int fd, int operation,
                                   std::chrono::milliseconds wait);

// "Another program is writing <path>; the file is unchanged."
[[nodiscard]] std::string busyWritingText(std::string_view path);

} // namespace parley::talktable
