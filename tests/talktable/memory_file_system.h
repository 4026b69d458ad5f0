#pragma once

#include "talktable/file_system.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace parley::testing {

// Files held in memory under plain path strings, for runs that must not touch the disk. There
// are no folders and no symbolic links: every name is a regular file or nothing, and a folder
// is only the part of a name before its last slash. Opening a folder fails (so syncing one
// does nothing), except with O_TMPFILE, which makes an unnamed file that linkat can name
// through "/proc/self/fd/N". Files have a mode, an owner, a link count and extended
// attributes; owners change as for an unprivileged process unless it runs as root.
class MemoryFileSystem : public talktable::FileSystem {
public:
    void setFile(const std::string& path, std::string bytes);
    // The file's bytes, or nullptr when there is no such file.
    [[nodiscard]] const std::string* file(const std::string& path) const;
    // Named files only; an unnamed one is gone with its last descriptor.
    [[nodiscard]] std::size_t fileCount() const noexcept { return files_.size(); }
    [[nodiscard]] std::size_t openCount() const noexcept { return open_.size(); }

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

private:
    struct Node {
        std::string bytes;
        mode_t mode = 0644;
        uid_t owner = 0;
        gid_t group = 0;
        nlink_t links = 0;
        ino_t number = 0;
        // The modification time, in nanoseconds of the file system's own clock.
        std::uint64_t modified = 0;
        std::map<std::string, std::string> attributes;
    };
    struct OpenFile {
        std::shared_ptr<Node> node;
        std::size_t position = 0;
        int flags = 0;
    };

    OpenFile* find(int fd);
    OpenFile* findWritable(int fd);
    std::shared_ptr<Node> newNode(mode_t mode);
    static void describe(const Node& node, struct stat* info);
    // The node's content changed: a later modification time than any before.
    void touch(Node& node) noexcept { node.modified = ++clock_; }

    std::map<std::string, std::shared_ptr<Node>> files_;
    std::map<int, OpenFile> open_;
    int nextFd_ = 3;
    ino_t nextNumber_ = 1;
    // Ticks once for every change of any file's content, so that each has a time of its own.
    std::uint64_t clock_ = 0;
};

} // namespace parley::testing
