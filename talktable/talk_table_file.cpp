#include "talktable/talk_table_file.h"

#include "talktable/file_system.h"
#include "talktable/page_buffer.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

namespace parley::talktable {

namespace {

constexpr std::size_t CountAt = 12;
constexpr std::size_t TextDataAt = 16;

// A stringOffset is 32 bits, so the text data as a whole may not be longer than this.
constexpr std::uint64_t MaxTextDataSize = std::numeric_limits<std::uint32_t>::max();

// Enough to follow any sensible chain of links; the kernel itself stops at 40.
constexpr int MaxLinkHops = 40;
constexpr int MaxTempAttempts = 100;

// Saves go out in blocks of this size: few system calls without holding a second copy of the
// whole file.
constexpr std::size_t WriteBlockSize = std::size_t{1} << 20;

// Reads ask for at least this much at a time while a file turns out longer than it said.
constexpr std::size_t MinReadRoom = 4096;

constexpr const char* Unchanged = " The file is unchanged.";

std::string describe(int error) {
    return std::strerror(error);
}

FileResult notTalkTable(std::string reason) {
    return FileResult::failure(FileStatus::NotTalkTable, std::move(reason));
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "It is a folder, not a regular file.";
    if (S_ISFIFO(mode))
        return "It is a FIFO, not a regular file.";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "It is a device, not a regular file.";
    if (S_ISSOCK(mode))
        return "It is a socket, not a regular file.";
    return "It is not a regular file.";
}

// Where a save to `path` has to go: the file at the end of any chain of symbolic links, so that
// the link itself stays a link. A dangling link leads to the file it names, which the save
// then creates.
struct SaveTarget {
    std::string path;
    bool exists = false;
    struct stat info {};
};

bool resolveSaveTarget(FileSystem& files, const std::string& path, SaveTarget& target,
                       std::string& reason) {
    std::string current = path;
    for (int hop = 0;; ++hop) {
        struct stat info {};
        if (files.lstat(current.c_str(), &info) != 0) {
            if (errno == ENOENT) {
                target.path = current;
                target.exists = false;
                return true;
            }
            reason = describe(errno);
            return false;
        }
        if (!S_ISLNK(info.st_mode)) {
            target.path = current;
            target.exists = true;
            target.info = info;
            return true;
        }
        if (hop == MaxLinkHops) {
            reason = describe(ELOOP);
            return false;
        }
        std::string link(256, '\0');
        for (;;) {
            const ssize_t length = files.readlink(current.c_str(), link.data(), link.size());
            if (length < 0) {
                reason = describe(errno);
                return false;
            }
            if (static_cast<std::size_t>(length) < link.size()) {
                link.resize(static_cast<std::size_t>(length));
                break;
            }
            link.resize(link.size() * 2);
        }
        if (link.empty()) {
            reason = describe(ENOENT);
            return false;
        }
        current = link.front() == '/' ? link : folderOf(current) + "/" + link;
    }
}

// Named new files beside the target: "." NAME ".save-" PID "-" SERIAL "-" ATTEMPT. The pid
// lets a later save tell a leftover of a killed writer from a save still under way.
std::string temporaryPrefix(const std::string& target) {
    return "." + nameOf(target).substr(0, 180) + ".save-";
}

std::string temporaryName(const std::string& target, int attempt) {
    static unsigned serial = 0;
    return folderOf(target) + "/" + temporaryPrefix(target) + std::to_string(::getpid()) + "-" +
           std::to_string(++serial) + "-" + std::to_string(attempt);
}

// The writer's pid when `name` has the form of a named new file for `prefix`, else 0.
pid_t writerOf(const std::string& name, const std::string& prefix) {
    if (name.compare(0, prefix.size(), prefix) != 0)
        return 0;
    long long pid = 0;
    int numbers = 0;
    bool inNumber = false;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (c >= '0' && c <= '9') {
            if (numbers == 0 && (pid = pid * 10 + (c - '0')) > std::numeric_limits<pid_t>::max())
                return 0;
            inNumber = true;
        } else if (c == '-' && inNumber && numbers < 2) {
            ++numbers;
            inNumber = false;
        } else {
            return 0;
        }
    }
    return numbers == 2 && inNumber && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

// Named new files that a killed save of the same target left behind. One whose writer still
// runs may be a save under way and stays.
void removeLeftovers(FileSystem& files, const std::string& target) noexcept {
    try {
        const std::string folder = folderOf(target);
        const std::string prefix = temporaryPrefix(target);
        std::vector<std::string> names;
        if (files.readFolder(folder.c_str(), names) != 0)
            return;
        for (const std::string& name : names) {
            const pid_t writer = writerOf(name, prefix);
            if (writer == 0 || writer == ::getpid())
                continue;
            if (::kill(writer, 0) == 0 || errno != ESRCH)
                continue;
            const std::string path = folder + "/" + name;
            struct stat info {};
            if (files.lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
                (void)files.unlink(path.c_str());
        }
    } catch (const std::bad_alloc&) {
        // Leftovers only cost room; the save itself does not need them gone.
    }
}

// The names of the extended attributes of `fd` (ACLs included), or false with errno set. A
// file system without them has none.
bool attributeNames(FileSystem& files, int fd, std::vector<std::string>& names) {
    names.clear();
    for (;;) {
        const ssize_t size = files.flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP;
        // A call with no room only measures: asking again with none would measure again.
        if (size == 0)
            return true;
        std::string list(static_cast<std::size_t>(size), '\0');
        const ssize_t got = files.flistxattr(fd, list.data(), list.size());
        if (got < 0 && errno == ERANGE)
            continue; // grew in between
        if (got < 0)
            return false;
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            const std::size_t end = list.find('\0', at);
            names.push_back(list.substr(at, end - at));
            at = end == std::string::npos ? list.size() : end + 1;
        }
        return true;
    }
}

bool attributeValue(FileSystem& files, int fd, const std::string& name, std::string& value) {
    for (;;) {
        const ssize_t size = files.fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0)
            return false;
        if (size == 0) {
            value.clear();
            return true;
        }
        value.assign(static_cast<std::size_t>(size), '\0');
        const ssize_t got = files.fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0)
            return false;
        value.resize(static_cast<std::size_t>(got));
        return true;
    }
}

// Gives the new file exactly the extended attributes of the old one (POSIX ACLs are among
// them), dropping any it got from its folder. False when that cannot be done.
bool copyAttributes(FileSystem& files, int from, int to) {
    std::vector<std::string> old;
    std::vector<std::string> fresh;
    if (!attributeNames(files, from, old) || !attributeNames(files, to, fresh))
        return false;
    for (const std::string& name : fresh) {
        if (std::find(old.begin(), old.end(), name) == old.end() &&
            files.fremovexattr(to, name.c_str()) != 0)
            return false;
    }
    std::string value;
    for (const std::string& name : old) {
        if (!attributeValue(files, from, name, value) ||
            files.fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0)
            return false;
    }
    return true;
}

// Errors that say a new file could be made nowhere on that file system (or not at all), so
// that writing in place would meet them too or is no way around them.
bool blocksAnyWrite(int error) {
    return error != EACCES && error != EPERM;
}

// Collects small pieces into large writes; pieces of half a block or more go straight through.
// A file shorter than a block gets a block of its own size.
class BlockWriter {
public:
    BlockWriter(FileSystem& files, int fd, std::uint64_t total)
        : files_(files), fd_(fd),
          capacity_(static_cast<std::size_t>(std::min<std::uint64_t>(total, WriteBlockSize))),
          block_(std::make_unique_for_overwrite<char[]>(capacity_)) {}

    [[nodiscard]] bool append(const void* data, std::size_t size) {
        if (size == 0)
            return true;
        if (size >= WriteBlockSize / 2)
            return flush() && writeAll(static_cast<const char*>(data), size);
        if (used_ + size > capacity_ && !flush())
            return false;
        std::memcpy(block_.get() + used_, data, size);
        used_ += size;
        return true;
    }

    [[nodiscard]] bool flush() {
        const std::size_t size = used_;
        used_ = 0;
        return writeAll(block_.get(), size);
    }

    [[nodiscard]] int error() const noexcept { return error_; }

private:
    // A write may take fewer bytes than offered, or be interrupted before taking any.
    bool writeAll(const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t written = files_.write(fd_, data, size);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                error_ = errno;
                return false;
            }
            if (written == 0) {
                error_ = EIO;
                return false;
            }
            data += written;
            size -= static_cast<std::size_t>(written);
        }
        return true;
    }

    FileSystem& files_;
    int fd_;
    std::size_t capacity_;
    std::unique_ptr<char[]> block_;
    std::size_t used_ = 0;
    int error_ = 0;
};

// pwrite of all `size` bytes at `offset`; false with errno set.
bool writeAllAt(FileSystem& files, int fd, const char* data, std::size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t written = files.pwrite(fd, data, size, offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
        offset += written;
    }
    return true;
}

// The bytes of a file read so far, in one block that grows as they arrive (realloc moves large
// blocks by remapping, not copying).
class ReadBuffer {
public:
    [[nodiscard]] const unsigned char* data() const noexcept {
        return reinterpret_cast<const unsigned char*>(pages_.data());
    }
    [[nodiscard]] std::size_t size() const noexcept { return size_; }
    // The bytes, in pages of their own: a file whose texts lie in order becomes the table's
    // block of texts. The buffer is empty afterwards.
    [[nodiscard]] PageBuffer take() noexcept {
        size_ = 0;
        return std::move(pages_);
    }

    // Reads until `want` bytes are in or the file ends. `expected` is the size the file says
    // it has: room is made for that much (never beyond `want`) at once, and grows only for a
    // file that turns out longer. False with errno set for a failed read, ENOMEM for no room.
    bool readUpTo(FileSystem& files, int fd, std::uint64_t want, std::uint64_t expected) {
        while (size_ < want) {
            if (size_ == pages_.size()) {
                std::uint64_t next = std::max<std::uint64_t>(pages_.size() * std::uint64_t{2},
                                                             std::min(expected, want));
                next = std::min(std::max<std::uint64_t>(next, size_ + MinReadRoom), want);
                if (next > std::numeric_limits<std::size_t>::max() / 2) {
                    errno = ENOMEM;
                    return false;
                }
                try {
                    // Pages cost nothing until read into: room for the whole file as its
                    // size says, at once, so that it never moves as the reads go on.
                    if (pages_.size() == 0 && expected > next)
                        pages_ = reserved(std::min(expected, MaxReservedRoom));
                    pages_.grow(static_cast<std::size_t>(next));
                } catch (const std::bad_alloc&) {
                    errno = ENOMEM;
                    return false;
                }
            }
            // Never past `want`, however much room there is.
            const std::size_t room = std::min<std::uint64_t>(pages_.size() - size_, want - size_);
            const ssize_t got = files.read(fd, pages_.data() + size_, room);
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            if (got == 0)
                return true;
            size_ += static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    // A file as large as this is read in growing steps instead.
    static constexpr std::uint64_t MaxReservedRoom = std::uint64_t{1} << 30;

    // Room of `size` bytes, or none where the system will not give that much at once.
    static PageBuffer reserved(std::uint64_t size) noexcept {
        try {
            return PageBuffer(static_cast<std::size_t>(size));
        } catch (const std::bad_alloc&) {
            return {};
        }
    }

    PageBuffer pages_;
    std::size_t size_ = 0;
};

} // namespace

enum class OpenMode { Idle, Reading, Replacing, InPlace };

struct TalkTableFile::State {
    OpenMode mode = OpenMode::Idle;
    int fd = -1;
    std::string target; // the file a save ends up in (symbolic links followed)
    // While replacing: the new file's name, empty while it has none (made with O_TMPFILE).
    std::string temporary;
};

// What a save writes: its length up front (room is reserved for it, blocks are sized by it),
// then every byte through one writer.
struct TalkTableFile::Content {
    std::uint64_t size = 0;
    std::function<bool(BlockWriter&)> write;
    // Said when a file written in place is left torn: where the content still is.
    std::string_view retry;
};

TalkTableFile::TalkTableFile() : TalkTableFile(posixFileSystem()) {}

TalkTableFile::TalkTableFile(FileSystem& fileSystem)
    : files(&fileSystem), state(std::make_unique<State>()) {}

TalkTableFile::~TalkTableFile() {
    abandon();
}

void TalkTableFile::abandon() noexcept {
    if (state->fd >= 0)
        (void)files->close(state->fd);
    if (state->mode == OpenMode::Replacing && !state->temporary.empty())
        (void)files->unlink(state->temporary.c_str());
    *state = State{};
}

FileResult TalkTableFile::openForReading(const std::string& path) {
    abandon();
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int fd = files->open(path.c_str(), O_RDONLY | O_NONBLOCK, 0);
    if (fd < 0) {
        const int error = errno;
        // A socket cannot be opened at all (ENXIO): say what it is rather than the system's
        // "No such device or address".
        struct stat named {};
        if (error == ENXIO && files->lstat(path.c_str(), &named) == 0 && S_ISSOCK(named.st_mode))
            return FileResult::failure(FileStatus::CannotOpen, kindOf(named.st_mode));
        return FileResult::failure(FileStatus::CannotOpen, describe(error));
    }
    struct stat info {};
    if (files->fstat(fd, &info) != 0) {
        const int error = errno;
        (void)files->close(fd);
        return FileResult::failure(FileStatus::CannotOpen, describe(error));
    }
    if (!S_ISREG(info.st_mode)) {
        (void)files->close(fd);
        return FileResult::failure(FileStatus::CannotOpen, kindOf(info.st_mode));
    }
    const int flags = files->fcntl(fd, F_GETFL, 0);
    if (flags < 0 || files->fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        (void)files->close(fd);
        return FileResult::failure(FileStatus::CannotOpen, describe(error));
    }
    state->mode = OpenMode::Reading;
    state->fd = fd;
    return FileResult::success();
}

FileResult TalkTableFile::readInto(EntryTable& table) {
    if (state->mode != OpenMode::Reading) {
        abandon();
        return FileResult::failure(FileStatus::ReadFailed, "No file is open for reading.");
    }
    const int fd = state->fd;
    FileResult result = readTable(fd, table);
    abandon();
    return result;
}

FileResult TalkTableFile::readTable(int fd, EntryTable& table) {
    // The header says how many records follow, and the records how far the texts reach: each
    // step reads only as far as the one before says is needed, so a huge file that claims
    // little, or one that never ends, costs no more than what it claims.
    struct stat info {};
    std::uint64_t expected = 0;
    if (files->fstat(fd, &info) == 0 && info.st_size > 0)
        expected = static_cast<std::uint64_t>(info.st_size);
    ReadBuffer bytes;
    auto readFailed = [](int error) {
        if (error == ENOMEM)
            return FileResult::failure(FileStatus::ReadFailed,
                                       "There is not enough memory to read the file.");
        return FileResult::failure(FileStatus::ReadFailed, describe(error));
    };

    if (!bytes.readUpTo(*files, fd, HeaderSize, expected))
        return readFailed(errno);
    if (bytes.size() < HeaderSize)
        return notTalkTable("The file is only " + std::to_string(bytes.size()) +
                            " bytes long, shorter than the 20-byte header of a talk table.");
    const std::uint32_t count = loadLittle32(bytes.data() + CountAt);
    if (count > MaxEntries)
        return notTalkTable("The file says it holds " + std::to_string(count) +
                            " entries; a talk table holds at most " + std::to_string(MaxEntries) +
                            ".");
    const std::uint64_t recordsEnd = HeaderSize + std::uint64_t{EntryRecord::Size} * count;
    if (!bytes.readUpTo(*files, fd, recordsEnd, expected))
        return readFailed(errno);
    if (recordsEnd > bytes.size())
        return notTalkTable("The file ends inside its entry records: " + std::to_string(count) +
                            " records need " + std::to_string(recordsEnd) +
                            " bytes, the file has " + std::to_string(bytes.size()) + ".");

    // Offsets and sizes come from the file as they stand, so all sums are done in 64 bits.
    const std::uint64_t textData = loadLittle32(bytes.data() + TextDataAt);
    std::uint64_t totalTextSize = 0;
    std::uint64_t textsEnd = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned char* record =
            bytes.data() + HeaderSize + std::size_t{EntryRecord::Size} * i;
        const std::uint64_t textSize = loadLittle32(record + EntryRecord::StringSizeAt);
        // An empty text takes no byte from anywhere, so where it points does not matter.
        if (textSize > 0)
            textsEnd = std::max(
                textsEnd, textData + loadLittle32(record + EntryRecord::StringOffsetAt) + textSize);
        totalTextSize += textSize;
    }
    // Overlapping texts could otherwise make a small file ask for terabytes.
    if (totalTextSize > MaxTextDataSize)
        return notTalkTable("The texts of the file add up to " + std::to_string(totalTextSize) +
                            " bytes, more than a talk table can address.");
    if (!bytes.readUpTo(*files, fd, textsEnd, expected))
        return readFailed(errno);
    const std::uint64_t size = bytes.size();
    if (textsEnd > size) {
        for (std::uint32_t i = 0; i < count; ++i) {
            const unsigned char* record =
                bytes.data() + HeaderSize + std::size_t{EntryRecord::Size} * i;
            const std::uint64_t textSize = loadLittle32(record + EntryRecord::StringSizeAt);
            const std::uint64_t textAt =
                textData + loadLittle32(record + EntryRecord::StringOffsetAt);
            if (textSize > 0 && textAt + textSize > size)
                return notTalkTable("The text of entry " + std::to_string(i) +
                                    " lies past the end of the file.");
        }
    }

    // The texts are built aside; the table changes only once all of them exist.
    const unsigned char* const records = bytes.data() + HeaderSize;
    try {
        LoadedTexts texts(bytes.take(), static_cast<std::size_t>(textData), records, count);
        table.replaceWithLoaded(records, count, std::move(texts));
    } catch (const std::bad_alloc&) {
        return FileResult::failure(FileStatus::ReadFailed,
                                   "There is not enough memory to hold the file's texts.");
    }
    return FileResult::success();
}

int TalkTableFile::createNewFile(const std::string& target, mode_t mode) {
    // Unnamed first: a save killed before the end then leaves nothing behind.
    const int unnamed = files->open(folderOf(target).c_str(), O_TMPFILE | O_WRONLY, mode);
    if (unnamed >= 0) {
        state->temporary.clear();
        return unnamed;
    }
    int error = errno;
    for (int attempt = 0; attempt < MaxTempAttempts; ++attempt) {
        std::string temporary = temporaryName(target, attempt);
        const int fd = files->open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
        if (fd >= 0) {
            state->temporary = std::move(temporary);
            return fd;
        }
        error = errno;
        if (error != EEXIST)
            break;
    }
    errno = error;
    return -1;
}

// Whether the new file now carries everything of the old one that a rename would otherwise
// lose: owner and group (checked, not assumed), extended attributes and ACLs, and the mode.
bool TalkTableFile::takeOverAttributes(int fd, const std::string& target, const struct stat& old) {
    struct stat now {};
    if (files->fstat(fd, &now) != 0)
        return false;
    if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
        // Only a privileged process, or a member of the group, may do this; the check below
        // tells whether it worked.
        (void)files->fchown(fd, old.st_uid, old.st_gid);
        if (files->fstat(fd, &now) != 0 || now.st_uid != old.st_uid || now.st_gid != old.st_gid)
            return false;
    }
    const int oldFd = files->open(target.c_str(), O_RDONLY | O_NONBLOCK, 0);
    if (oldFd < 0)
        return false;
    const bool copied = copyAttributes(*files, oldFd, fd);
    (void)files->close(oldFd);
    if (!copied)
        return false;
    // Last: a change of owner clears set-id bits, and the ACL mask follows the group bits.
    const mode_t mode = old.st_mode & 07777;
    return files->fchmod(fd, mode) == 0 && files->fstat(fd, &now) == 0 &&
           (now.st_mode & 07777) == mode;
}

FileResult TalkTableFile::openForWriting(const std::string& path) {
    abandon();
    SaveTarget target;
    std::string reason;
    if (!resolveSaveTarget(*files, path, target, reason))
        return FileResult::failure(FileStatus::CannotOpen, reason);
    if (target.exists && !S_ISREG(target.info.st_mode))
        return FileResult::failure(FileStatus::CannotOpen, S_ISDIR(target.info.st_mode)
                                                               ? "It is a folder, not a file."
                                                               : "It is not a regular file.");
    // Replacing goes through the folder, which would get past a file that may not be written.
    if (target.exists && files->access(target.path.c_str(), W_OK) != 0)
        return FileResult::failure(FileStatus::CannotOpen, describe(errno));
    state->target = target.path;
    removeLeftovers(*files, target.path);

    if (!target.exists) {
        const int fd = createNewFile(target.path, 0666);
        if (fd < 0) {
            const int error = errno;
            *state = State{};
            return FileResult::failure(FileStatus::CannotOpen, describe(error));
        }
        state->mode = OpenMode::Replacing;
        state->fd = fd;
        return FileResult::success();
    }

    // A rename would split a hard link from its other names, so those are written in place.
    int createError = 0;
    if (target.info.st_nlink <= 1) {
        const int fd = createNewFile(target.path, target.info.st_mode & 0777);
        if (fd >= 0) {
            state->mode = OpenMode::Replacing;
            state->fd = fd;
            if (takeOverAttributes(fd, target.path, target.info))
                return FileResult::success();
            // The new file would not be the old one's equal: drop it and write in place.
            abandon();
            state->target = target.path;
        } else {
            createError = errno;
            if (blocksAnyWrite(createError)) {
                *state = State{};
                return FileResult::failure(FileStatus::WriteFailed,
                                           "Cannot make the new file beside it: " +
                                               describe(createError) + "." + Unchanged);
            }
        }
    }

    // Written in place the old content is kept in memory and put back when a step fails.
    const int fd = files->open(target.path.c_str(), O_RDWR, 0);
    if (fd < 0) {
        const int openError = errno;
        *state = State{};
        if (createError != 0)
            return FileResult::failure(FileStatus::CannotOpen,
                                       "Cannot create a file beside it (" + describe(createError) +
                                           ") nor write it (" + describe(openError) + ").");
        return FileResult::failure(FileStatus::CannotOpen, describe(openError));
    }
    state->mode = OpenMode::InPlace;
    state->fd = fd;
    return FileResult::success();
}

FileResult TalkTableFile::writeFrom(EntryTable& table) {
    if (state->mode != OpenMode::Replacing && state->mode != OpenMode::InPlace) {
        abandon();
        return FileResult::failure(FileStatus::WriteFailed, "No file is open for writing.");
    }
    const std::uint32_t count = table.count;
    std::uint64_t totalTextSize = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        totalTextSize += table.records[i].stringSize();
    if (totalTextSize > MaxTextDataSize) {
        abandon();
        return FileResult::failure(
            FileStatus::TooLarge, "The texts add up to " + std::to_string(totalTextSize) +
                                      " bytes, more than the 4294967295 a talk table can address.");
    }
    // Fits in 32 bits: checked above.
    std::uint32_t offset = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        table.records[i].setStringOffset(offset);
        offset += table.records[i].stringSize();
    }

    Content content;
    content.size = HeaderSize + std::uint64_t{EntryRecord::Size} * count + totalTextSize;
    content.retry = "The table is still in the editor; save it again, here or to another file.";
    content.write = [&table, count](BlockWriter& writer) {
        unsigned char header[HeaderSize] = {};
        std::memcpy(header, Signature, sizeof Signature);
        storeLittle32(header + CountAt, count);
        storeLittle32(
            header + TextDataAt,
            static_cast<std::uint32_t>(HeaderSize + std::size_t{EntryRecord::Size} * count));
        bool written = writer.append(header, sizeof header) &&
                       writer.append(table.records, std::size_t{EntryRecord::Size} * count);
        for (std::uint32_t i = 0; written && i < count; ++i) {
            const std::string_view text = table.entryTextBytes(i);
            written = writer.append(text.data(), text.size());
        }
        return written;
    };
    return writeOpened(content);
}

FileResult tableFileBytes(const EntryTable& table, std::string& bytes) {
    const std::uint32_t count = table.entryCount();
    std::uint64_t totalTextSize = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        totalTextSize += table.entryRecord(i).stringSize();
    if (totalTextSize > MaxTextDataSize)
        return FileResult::failure(
            FileStatus::TooLarge, "The texts add up to " + std::to_string(totalTextSize) +
                                      " bytes, more than the 4294967295 a talk table can address.");
    const std::size_t recordsAt = HeaderSize;
    const std::size_t textsAt = recordsAt + std::size_t{EntryRecord::Size} * count;
    try {
        bytes.resize(textsAt + static_cast<std::size_t>(totalTextSize));
    } catch (const std::bad_alloc&) {
        bytes.clear();
        return FileResult::failure(FileStatus::WriteFailed,
                                   "There is not enough memory for a copy of the table.");
    } catch (const std::length_error&) {
        bytes.clear();
        return FileResult::failure(FileStatus::WriteFailed,
                                   "There is not enough memory for a copy of the table.");
    }
    auto* out = reinterpret_cast<unsigned char*>(bytes.data());
    std::memset(out, 0, HeaderSize);
    std::memcpy(out, Signature, sizeof Signature);
    storeLittle32(out + CountAt, count);
    storeLittle32(out + TextDataAt, static_cast<std::uint32_t>(textsAt));
    // Fits in 32 bits: checked above.
    std::uint32_t offset = 0;
    std::size_t textAt = textsAt;
    for (std::uint32_t i = 0; i < count; ++i) {
        EntryRecord record = table.entryRecord(i);
        record.setStringOffset(offset);
        std::memcpy(out + recordsAt + std::size_t{EntryRecord::Size} * i, record.bytes.data(),
                    EntryRecord::Size);
        const std::string_view text = table.entryTextBytes(i);
        if (!text.empty())
            std::memcpy(out + textAt, text.data(), text.size());
        textAt += text.size();
        offset += record.stringSize();
    }
    return FileResult::success();
}

FileResult TalkTableFile::writeBytes(std::string_view bytes) {
    if (state->mode != OpenMode::Replacing && state->mode != OpenMode::InPlace) {
        abandon();
        return FileResult::failure(FileStatus::WriteFailed, "No file is open for writing.");
    }
    Content content;
    content.size = bytes.size();
    content.retry = "Write it again, here or to another file.";
    content.write = [bytes](BlockWriter& writer) {
        return writer.append(bytes.data(), bytes.size());
    };
    return writeOpened(content);
}

FileResult TalkTableFile::writeOpened(const Content& content) {
    FileResult result =
        state->mode == OpenMode::InPlace ? writeInPlace(content) : writeReplacing(content);
    abandon();
    return result;
}

bool TalkTableFile::writeContent(const Content& content, int& error) {
    try {
        BlockWriter writer(*files, state->fd, content.size);
        const bool written = content.write(writer) && writer.flush();
        error = writer.error();
        return written;
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
        return false;
    }
}

FileResult TalkTableFile::writeReplacing(const Content& content) {
    auto failed = [](const std::string& step, int error) {
        return FileResult::failure(FileStatus::WriteFailed,
                                   step + ": " + describe(error) + "." + Unchanged);
    };
    const int fd = state->fd;
    int error = 0;
    if (!writeContent(content, error))
        return failed("Writing the new file failed", error);
    if (files->fsync(fd) != 0)
        return failed("Flushing the new file to disk failed", errno);

    if (state->temporary.empty()) {
        // Unnamed until now. It gets a name beside the target and takes the target's place by
        // rename like a named one, so that a failing close still leaves the folder as it was.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        for (int attempt = 0;; ++attempt) {
            std::string temporary = temporaryName(state->target, attempt);
            if (files->linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(),
                              AT_SYMLINK_FOLLOW) == 0) {
                state->temporary = std::move(temporary);
                break;
            }
            if (errno != EEXIST || attempt + 1 == MaxTempAttempts)
                return failed("Naming the new file failed", errno);
        }
    }
    state->fd = -1;
    if (files->close(fd) != 0)
        return failed("Closing the new file failed", errno);
    if (files->rename(state->temporary.c_str(), state->target.c_str()) != 0)
        return failed("Replacing the old file failed", errno);
    state->mode = OpenMode::Idle;
    syncFolder(folderOf(state->target));
    return FileResult::success();
}

FileResult TalkTableFile::writeInPlace(const Content& content) {
    const int fd = state->fd;
    const std::uint64_t size = content.size;
    struct stat info {};
    if (files->fstat(fd, &info) != 0)
        return FileResult::failure(FileStatus::WriteFailed, "Reading the file's size failed: " +
                                                                describe(errno) + "." + Unchanged);
    const auto oldSize = static_cast<std::uint64_t>(info.st_size);
    if (size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        return FileResult::failure(FileStatus::WriteFailed,
                                   describe(EFBIG) + std::string(".") + Unchanged);
    const auto length = static_cast<off_t>(size);
    // A file-size limit is not something every file system's reservation below honours, and a
    // write past it in place would tear the file (or end the program, where the signal is not
    // ignored): content longer than the limit is refused before any byte changes.
    if (rlimit limit{}; ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
                        size > static_cast<std::uint64_t>(limit.rlim_cur))
        return FileResult::failure(FileStatus::WriteFailed,
                                   describe(EFBIG) + std::string(".") + Unchanged);

    // Room for the new content before any byte changes, so that a full disk or a quota stops
    // the save here. A file system that cannot reserve room is written without; an empty
    // content needs none (and fallocate refuses a length of 0).
    if (length > 0 && files->fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        return FileResult::failure(FileStatus::WriteFailed,
                                   "There is no room for the new content: " + describe(errno) +
                                       "." + Unchanged);

    // The old bytes, to put back if a later step fails.
    std::unique_ptr<char[]> old;
    try {
        old = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(oldSize));
    } catch (const std::bad_alloc&) {
        return FileResult::failure(FileStatus::WriteFailed,
                                   "There is not enough memory to keep the old content while "
                                   "the file is written in place." +
                                       std::string(Unchanged));
    }
    for (std::uint64_t done = 0; done < oldSize;) {
        const ssize_t got =
            files->pread(fd, old.get() + done, static_cast<std::size_t>(oldSize - done),
                         static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return FileResult::failure(FileStatus::WriteFailed,
                                       "Reading the old content failed: " +
                                           describe(got == 0 ? EIO : errno) + "." + Unchanged);
        done += static_cast<std::uint64_t>(got);
    }

    // Put the old content back: its bytes, its length, flushed.
    auto restore = [&](const std::string& step, int error) {
        const std::string what = step + ": " + describe(error) + ".";
        const bool restored =
            writeAllAt(*files, fd, old.get(), static_cast<std::size_t>(oldSize), 0) &&
            files->ftruncate(fd, static_cast<off_t>(oldSize)) == 0 && files->fsync(fd) == 0;
        if (restored)
            return FileResult::failure(FileStatus::WriteFailed,
                                       what + " The old content was written back: the file is "
                                              "unchanged.");
        return FileResult::damagingFailure(what + " Writing the old content back failed too (" +
                                           describe(errno) + "): the file is damaged. " +
                                           std::string(content.retry));
    };

    int error = 0;
    if (!writeContent(content, error))
        return restore("Writing the file failed", error);
    // The final length last, once every new byte is in place.
    if (files->ftruncate(fd, length) != 0)
        return restore("Setting the file's length failed", errno);
    if (files->fsync(fd) != 0)
        return restore("Flushing the file to disk failed", errno);
    state->fd = -1;
    if (files->close(fd) != 0)
        return FileResult::damagingFailure(
            "Closing the file failed after its new content was flushed: " + describe(errno) +
            ". Whether the file holds it cannot be told; save again, here or to another file.");
    return FileResult::success();
}

// Makes the rename itself durable. Not every file system lets a folder be synced, and the new
// file is complete either way, so this is best effort.
void TalkTableFile::syncFolder(const std::string& folder) noexcept {
    const int fd = files->open(folder.c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (fd < 0)
        return;
    (void)files->fsync(fd);
    (void)files->close(fd);
}

} // namespace parley::talktable
