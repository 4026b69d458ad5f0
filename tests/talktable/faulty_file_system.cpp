/*
 * Passes file system calls on to an inner FileSystem, after first giving an armed fault the chance
 * to fail them. A faulted call sets errno in fails() and returns -1 without reaching the inner
 * system; close is the exception and runs the inner call first. Writes also go through chopped(),
 * which shortens or interrupts them once chopping is on. Along the way the object notes the
 * descriptors it handed out, the write calls made and the bytes read, so a test can check these
 * afterwards.
 */
#include "tests/talktable/faulty_file_system.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>

namespace parley::testing {

FaultyFileSystem::FaultyFileSystem() : FaultyFileSystem(talktable::posixFileSystem()) {}

// Every use of an armed call passes through here and counts down its skip first. With skip 2 the
// first two uses pass (2 to 1 to 0) and the third fails; a lasting fault then stays at 0 and fails
// each later use, while a `once` fault is erased and the fourth use passes.
bool FaultyFileSystem::fails(Call call) {
    const auto found = faults_.find(call);
    if (found == faults_.end())
        return false;
    if (found->second.skip > 0) {
        --found->second.skip;
        return false;
    }
    // Read before the erase below, which leaves `found` invalid.
    errno = found->second.error;
    if (found->second.once)
        faults_.erase(found);
    return true;
}

// With chopping on, every other write is interrupted before it takes a byte.
std::size_t FaultyFileSystem::chopped(std::size_t size, bool& interrupted) {
    interrupted = false;
    if (chop_ == 0)
        return size;
    // The toggle starts true, so the first chopped write is interrupted and the second goes
    // through. With chop_ 3, a caller writing 6 bytes sees EINTR, 3, EINTR, 3. write and pwrite
    // share this toggle.
    interruptNext_ = !interruptNext_;
    interrupted = !interruptNext_;
    return std::min(size, chop_);
}

int FaultyFileSystem::open(const char* path, int flags, mode_t mode) {
    // O_TMPFILE contains the O_DIRECTORY bit, so the whole mask is compared; a plain folder open
    // must not count as unnamed.
    const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
    // A failure here returns before CreateNew is consulted, so that fault's skip count is not used
    // up.
    if (unnamed && fails(Call::CreateUnnamed))
        return -1;
    if (fails(unnamed || (flags & O_CREAT) != 0 ? Call::CreateNew : Call::OpenExisting))
        return -1;
    const int fd = inner_.open(path, flags, mode);
    // Only descriptors really handed out are recorded; a failed open adds nothing to openCount().
    if (fd >= 0)
        open_.insert(fd);
    return fd;
}

ssize_t FaultyFileSystem::read(int fd, void* buffer, std::size_t size) {
    if (fails(Call::Read))
        return -1;
    const ssize_t got = inner_.read(fd, buffer, size);
    // End of file (0) and errors (-1) are left out; -1 cast to unsigned would wrap to a huge
    // count.
    if (got > 0)
        bytesRead_ += static_cast<unsigned long long>(got);
    return got;
}

ssize_t FaultyFileSystem::pread(int fd, void* buffer, std::size_t size, off_t offset) {
    if (fails(Call::Read))
        return -1;
    const ssize_t got = inner_.pread(fd, buffer, size, offset);
    if (got > 0)
        bytesRead_ += static_cast<unsigned long long>(got);
    return got;
}

ssize_t FaultyFileSystem::write(int fd, const void* buffer, std::size_t size) {
    // Counted before any fault or interruption, so failed attempts are included in writeCalls().
    ++writeCalls_;
    if (fails(Call::Write))
        return -1;
    bool interrupted = false;
    size = chopped(size, interrupted);
    if (interrupted) {
        errno = EINTR;
        return -1;
    }
    return inner_.write(fd, buffer, size);
}

ssize_t FaultyFileSystem::pwrite(int fd, const void* buffer, std::size_t size, off_t offset) {
    ++writeCalls_;
    if (fails(Call::Write))
        return -1;
    bool interrupted = false;
    size = chopped(size, interrupted);
    if (interrupted) {
        errno = EINTR;
        return -1;
    }
    return inner_.pwrite(fd, buffer, size, offset);
}

int FaultyFileSystem::fsync(int fd) {
    if (fails(Call::Fsync))
        return -1;
    return inner_.fsync(fd);
}

int FaultyFileSystem::close(int fd) {
    open_.erase(fd);
    // A failing close still releases the descriptor, as on Linux.
    const int result = inner_.close(fd);
    // Asked only after the inner close, so the armed errno replaces whatever that call left.
    if (fails(Call::Close))
        return -1;
    return result;
}

// Has no Call value to arm, so it is passed straight on.
int FaultyFileSystem::fcntl(int fd, int command, int argument) {
    return inner_.fcntl(fd, command, argument);
}

int FaultyFileSystem::ftruncate(int fd, off_t length) {
    if (fails(Call::Truncate))
        return -1;
    return inner_.ftruncate(fd, length);
}

int FaultyFileSystem::fallocate(int fd, int mode, off_t offset, off_t length) {
    if (fails(Call::Fallocate))
        return -1;
    return inner_.fallocate(fd, mode, offset, length);
}

int FaultyFileSystem::fstat(int fd, struct stat* info) {
    return inner_.fstat(fd, info);
}

int FaultyFileSystem::fchmod(int fd, mode_t mode) {
    if (fails(Call::Chmod))
        return -1;
    return inner_.fchmod(fd, mode);
}

int FaultyFileSystem::fchown(int fd, uid_t owner, gid_t group) {
    if (fails(Call::Chown))
        return -1;
    return inner_.fchown(fd, owner, group);
}

ssize_t FaultyFileSystem::flistxattr(int fd, char* names, std::size_t size) {
    return inner_.flistxattr(fd, names, size);
}

ssize_t FaultyFileSystem::fgetxattr(int fd, const char* name, void* value, std::size_t size) {
    return inner_.fgetxattr(fd, name, value, size);
}

int FaultyFileSystem::fsetxattr(int fd, const char* name, const void* value, std::size_t size,
                                int flags) {
    if (fails(Call::SetXattr))
        return -1;
    return inner_.fsetxattr(fd, name, value, size, flags);
}

int FaultyFileSystem::fremovexattr(int fd, const char* name) {
    // Shares its fault with fsetxattr, so uses of either call count down the same skip.
    if (fails(Call::SetXattr))
        return -1;
    return inner_.fremovexattr(fd, name);
}

int FaultyFileSystem::lstat(const char* path, struct stat* info) {
    return inner_.lstat(path, info);
}

int FaultyFileSystem::access(const char* path, int mode) {
    if (fails(Call::Access))
        return -1;
    return inner_.access(path, mode);
}

ssize_t FaultyFileSystem::readlink(const char* path, char* buffer, std::size_t size) {
    return inner_.readlink(path, buffer, size);
}

int FaultyFileSystem::linkat(int fromFolder, const char* from, int toFolder, const char* to,
                             int flags) {
    if (fails(Call::Link))
        return -1;
    return inner_.linkat(fromFolder, from, toFolder, to, flags);
}

int FaultyFileSystem::rename(const char* from, const char* to) {
    // Returns before the inner rename, so a faulted call leaves both names as they were.
    if (fails(Call::Rename))
        return -1;
    return inner_.rename(from, to);
}

int FaultyFileSystem::unlink(const char* path) {
    if (fails(Call::Unlink))
        return -1;
    return inner_.unlink(path);
}

int FaultyFileSystem::readFolder(const char* path, std::vector<std::string>& names) {
    return inner_.readFolder(path, names);
}

int FaultyFileSystem::flock(int fd, int operation) {
    if (fails(Call::Lock))
        return -1;
    return inner_.flock(fd, operation);
}

int FaultyFileSystem::mkdir(const char* path, mode_t mode) {
    return inner_.mkdir(path, mode);
}

} // namespace parley::testing
