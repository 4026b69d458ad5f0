/*
 * Keeps whole files in memory behind the FileSystem interface, with errno and -1 for failures as
 * the system calls have. files_ maps full names to shared nodes, and open_ maps descriptors to the
 * same nodes with a position and flags of their own. A node therefore outlives its name while a
 * descriptor is open, and several names can share one. Calls on a descriptor start with find or
 * findWritable, which set EBADF. Folders are not stored: they exist only as the part of a name
 * before a slash.
 */
#include "tests/talktable/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <linux/falloc.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace parley::testing {

namespace {

constexpr std::string_view OwnFdPrefix = "/proc/self/fd/";

// A write or length that would not fit the types a file is described with.
bool tooLong(std::size_t end) {
    // Compared while still unsigned; converted to off_t first, such an end could turn negative and
    // pass.
    return end > static_cast<std::size_t>(std::numeric_limits<off_t>::max());
}

} // namespace

// Every node is reported as a regular file. `modified` counts nanoseconds, so 1700000000000000002
// becomes 1700000000 seconds and 2 nanoseconds.
void MemoryFileSystem::describe(const Node& node, struct stat* info) {
    *info = {};
    info->st_mode = S_IFREG | node.mode;
    info->st_nlink = node.links;
    info->st_uid = node.owner;
    info->st_gid = node.group;
    info->st_ino = node.number;
    info->st_size = static_cast<off_t>(node.bytes.size());
    info->st_mtim.tv_sec = static_cast<time_t>(node.modified / 1000000000U);
    info->st_mtim.tv_nsec = static_cast<long>(node.modified % 1000000000U);
}

// Leaves the link count to the caller: setFile and open set it to 1 when they enter a name, while
// an unnamed file waits for linkat to raise it.
std::shared_ptr<MemoryFileSystem::Node> MemoryFileSystem::newNode(mode_t mode) {
    auto node = std::make_shared<Node>();
    node->mode = mode & 07777;
    node->owner = ::geteuid();
    node->group = ::getegid();
    // A fresh number for each node, which serves as its inode number.
    node->number = nextNumber_++;
    return node;
}

// An existing file is rewritten in place: its number, mode, links and attributes stay, and open
// descriptors and other names see the new bytes.
void MemoryFileSystem::setFile(const std::string& path, std::string bytes) {
    // A new name is entered with a null node, which must be filled at once because the other
    // methods follow it unchecked.
    auto& node = files_[path];
    if (node == nullptr) {
        node = newNode(0644);
        node->links = 1;
    }
    node->bytes = std::move(bytes);
    touch(*node);
}

// Null means no such name; an empty file gives a pointer to an empty string. The pointer leads
// into the node, so later writes show through it and it must not outlive the file.
const std::string* MemoryFileSystem::file(const std::string& path) const {
    const auto found = files_.find(path);
    return found == files_.end() ? nullptr : &found->second->bytes;
}

// The result points into open_ and must not be used once `fd` is closed.
MemoryFileSystem::OpenFile* MemoryFileSystem::find(int fd) {
    const auto found = open_.find(fd);
    if (found == open_.end()) {
        errno = EBADF;
        return nullptr;
    }
    return &found->second;
}

MemoryFileSystem::OpenFile* MemoryFileSystem::findWritable(int fd) {
    OpenFile* file = find(fd);
    // The access mode is a field, not a set of bits: O_RDONLY is 0, so it has to be masked and
    // compared. A null from find passes through with errno already set.
    if (file != nullptr && (file->flags & O_ACCMODE) == O_RDONLY) {
        errno = EBADF;
        return nullptr;
    }
    return file;
}

// Finds or makes the node first, then gives it a descriptor in one place at the end. `mode`
// matters only when a file is made, and no umask is applied to it.
int MemoryFileSystem::open(const char* path, int flags, mode_t mode) {
    std::shared_ptr<Node> node;
    // Must come before the O_DIRECTORY test, since O_TMPFILE includes that bit and would otherwise
    // end in ENOTDIR.
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        if ((flags & O_ACCMODE) == O_RDONLY) {
            errno = EINVAL;
            return -1;
        }
        // Reachable only through the descriptor, so it vanishes at close unless linkat has named
        // it. The path is not looked at.
        node = newNode(mode);
    } else if ((flags & O_DIRECTORY) != 0) {
        errno = ENOTDIR;
        return -1;
    } else {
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
            found = files_.emplace(path, newNode(mode & 0777)).first;
            found->second->links = 1;
        }
        node = found->second;
        // O_TRUNC is honoured only for a descriptor that can write. The node is emptied in place,
        // so its other names and descriptors see it empty too.
        if ((flags & O_ACCMODE) != O_RDONLY && (flags & O_TRUNC) != 0) {
            node->bytes.clear();
            touch(*node);
        }
    }
    // Numbers only go up, so a closed descriptor is not given out again by a later open.
    const int fd = nextFd_++;
    // Each open starts at position 0 with its own flags, even on a node already open elsewhere.
    open_[fd] = OpenFile{std::move(node), 0, flags};
    return fd;
}

ssize_t MemoryFileSystem::pread(int fd, void* buffer, std::size_t size, off_t offset) {
    OpenFile* file = find(fd);
    if (file == nullptr)
        return -1;
    if (offset < 0 || (file->flags & O_ACCMODE) == O_WRONLY) {
        errno = offset < 0 ? EINVAL : EBADF;
        return -1;
    }
    const std::string& bytes = file->node->bytes;
    const auto at = static_cast<std::size_t>(offset);
    // Checking `at` first keeps the subtraction from wrapping past the end. With 13 bytes, offset
    // 2 and size 20, the count is min(20, 11) = 11; at offset 40 it is 0.
    const std::size_t count = at < bytes.size() ? std::min(size, bytes.size() - at) : 0;
    if (count > 0)
        std::memcpy(buffer, bytes.data() + at, count);
    return static_cast<ssize_t>(count);
}

ssize_t MemoryFileSystem::read(int fd, void* buffer, std::size_t size) {
    OpenFile* file = find(fd);
    if (file == nullptr)
        return -1;
    // pread does the checks and the copy without moving the position, so only bytes really read
    // advance it here.
    const ssize_t got = pread(fd, buffer, size, static_cast<off_t>(file->position));
    if (got > 0)
        file->position += static_cast<std::size_t>(got);
    return got;
}

ssize_t MemoryFileSystem::pwrite(int fd, const void* buffer, std::size_t size, off_t offset) {
    OpenFile* file = findWritable(fd);
    if (file == nullptr)
        return -1;
    if (offset < 0 || tooLong(static_cast<std::size_t>(offset) + size)) {
        errno = offset < 0 ? EINVAL : EFBIG;
        return -1;
    }
    std::string& bytes = file->node->bytes;
    const auto at = static_cast<std::size_t>(offset);
    // Growing fills any gap with zeros: one byte at offset 12 of a 10-byte file makes it 13 long,
    // with zeros at 10 and 11. A write inside the file keeps its length.
    if (bytes.size() < at + size)
        bytes.resize(at + size);
    if (size > 0)
        std::memcpy(bytes.data() + at, buffer, size);
    touch(*file->node);
    return static_cast<ssize_t>(size);
}

ssize_t MemoryFileSystem::write(int fd, const void* buffer, std::size_t size) {
    OpenFile* file = findWritable(fd);
    if (file == nullptr)
        return -1;
    // Goes through pwrite at the current position, which then moves only if bytes were written.
    const ssize_t written = pwrite(fd, buffer, size, static_cast<off_t>(file->position));
    if (written > 0)
        file->position += static_cast<std::size_t>(written);
    return written;
}

int MemoryFileSystem::fsync(int fd) {
    // There is nothing to flush, so only the descriptor is checked.
    return find(fd) == nullptr ? -1 : 0;
}

int MemoryFileSystem::close(int fd) {
    // Drops this descriptor's hold on the node; the node itself goes when no name or other
    // descriptor has it.
    if (open_.erase(fd) == 0) {
        errno = EBADF;
        return -1;
    }
    return 0;
}

int MemoryFileSystem::fcntl(int fd, int command, int argument) {
    OpenFile* file = find(fd);
    if (file == nullptr)
        return -1;
    // Flags that matter only while opening are hidden.
    if (command == F_GETFL)
        return file->flags & ~(O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC);
    if (command == F_SETFL) {
        constexpr int Settable = O_APPEND | O_NONBLOCK;
        // Only these two flags can change. The access mode in `argument` is ignored, so a
        // read-only descriptor cannot be made writable.
        file->flags = (file->flags & ~Settable) | (argument & Settable);
        return 0;
    }
    errno = EINVAL;
    return -1;
}

int MemoryFileSystem::ftruncate(int fd, off_t length) {
    OpenFile* file = find(fd);
    if (file == nullptr)
        return -1;
    // A read-only descriptor gives EINVAL here rather than EBADF, which is why find is used and
    // not findWritable.
    if (length < 0 || (file->flags & O_ACCMODE) == O_RDONLY) {
        errno = EINVAL;
        return -1;
    }
    // Growing adds zeros, and the positions of open descriptors stay where they are.
    file->node->bytes.resize(static_cast<std::size_t>(length));
    touch(*file->node);
    return 0;
}

int MemoryFileSystem::fallocate(int fd, int mode, off_t offset, off_t length) {
    OpenFile* file = findWritable(fd);
    if (file == nullptr)
        return -1;
    if (offset < 0 || length <= 0) {
        errno = EINVAL;
        return -1;
    }
    // Other modes, such as punching holes, are refused, so a caller sees what a file system
    // without them would answer.
    if (mode != 0 && mode != FALLOC_FL_KEEP_SIZE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    // Neither value is negative and each is at most the off_t maximum, so the unsigned sum cannot
    // wrap before tooLong looks at it.
    const auto end = static_cast<std::size_t>(offset) + static_cast<std::size_t>(length);
    if (tooLong(end)) {
        errno = EFBIG;
        return -1;
    }
    // Memory needs no room reserved; only the length may change.
    if (mode == 0 && end > file->node->bytes.size()) {
        file->node->bytes.resize(end);
        touch(*file->node);
    }
    return 0;
}

int MemoryFileSystem::fstat(int fd, struct stat* info) {
    OpenFile* file = find(fd);
    if (file == nullptr)
        return -1;
    // Reaches the node through the descriptor, so it also describes a file with no name left,
    // whose link count is then 0.
    describe(*file->node, info);
    return 0;
}

int MemoryFileSystem::fchmod(int fd, mode_t mode) {
    OpenFile* file = find(fd);
    if (file == nullptr)
        return -1;
    // Only root or the file's owner may change the mode, judged by the effective user.
    if (::geteuid() != 0 && ::geteuid() != file->node->owner) {
        errno = EPERM;
        return -1;
    }
    file->node->mode = mode & 07777;
    return 0;
}

int MemoryFileSystem::fchown(int fd, uid_t owner, gid_t group) {
    OpenFile* file = find(fd);
    if (file == nullptr)
        return -1;
    Node& node = *file->node;
    // An owner or group of -1 means leave it as it is, so the present value is put in before the
    // permission check.
    const uid_t newOwner = owner == static_cast<uid_t>(-1) ? node.owner : owner;
    const gid_t newGroup = group == static_cast<gid_t>(-1) ? node.group : group;
    // Without privilege an owner may only keep the owner and pick one of its own groups; the
    // process's own group stands for those here.
    if (::geteuid() != 0 && (newOwner != node.owner || ::geteuid() != node.owner ||
                             (newGroup != node.group && newGroup != ::getegid()))) {
        errno = EPERM;
        return -1;
    }
    node.owner = newOwner;
    node.group = newGroup;
    return 0;
}

ssize_t MemoryFileSystem::flistxattr(int fd, char* names, std::size_t size) {
    OpenFile* file = find(fd);
    if (file == nullptr)
        return -1;
    std::string list;
    for (const auto& [name, value] : file->node->attributes)
        list += name + '\0';
    // Size 0 only asks how much room is needed: "user.one" and "user.two" take 18 bytes with their
    // terminators.
    if (size == 0)
        return static_cast<ssize_t>(list.size());
    if (size < list.size()) {
        errno = ERANGE;
        return -1;
    }
    std::memcpy(names, list.data(), list.size());
    return static_cast<ssize_t>(list.size());
}

ssize_t MemoryFileSystem::fgetxattr(int fd, const char* name, void* value, std::size_t size) {
    OpenFile* file = find(fd);
    if (file == nullptr)
        return -1;
    const auto found = file->node->attributes.find(name);
    if (found == file->node->attributes.end()) {
        errno = ENODATA;
        return -1;
    }
    const std::string& bytes = found->second;
    // An empty value also returns 0 here, while a missing attribute has already failed with
    // ENODATA.
    if (size == 0)
        return static_cast<ssize_t>(bytes.size());
    if (size < bytes.size()) {
        errno = ERANGE;
        return -1;
    }
    std::memcpy(value, bytes.data(), bytes.size());
    return static_cast<ssize_t>(bytes.size());
}

int MemoryFileSystem::fsetxattr(int fd, const char* name, const void* value, std::size_t size,
                                int flags) {
    OpenFile* file = find(fd);
    if (file == nullptr)
        return -1;
    auto& attributes = file->node->attributes;
    const bool exists = attributes.count(name) != 0;
    // XATTR_CREATE refuses to replace and XATTR_REPLACE refuses to add; with neither flag the
    // value is set either way. The errno follows from `exists`, as each refusal happens in only
    // one of the two states.
    if (((flags & XATTR_CREATE) != 0 && exists) || ((flags & XATTR_REPLACE) != 0 && !exists)) {
        errno = exists ? EEXIST : ENODATA;
        return -1;
    }
    // Built from pointer and size, so zero bytes inside the value are kept.
    attributes[name] = std::string(static_cast<const char*>(value), size);
    return 0;
}

int MemoryFileSystem::fremovexattr(int fd, const char* name) {
    OpenFile* file = find(fd);
    if (file == nullptr)
        return -1;
    if (file->node->attributes.erase(name) == 0) {
        errno = ENODATA;
        return -1;
    }
    return 0;
}

int MemoryFileSystem::lstat(const char* path, struct stat* info) {
    const auto found = files_.find(path);
    if (found == files_.end()) {
        errno = ENOENT;
        return -1;
    }
    // No symbolic links are stored, so the name's own node is the answer.
    describe(*found->second, info);
    return 0;
}

int MemoryFileSystem::access(const char* path, int) {
    // Tests existence only; the requested access is ignored, so a file with no write bits still
    // passes W_OK.
    if (files_.count(path) == 0) {
        errno = ENOENT;
        return -1;
    }
    return 0;
}

ssize_t MemoryFileSystem::readlink(const char* path, char*, std::size_t) {
    // A stored name is not a symbolic link, hence EINVAL; the call has no successful outcome.
    errno = files_.count(path) == 0 ? ENOENT : EINVAL;
    return -1;
}

int MemoryFileSystem::linkat(int fromFolder, const char* from, int toFolder, const char* to, int) {
    if (fromFolder != AT_FDCWD || toFolder != AT_FDCWD) {
        errno = EINVAL;
        return -1;
    }
    std::shared_ptr<Node> node;
    const std::string_view source(from);
    if (source.substr(0, OwnFdPrefix.size()) == OwnFdPrefix) {
        // The digits after the prefix name one of this object's descriptors, not one of the
        // process: "/proc/self/fd/5" looks up 5 in open_. This is how an unnamed file gets its
        // name.
        const auto found = open_.find(std::atoi(from + OwnFdPrefix.size()));
        if (found != open_.end())
            node = found->second.node;
    } else if (const auto found = files_.find(from); found != files_.end()) {
        node = found->second;
    }
    if (node == nullptr) {
        errno = ENOENT;
        return -1;
    }
    // Checked before the count is raised, so a refused link leaves the node unchanged.
    if (files_.count(to) != 0) {
        errno = EEXIST;
        return -1;
    }
    ++node->links;
    files_[to] = std::move(node);
    return 0;
}

int MemoryFileSystem::rename(const char* from, const char* to) {
    const auto found = files_.find(from);
    if (found == files_.end()) {
        errno = ENOENT;
        return -1;
    }
    // Must return before the erase below; a file renamed to itself stays as it is.
    if (std::string_view(from) == to)
        return 0;
    // Holds the node while it has no name, since the erase may drop the last other reference to
    // it.
    auto node = found->second;
    files_.erase(found);
    // The replaced file loses this name but lives on through other names or open descriptors. The
    // moved node gives up one name and gains one, so its own count stays.
    if (const auto replaced = files_.find(to); replaced != files_.end())
        --replaced->second->links;
    files_[to] = std::move(node);
    return 0;
}

int MemoryFileSystem::unlink(const char* path) {
    const auto found = files_.find(path);
    if (found == files_.end()) {
        errno = ENOENT;
        return -1;
    }
    // Lowered before the erase, which invalidates `found` and may free the node. Open descriptors
    // then see the smaller count.
    --found->second->links;
    files_.erase(found);
    return 0;
}

int MemoryFileSystem::readFolder(const char* path, std::vector<std::string>& names) {
    names.clear();
    const std::string folder(path);
    // With the slash included, "mem" matches "mem/a" but not "memo/a".
    const std::string prefix = folder + "/";
    // Only direct children are listed: for "mem", "mem/a" gives "a" and "mem/sub/b" is passed
    // over. "." stands for names without a slash. A folder nobody has put a file in gives an empty
    // list and 0, not an error.
    for (const auto& [name, node] : files_) {
        if (folder == "." && name.find('/') == std::string::npos)
            names.push_back(name);
        else if (name.compare(0, prefix.size(), prefix) == 0 &&
                 name.find('/', prefix.size()) == std::string::npos)
            names.push_back(name.substr(prefix.size()));
    }
    return 0;
}

} // namespace parley::testing
