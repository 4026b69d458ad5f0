/*
 * Answers POSIX-style file calls from two maps: one from path to shared bytes, the other from
 * descriptor number to those bytes plus a position and a write flag. open joins them by copying
 * the shared pointer; after that, reads, writes and size changes go through the descriptor and no
 * longer look at the path. A name can therefore be replaced, renamed or removed while a descriptor
 * keeps its bytes alive. Failing calls return -1 with errno set, as the system's do.
 */
#include "fuzz/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace parley::fuzz {

namespace {

void describeFile(const std::string& bytes, struct stat* info) {
    *info = {};
    // Mode and owner are fixed here, so fchmod and fchown succeed without changing what a later
    // fstat or lstat answers.
    info->st_mode = S_IFREG | 0644;
    info->st_nlink = 1;
    info->st_size = static_cast<off_t>(bytes.size());
}

} // namespace

void MemoryFileSystem::setFile(const std::string& path, std::string bytes) {
    // Puts a new string under the path instead of changing the old one, so a descriptor opened
    // earlier still sees the former bytes.
    files_[path] = std::make_shared<std::string>(std::move(bytes));
}

const std::string* MemoryFileSystem::file(const std::string& path) const {
    const auto found = files_.find(path);
    return found == files_.end() ? nullptr : found->second.get();
}

MemoryFileSystem::OpenFile* MemoryFileSystem::find(int fd) {
    const auto found = open_.find(fd);
    if (found == open_.end()) {
        errno = EBADF;
        return nullptr;
    }
    return &found->second;
}

int MemoryFileSystem::open(const char* path, int flags, mode_t) {
    if ((flags & O_DIRECTORY) != 0) {
        errno = ENOTDIR;
        return -1;
    }
    auto found = files_.find(path);
    if (found != files_.end() && (flags & O_CREAT) != 0 && (flags & O_EXCL) != 0) {
        errno = EEXIST;
        return -1;
    }
    if (found == files_.end()) {
        if ((flags & O_CREAT) == 0) {
            errno = ENOENT;
            return -1;
        }
        found = files_.emplace(path, std::make_shared<std::string>()).first;
    }
    const bool writable = (flags & O_ACCMODE) != O_RDONLY;
    if (writable && (flags & O_TRUNC) != 0)
        found->second->clear();
    // Numbers are not reused, so a descriptor kept after close gets EBADF and cannot reach a file
    // opened later.
    const int fd = nextFd_++;
    open_[fd] = OpenFile{found->second, 0, writable};
    return fd;
}

ssize_t MemoryFileSystem::read(int fd, void* buffer, std::size_t size) {
    OpenFile* file = find(fd);
    if (file == nullptr)
        return -1;
    const std::string& bytes = *file->bytes;
    // After ftruncate the position can lie past the end; testing for that first keeps the unsigned
    // subtraction from wrapping. With 4 bytes and position 10, nothing is available and read
    // answers 0, as at the end of a file.
    const std::size_t available = file->position < bytes.size() ? bytes.size() - file->position : 0;
    const std::size_t count = std::min(size, available);
    if (count > 0)
        std::memcpy(buffer, bytes.data() + file->position, count);
    file->position += count;
    return static_cast<ssize_t>(count);
}

ssize_t MemoryFileSystem::write(int fd, const void* buffer, std::size_t size) {
    OpenFile* file = find(fd);
    if (file == nullptr)
        return -1;
    if (!file->writable) {
        errno = EBADF;
        return -1;
    }
    std::string& bytes = *file->bytes;
    // resize fills a gap with zeros: at position 10 in a file cut to 4 bytes, writing 3 bytes
    // grows it to 13, and bytes 4 to 9 are zero.
    if (bytes.size() < file->position + size)
        bytes.resize(file->position + size);
    if (size > 0)
        std::memcpy(bytes.data() + file->position, buffer, size);
    file->position += size;
    return static_cast<ssize_t>(size);
}

int MemoryFileSystem::fsync(int fd) {
    return find(fd) == nullptr ? -1 : 0;
}

int MemoryFileSystem::close(int fd) {
    if (open_.erase(fd) == 0) {
        errno = EBADF;
        return -1;
    }
    return 0;
}

int MemoryFileSystem::ftruncate(int fd, off_t length) {
    OpenFile* file = find(fd);
    if (file == nullptr)
        return -1;
    if (length < 0 || !file->writable) {
        errno = EINVAL;
        return -1;
    }
    file->bytes->resize(static_cast<std::size_t>(length));
    return 0;
}

int MemoryFileSystem::fstat(int fd, struct stat* info) {
    OpenFile* file = find(fd);
    if (file == nullptr)
        return -1;
    describeFile(*file->bytes, info);
    return 0;
}

int MemoryFileSystem::fchmod(int fd, mode_t) {
    return find(fd) == nullptr ? -1 : 0;
}

int MemoryFileSystem::fchown(int fd, uid_t, gid_t) {
    return find(fd) == nullptr ? -1 : 0;
}

int MemoryFileSystem::lstat(const char* path, struct stat* info) {
    const auto found = files_.find(path);
    if (found == files_.end()) {
        errno = ENOENT;
        return -1;
    }
    describeFile(*found->second, info);
    return 0;
}

int MemoryFileSystem::access(const char* path, int) {
    if (files_.count(path) == 0) {
        errno = ENOENT;
        return -1;
    }
    return 0;
}

ssize_t MemoryFileSystem::readlink(const char*, char*, std::size_t) {
    errno = EINVAL;
    return -1;
}

int MemoryFileSystem::rename(const char* from, const char* to) {
    const auto found = files_.find(from);
    if (found == files_.end()) {
        errno = ENOENT;
        return -1;
    }
    // Holding the bytes before the erase lets a rename onto the same name keep the file. Another
    // file already under the new name is dropped from the map.
    auto bytes = found->second;
    files_.erase(found);
    files_[to] = std::move(bytes);
    return 0;
}

int MemoryFileSystem::unlink(const char* path) {
    if (files_.erase(path) == 0) {
        errno = ENOENT;
        return -1;
    }
    return 0;
}

} // namespace parley::fuzz
