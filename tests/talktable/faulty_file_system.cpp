#include "tests/talktable/faulty_file_system.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>

namespace parley::testing {

bool FaultyFileSystem::fails(Call call) {
    const auto found = faults_.find(call);
    if (found == faults_.end())
        return false;
    if (found->second.skip > 0) {
        --found->second.skip;
        return false;
    }
    errno = found->second.error;
    return true;
}

int FaultyFileSystem::open(const char* path, int flags, mode_t mode) {
    if (fails((flags & O_CREAT) != 0 ? Call::CreateNew : Call::OpenExisting))
        return -1;
    const int fd = PosixFileSystem::open(path, flags, mode);
    if (fd >= 0)
        open_.insert(fd);
    return fd;
}

ssize_t FaultyFileSystem::read(int fd, void* buffer, std::size_t size) {
    if (fails(Call::Read))
        return -1;
    return PosixFileSystem::read(fd, buffer, size);
}

ssize_t FaultyFileSystem::write(int fd, const void* buffer, std::size_t size) {
    ++writeCalls_;
    if (fails(Call::Write))
        return -1;
    if (chop_ > 0) {
        interruptNext_ = !interruptNext_;
        if (!interruptNext_) {
            errno = EINTR;
            return -1;
        }
        size = std::min(size, chop_);
    }
    return PosixFileSystem::write(fd, buffer, size);
}

int FaultyFileSystem::fsync(int fd) {
    if (fails(Call::Fsync))
        return -1;
    return PosixFileSystem::fsync(fd);
}

int FaultyFileSystem::close(int fd) {
    open_.erase(fd);
    // A failing close still releases the descriptor, as on Linux.
    const int result = PosixFileSystem::close(fd);
    if (fails(Call::Close))
        return -1;
    return result;
}

int FaultyFileSystem::ftruncate(int fd, off_t length) {
    if (fails(Call::Truncate))
        return -1;
    return PosixFileSystem::ftruncate(fd, length);
}

int FaultyFileSystem::access(const char* path, int mode) {
    if (fails(Call::Access))
        return -1;
    return PosixFileSystem::access(path, mode);
}

int FaultyFileSystem::rename(const char* from, const char* to) {
    if (fails(Call::Rename))
        return -1;
    return PosixFileSystem::rename(from, to);
}

} // namespace parley::testing
