#pragma once

#include "talktable/file_system.h"

#include <map>
#include <memory>
#include <string>

namespace parley::fuzz {

// Files held in memory under plain path strings, for runs that must not touch the disk. There
// are no folders and no links: every name is a regular file or nothing. Opening a folder
// fails, so syncing one does nothing.
class MemoryFileSystem : public talktable::FileSystem {
public:
    void setFile(const std::string& path, std::string bytes);
    // The file's bytes, or nullptr when there is no such file.
    [[nodiscard]] const std::string* file(const std::string& path) const;
    [[nodiscard]] std::size_t fileCount() const noexcept { return files_.size(); }
    [[nodiscard]] std::size_t openCount() const noexcept { return open_.size(); }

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

private:
    struct OpenFile {
        std::shared_ptr<std::string> bytes;
        std::size_t position = 0;
        bool writable = false;
    };

    OpenFile* find(int fd);

    std::map<std::string, std::shared_ptr<std::string>> files_;
    std::map<int, OpenFile> open_;
    int nextFd_ = 3;
};

} // namespace parley::fuzz
