/*
 * Forwards each file operation to the system call of the same name, handing back its result with
 * errno as the call left it. Nothing here retries after EINTR or finishes a short read or write;
 * that is left to callers, as in the rollback journal's readAllAt and writeAllAt. Two methods do
 * more: open adds a flag of its own, and readFolder folds a whole directory walk into one answer.
 * No state is kept between calls.
 */
#include "talktable/file_system.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace parley::talktable {

int PosixFileSystem::open(const char* path, int flags, mode_t mode) {
    // O_CLOEXEC is added whatever the caller asks for, so a program started with exec does not
    // inherit the descriptor, nor keep alive a flock taken through it.
    return ::open(path, flags | O_CLOEXEC, mode);
}

ssize_t PosixFileSystem::read(int fd, void* buffer, std::size_t size) {
    return ::read(fd, buffer, size);
}

ssize_t PosixFileSystem::pread(int fd, void* buffer, std::size_t size, off_t offset) {
    return ::pread(fd, buffer, size, offset);
}

ssize_t PosixFileSystem::write(int fd, const void* buffer, std::size_t size) {
    return ::write(fd, buffer, size);
}

ssize_t PosixFileSystem::pwrite(int fd, const void* buffer, std::size_t size, off_t offset) {
    return ::pwrite(fd, buffer, size, offset);
}

int PosixFileSystem::fsync(int fd) {
    return ::fsync(fd);
}

int PosixFileSystem::close(int fd) {
    return ::close(fd);
}

int PosixFileSystem::fcntl(int fd, int command, int argument) {
    return ::fcntl(fd, command, argument);
}

int PosixFileSystem::ftruncate(int fd, off_t length) {
    return ::ftruncate(fd, length);
}

int PosixFileSystem::fallocate(int fd, int mode, off_t offset, off_t length) {
    return ::fallocate(fd, mode, offset, length);
}

int PosixFileSystem::fstat(int fd, struct stat* info) {
    return ::fstat(fd, info);
}

int PosixFileSystem::fchmod(int fd, mode_t mode) {
    return ::fchmod(fd, mode);
}

int PosixFileSystem::fchown(int fd, uid_t owner, gid_t group) {
    return ::fchown(fd, owner, group);
}

ssize_t PosixFileSystem::flistxattr(int fd, char* names, std::size_t size) {
    return ::flistxattr(fd, names, size);
}

ssize_t PosixFileSystem::fgetxattr(int fd, const char* name, void* value, std::size_t size) {
    return ::fgetxattr(fd, name, value, size);
}

int PosixFileSystem::fsetxattr(int fd, const char* name, const void* value, std::size_t size,
                               int flags) {
    return ::fsetxattr(fd, name, value, size, flags);
}

int PosixFileSystem::fremovexattr(int fd, const char* name) {
    return ::fremovexattr(fd, name);
}

int PosixFileSystem::lstat(const char* path, struct stat* info) {
    return ::lstat(path, info);
}

int PosixFileSystem::access(const char* path, int mode) {
    return ::access(path, mode);
}

ssize_t PosixFileSystem::readlink(const char* path, char* buffer, std::size_t size) {
    return ::readlink(path, buffer, size);
}

int PosixFileSystem::linkat(int fromFolder, const char* from, int toFolder, const char* to,
                            int flags) {
    return ::linkat(fromFolder, from, toFolder, to, flags);
}

int PosixFileSystem::rename(const char* from, const char* to) {
    return std::rename(from, to);
}

int PosixFileSystem::unlink(const char* path) {
    return ::unlink(path);
}

int PosixFileSystem::readFolder(const char* path, std::vector<std::string>& names) {
    DIR* folder = ::opendir(path);
    if (folder == nullptr)
        return -1;
    // Cleared only once the folder is open, so a failed opendir leaves the caller's list alone. A
    // failure further on leaves the names read up to then.
    names.clear();
    for (;;) {
        // readdir answers null both at the end and on an error, and only errno tells them apart.
        // It is zeroed before each call because the work on the previous entry may have changed
        // it.
        errno = 0;
        const dirent* entry = ::readdir(folder);
        if (entry == nullptr)
            break;
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    // Saved first, since closedir can overwrite the errno that readdir left.
    const int error = errno;
    ::closedir(folder);
    errno = error;
    return error == 0 ? 0 : -1;
}

int PosixFileSystem::flock(int fd, int operation) {
    return ::flock(fd, operation);
}

int PosixFileSystem::mkdir(const char* path, mode_t mode) {
    return ::mkdir(path, mode);
}

PosixFileSystem& posixFileSystem() noexcept {
    // Built on the first call, so it can be used even while other static objects are still being
    // set up.
    static PosixFileSystem files;
    return files;
}

} // namespace parley::talktable
