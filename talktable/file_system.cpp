#include "talktable/file_system.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace parley::talktable {

int PosixFileSystem::open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags | O_CLOEXEC, mode);
}

ssize_t PosixFileSystem::read(int fd, void* buffer, std::size_t size) {
    return ::read(fd, buffer, size);
}

ssize_t PosixFileSystem::write(int fd, const void* buffer, std::size_t size) {
    return ::write(fd, buffer, size);
}

int PosixFileSystem::fsync(int fd) {
    return ::fsync(fd);
}

int PosixFileSystem::close(int fd) {
    return ::close(fd);
}

int PosixFileSystem::ftruncate(int fd, off_t length) {
    return ::ftruncate(fd, length);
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

int PosixFileSystem::lstat(const char* path, struct stat* info) {
    return ::lstat(path, info);
}

int PosixFileSystem::access(const char* path, int mode) {
    return ::access(path, mode);
}

ssize_t PosixFileSystem::readlink(const char* path, char* buffer, std::size_t size) {
    return ::readlink(path, buffer, size);
}

int PosixFileSystem::rename(const char* from, const char* to) {
    return std::rename(from, to);
}

int PosixFileSystem::unlink(const char* path) {
    return ::unlink(path);
}

PosixFileSystem& posixFileSystem() noexcept {
    static PosixFileSystem files;
    return files;
}

} // namespace parley::talktable
