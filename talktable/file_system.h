#pragma once

#include <cstddef>
#include <sys/stat.h>
#include <sys/types.h>

namespace parley::talktable {

// The POSIX calls that reading and saving make, behind one interface so that a test can make
// any one of them fail, or keep files in memory. Every call means exactly what the POSIX call
// of the same name means: it answers what that call answers and sets errno the same way.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual int open(const char* path, int flags, mode_t mode) = 0;
    virtual ssize_t read(int fd, void* buffer, std::size_t size) = 0;
    virtual ssize_t write(int fd, const void* buffer, std::size_t size) = 0;
    virtual int fsync(int fd) = 0;
    virtual int close(int fd) = 0;
    virtual int ftruncate(int fd, off_t length) = 0;
    virtual int fstat(int fd, struct stat* info) = 0;
    virtual int fchmod(int fd, mode_t mode) = 0;
    virtual int fchown(int fd, uid_t owner, gid_t group) = 0;
    virtual int lstat(const char* path, struct stat* info) = 0;
    virtual int access(const char* path, int mode) = 0;
    virtual ssize_t readlink(const char* path, char* buffer, std::size_t size) = 0;
    virtual int rename(const char* from, const char* to) = 0;
    virtual int unlink(const char* path) = 0;
};

// The real file system. Stateless: one object serves any number of files.
class PosixFileSystem : public FileSystem {
public:
    int open(const char* path, int flags, mode_t mode) override;
    ssize_t read(int fd, void* buffer, std::size_t size) override;
    ssize_t write(int fd, const void* buffer, std::size_t size) override;
    int fsync(int fd) override;
    int close(int fd) override;
    int ftruncate(int fd, off_t length) override;
    int fstat(int fd, struct stat* info) override;
    int fchmod(int fd, mode_t mode) override;
    int fchown(int fd, uid_t owner, gid_t group) override;
    int lstat(const char* path, struct stat* info) override;
    int access(const char* path, int mode) override;
    ssize_t readlink(const char* path, char* buffer, std::size_t size) override;
    int rename(const char* from, const char* to) override;
    int unlink(const char* path) override;
};

// The process-wide real file system that TalkTableFile() uses.
[[nodiscard]] PosixFileSystem& posixFileSystem() noexcept;

} // namespace parley::talktable
