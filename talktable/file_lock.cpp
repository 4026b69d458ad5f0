/*
 * Takes a flock by asking repeatedly without blocking, so that the wait can end at a deadline, and
 * words the message for a file that stays busy.
 */
#include "talktable/file_lock.h"

#include "talktable/file_system.h"

#include <cerrno>
#include <sys/file.h>
#include <thread>

namespace parley::talktable {

namespace {

constexpr std::chrono::milliseconds RetryEvery{10};

} // namespace

LockOutcome lockFile(FileSystem& files, int fd, int operation, std::chrono::milliseconds wait) {
    const auto giveUp = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (files.flock(fd, operation | LOCK_NB) == 0)
            return LockOutcome::Locked;
        // An interrupted call is repeated at once, without a look at the deadline.
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return LockOutcome::Unlocked;
        // Tested only after an attempt, so a wait of zero still asks once.
        if (std::chrono::steady_clock::now() >= giveUp)
            return LockOutcome::Busy;
        std::this_thread::sleep_for(RetryEvery);
    }
}

std::string busyWritingText(std::string_view path) {
    return "Another program is writing " + std::string(path) + "; the file is unchanged.";
}

} // namespace parley::talktable
