#pragma once

#include <cstddef>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace parley::talktable {

// The POSIX calls that reading and saving make, behind one interface so that a test can make
// any one of them fail, or keep files in memory. Every call means exactly what the Linux call
// of the same name means: it answers what that call answers and sets errno the same way.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual int open(const char* path, int flags, mode_t mode) = 0;
    virtual ssize_t read(int fd, void* buffer, std::size_t size) = 0;
    virtual ssize_t pread(int fd, void* buffer, std::size_t size, off_t offset) = 0;
    virtual ssize_t write(int fd, const void* buffer, std::size_t size) = 0;
    virtual ssize_t pwrite(int fd, const void* buffer, std::size_t size, off_t offset) = 0;
    virtual int fsync(int fd) = 0;
    virtual int close(int fd) = 0;
    // Only F_GETFL and F_SETFL are asked for.
    virtual int fcntl(int fd, int command, int argument) = 0;
    virtual int ftruncate(int fd, off_t length) = 0;
    // Linux fallocate(2), with the FALLOC_FL_* modes.
    virtual int fallocate(int fd, int mode, off_t offset, off_t length) = 0;
    virtual int fstat(int fd, struct stat* info) = 0;
    virtual int fchmod(int fd, mode_t mode) = 0;
    virtual int fchown(int fd, uid_t owner, gid_t group) = 0;
    virtual ssize_t flistxattr(int fd, char* names, std::size_t size) = 0;
    virtual ssize_t fgetxattr(int fd, const char* name, void* value, std::size_t size) = 0;
    virtual int fsetxattr(int fd, const char* name, const void* value, std::size_t size,
                          int flags) = 0;
    virtual int fremovexattr(int fd, const char* name) = 0;
    virtual int lstat(const char* path, struct stat* info) = 0;
    virtual int access(const char* path, int mode) = 0;
    virtual ssize_t readlink(const char* path, char* buffer, std::size_t size) = 0;
    // Used with AT_FDCWD and AT_SYMLINK_FOLLOW to give a file opened with O_TMPFILE its name
    // through /proc/self/fd/N.
    virtual int linkat(int fromFolder, const char* from, int toFolder, const char* to,
                       int flags) = 0;
    virtual int rename(const char* from, const char* to) = 0;
    virtual int unlink(const char* path) = 0;
    // opendir/readdir/closedir in one: the names in the folder, "." and ".." left out. Answers
    // 0, or -1 with errno set.
    virtual int readFolder(const char* path, std::vector<std::string>& names) = 0;
    // flock(2): LOCK_SH, LOCK_EX or LOCK_UN, with LOCK_NB. Savers and readers of this program
    // take it on the file itself, so that they never see or make a half-written one.
    virtual int flock(int fd, int operation) = 0;
    virtual int mkdir(const char* path, mode_t mode) = 0;
};

// The real file system. Stateless: one object serves any number of files.
class PosixFileSystem : public FileSystem {
public:
    int open(const char* path, int flags, mode_t mode) override;
    ssize_t read(int fd, void* buffer, std::size_t size) override;
    ssize_t pread(int fd, void* buffer, std::size_t size, off_t offset) override;
    ssize_t write(int fd, const void* buffer, std::size_t size) override;
    ssize_t pwrite(int fd, const void* buffer, std::size_t size, off_t offset) override;
    int fsync(int fd) override;
    int close(int fd) override;
    int fcntl(int fd, int command, int argument) override;
    int ftruncate(int fd, off_t length) override;
    int fallocate(int fd, int mode, off_t offset, off_t length) override;
    int fstat(int fd, struct stat* info) override;
    int fchmod(int fd, mode_t mode) override;
    int fchown(int fd, uid_t owner, gid_t group) override;
    ssize_t flistxattr(int fd, char* names, std::size_t size) override;
    ssize_t fgetxattr(int fd, const char* name, void* value, std::size_t size) override;
    int fsetxattr(int fd, const char* name, const void* value, std::size_t size,
                  int flags) override;
    int fremovexattr(int fd, const char* name) override;
    int lstat(const char* path, struct stat* info) override;
    int access(const char* path, int mode) override;
    ssize_t readlink(const char* path, char* buffer, std::size_t size) override;
    int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) override;
    int rename(const char* from, const char* to) override;
    int unlink(const char* path) override;
    int readFolder(const char* path, std::vector<std::string>& names) override;
    int flock(int fd, int operation) override;
    int mkdir(const char* path, mode_t mode) override;
};

// The process-wide real file system that TalkTableFile() and SafeSave() use.
[[nodiscard]] PosixFileSystem& posixFileSystem() noexcept;

} // namespace parley::talktable
