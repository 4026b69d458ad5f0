#pragma once

#include "talktable/file_system.h"

#include <map>
#include <set>

namespace parley::testing {

// Another file system (the real one unless told otherwise) with chosen calls made to fail, and
// a record of which descriptors are still open and how much was read.
class FaultyFileSystem : public talktable::FileSystem {
public:
    enum class Call {
        None,
        Read,  // read and pread
        Write, // write and pwrite
        Fsync,
        Close,
        Rename,
        CreateNew,     // an open with O_CREAT or O_TMPFILE
        CreateUnnamed, // an open with O_TMPFILE only; tried before CreateNew
        OpenExisting,  // an open with neither
        Truncate,
        Access,
        Fallocate,
        Link,
        Chown,
        Chmod,
        SetXattr,
        Unlink,
        Lock, // flock
    };

    FaultyFileSystem();
    explicit FaultyFileSystem(talktable::FileSystem& inner) : inner_(inner) {}

    // `call` fails with `error` from its (skip + 1)-th use on; several calls can be made to
    // fail at once.
    void failOn(Call call, int error, int skip = 0) { faults_[call] = Fault{error, skip, false}; }
    // `call` fails with `error` at its (skip + 1)-th use only, as a passing fault does.
    void failOnce(Call call, int error, int skip = 0) { faults_[call] = Fault{error, skip, true}; }
    // Writes take at most `bytes` per call, and every other call is interrupted first.
    void chopWrites(std::size_t bytes) { chop_ = bytes; }

    [[nodiscard]] std::size_t openCount() const noexcept { return open_.size(); }
    [[nodiscard]] int writeCalls() const noexcept { return writeCalls_; }
    // Bytes handed out by read and pread together.
    [[nodiscard]] unsigned long long bytesRead() const noexcept { return bytesRead_; }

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

private:
    bool fails(Call call);
    std::size_t chopped(std::size_t size, bool& interrupted);

    struct Fault {
        int error = 0;
        int skip = 0;
        bool once = false;
    };
    talktable::FileSystem& inner_;
    std::map<Call, Fault> faults_;
    std::size_t chop_ = 0;
    bool interruptNext_ = true;
    int writeCalls_ = 0;
    unsigned long long bytesRead_ = 0;
    std::set<int> open_;
};

} // namespace parley::testing
