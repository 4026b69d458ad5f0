#pragma once

#include "talktable/file_system.h"

#include <map>
#include <set>

namespace parley::testing {

// The real file system with one chosen call made to fail, and a record of which descriptors
// are still open.
class FaultyFileSystem : public talktable::PosixFileSystem {
public:
    enum class Call {
        None,
        Read,
        Write,
        Fsync,
        Close,
        Rename,
        CreateNew,
        OpenExisting,
        Truncate,
        Access
    };

    // `call` fails with `error` from its (skip + 1)-th use on; several calls can be made to
    // fail at once. Creating a new file means an open with O_CREAT; opening an existing file,
    // one without.
    void failOn(Call call, int error, int skip = 0) { faults_[call] = Fault{error, skip}; }
    // Writes take at most `bytes` per call, and every other call is interrupted first.
    void chopWrites(std::size_t bytes) { chop_ = bytes; }

    [[nodiscard]] std::size_t openCount() const noexcept { return open_.size(); }
    [[nodiscard]] int writeCalls() const noexcept { return writeCalls_; }

    int open(const char* path, int flags, mode_t mode) override;
    ssize_t read(int fd, void* buffer, std::size_t size) override;
    ssize_t write(int fd, const void* buffer, std::size_t size) override;
    int fsync(int fd) override;
    int close(int fd) override;
    int ftruncate(int fd, off_t length) override;
    int rename(const char* from, const char* to) override;
    int access(const char* path, int mode) override;

private:
    bool fails(Call call);

    struct Fault {
        int error = 0;
        int skip = 0;
    };
    std::map<Call, Fault> faults_;
    std::size_t chop_ = 0;
    bool interruptNext_ = true;
    int writeCalls_ = 0;
    std::set<int> open_;
};

} // namespace parley::testing
