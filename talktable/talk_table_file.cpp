#include "talktable/talk_table_file.h"

#include "talktable/file_system.h"
#include "talktable/page_buffer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <unistd.h>
#include <utility>

namespace parley::talktable {

namespace {

constexpr std::size_t HeaderSize = 20;
constexpr std::size_t CountAt = 12;
constexpr std::size_t TextDataAt = 16;
constexpr char Signature[8] = {'T', 'L', 'K', ' ', 'V', '3', '.', '0'};

// A stringOffset is 32 bits, so the text data as a whole may not be longer than this.
constexpr std::uint64_t MaxTextDataSize = std::numeric_limits<std::uint32_t>::max();

// Enough to follow any sensible chain of links; the kernel itself stops at 40.
constexpr int MaxLinkHops = 40;
constexpr int MaxTempAttempts = 100;

// Saves go out in blocks of this size: few system calls without holding a second copy of the
// whole file.
constexpr std::size_t WriteBlockSize = std::size_t{1} << 20;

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

// A name beside the target that no one else uses; O_EXCL makes sure of that on creation.
std::string temporaryName(const std::string& target, int attempt) {
    static unsigned serial = 0;
    std::string name = nameOf(target).substr(0, 180);
    return folderOf(target) + "/." + name + ".save-" + std::to_string(::getpid()) + "-" +
           std::to_string(++serial) + "-" + std::to_string(attempt);
}

// Collects small pieces into large writes; pieces of a block or more go straight through.
class BlockWriter {
public:
    BlockWriter(FileSystem& files, int fd)
        : files_(files), fd_(fd), block_(std::make_unique_for_overwrite<char[]>(WriteBlockSize)) {}

    [[nodiscard]] bool append(const void* data, std::size_t size) {
        if (size == 0)
            return true;
        if (size >= WriteBlockSize / 2)
            return flush() && writeAll(static_cast<const char*>(data), size);
        if (used_ + size > WriteBlockSize && !flush())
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
    std::unique_ptr<char[]> block_;
    std::size_t used_ = 0;
    int error_ = 0;
};

} // namespace

enum class OpenMode { Idle, Reading, Replacing, InPlace };

struct TalkTableFile::State {
    OpenMode mode = OpenMode::Idle;
    int fd = -1;
    std::string target;    // the file a save ends up in (symbolic links followed)
    std::string temporary; // the new file that replaces it, while replacing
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
    if (state->mode == OpenMode::Replacing)
        (void)files->unlink(state->temporary.c_str());
    *state = State{};
}

FileResult TalkTableFile::openForReading(const std::string& path) {
    abandon();
    const int fd = files->open(path.c_str(), O_RDONLY, 0);
    if (fd < 0)
        return FileResult::failure(FileStatus::CannotOpen, describe(errno));
    struct stat info {};
    if (files->fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        (void)files->close(fd);
        return FileResult::failure(FileStatus::CannotOpen, "It is a folder, not a file.");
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
    FileResult result = readWholeFile(fd, table);
    abandon();
    return result;
}

FileResult TalkTableFile::readWholeFile(int fd, EntryTable& table) {
    // The whole file first: every check below looks at bytes already in memory.
    std::size_t capacity = 1 << 16;
    struct stat info {};
    if (files->fstat(fd, &info) == 0 && info.st_size > 0)
        capacity = static_cast<std::size_t>(info.st_size) + 1;
    // In pages of its own: a file whose texts lie in order becomes the table's block of texts.
    PageBuffer buffer;
    std::size_t size = 0;
    try {
        buffer = PageBuffer(capacity);
        for (;;) {
            if (size == capacity) {
                PageBuffer larger(capacity * 2);
                std::memcpy(larger.data(), buffer.data(), size);
                buffer = std::move(larger);
                capacity *= 2;
            }
            const ssize_t got = files->read(fd, buffer.data() + size, capacity - size);
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return FileResult::failure(FileStatus::ReadFailed, describe(errno));
            }
            if (got == 0)
                break;
            size += static_cast<std::size_t>(got);
        }
    } catch (const std::bad_alloc&) {
        return FileResult::failure(FileStatus::ReadFailed,
                                   "There is not enough memory to read the file.");
    }
    const auto* const bytes = reinterpret_cast<const unsigned char*>(buffer.data());

    if (size < HeaderSize)
        return notTalkTable("The file is only " + std::to_string(size) +
                            " bytes long, shorter than the 20-byte header of a talk table.");
    const std::uint32_t count = loadLittle32(bytes + CountAt);
    if (count > MaxEntries)
        return notTalkTable("The file says it holds " + std::to_string(count) +
                            " entries; a talk table holds at most " + std::to_string(MaxEntries) +
                            ".");
    const std::uint64_t recordsEnd = HeaderSize + std::uint64_t{EntryRecord::Size} * count;
    if (recordsEnd > size)
        return notTalkTable("The file ends inside its entry records: " + std::to_string(count) +
                            " records need " + std::to_string(recordsEnd) +
                            " bytes, the file has " + std::to_string(size) + ".");

    // Offsets and sizes come from the file as they stand, so all sums are done in 64 bits.
    const unsigned char* const records = bytes + HeaderSize;
    const std::uint64_t textData = loadLittle32(bytes + TextDataAt);
    std::uint64_t totalTextSize = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned char* record = records + std::size_t{EntryRecord::Size} * i;
        const std::uint64_t textSize = loadLittle32(record + EntryRecord::StringSizeAt);
        const std::uint64_t textAt = textData + loadLittle32(record + EntryRecord::StringOffsetAt);
        // An empty text takes no byte from anywhere, so where it points does not matter.
        if (textSize > 0 && textAt + textSize > size)
            return notTalkTable("The text of entry " + std::to_string(i) +
                                " lies past the end of the file.");
        totalTextSize += textSize;
    }
    // Overlapping texts could otherwise make a small file ask for terabytes.
    if (totalTextSize > MaxTextDataSize)
        return notTalkTable("The texts of the file add up to " + std::to_string(totalTextSize) +
                            " bytes, more than a talk table can address.");

    // The texts are built aside; the table changes only once all of them exist.
    try {
        LoadedTexts texts(std::move(buffer), static_cast<std::size_t>(textData), records, count);
        table.replaceWithLoaded(records, count, std::move(texts));
    } catch (const std::bad_alloc&) {
        return FileResult::failure(FileStatus::ReadFailed,
                                   "There is not enough memory to hold the file's texts.");
    }
    return FileResult::success();
}

FileResult TalkTableFile::openForWriting(const std::string& path) {
    abandon();
    SaveTarget target;
    std::string reason;
    if (!resolveSaveTarget(*files, path, target, reason))
        return FileResult::failure(FileStatus::CannotOpen, reason);
    if (target.exists && S_ISDIR(target.info.st_mode))
        return FileResult::failure(FileStatus::CannotOpen, "It is a folder, not a file.");
    if (target.exists && !S_ISREG(target.info.st_mode))
        return FileResult::failure(FileStatus::CannotOpen, "It is not a regular file.");
    // Replacing goes through the folder, which would get past a file that may not be written.
    if (target.exists && files->access(target.path.c_str(), W_OK) != 0)
        return FileResult::failure(FileStatus::CannotOpen, describe(errno));

    const mode_t keptMode = target.exists ? (target.info.st_mode & 07777) : 0666;
    int createError = 0;
    for (int attempt = 0; attempt < MaxTempAttempts; ++attempt) {
        std::string temporary = temporaryName(target.path, attempt);
        const int fd = files->open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, keptMode & 0777);
        if (fd < 0) {
            createError = errno;
            if (createError == EEXIST)
                continue;
            break;
        }
        state->mode = OpenMode::Replacing;
        state->fd = fd;
        state->target = target.path;
        state->temporary = std::move(temporary);
        if (target.exists) {
            // The new file takes the old one's place, so it takes its owner and mode too. Only
            // a privileged process can hand a file to another owner: that part is best effort.
            (void)files->fchown(fd, target.info.st_uid, target.info.st_gid);
            if (files->fchmod(fd, keptMode) != 0) {
                reason = describe(errno);
                abandon();
                return FileResult::failure(FileStatus::CannotOpen,
                                           "Cannot give the new file the old file's permissions: " +
                                               reason);
            }
        }
        return FileResult::success();
    }

    // No new file can be made in that folder; a file that exists and may be written is then
    // written where it is, which still reports every failure but cannot keep the old content.
    if (target.exists) {
        const int fd = files->open(target.path.c_str(), O_WRONLY, 0);
        if (fd >= 0) {
            state->mode = OpenMode::InPlace;
            state->fd = fd;
            state->target = target.path;
            return FileResult::success();
        }
        const int openError = errno;
        return FileResult::failure(FileStatus::CannotOpen,
                                   "Cannot create a file beside it (" + describe(createError) +
                                       ") nor write it (" + describe(openError) + ").");
    }
    return FileResult::failure(FileStatus::CannotOpen, describe(createError));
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

    FileResult result = writeTable(table);
    abandon();
    return result;
}

FileResult TalkTableFile::writeTable(const EntryTable& table) {
    auto failed = [](const std::string& step, int error) {
        return FileResult::failure(FileStatus::WriteFailed, step + ": " + describe(error));
    };
    const int fd = state->fd;
    if (state->mode == OpenMode::InPlace && files->ftruncate(fd, 0) != 0)
        return failed("Emptying the file failed", errno);

    const std::uint32_t count = table.count;
    unsigned char header[HeaderSize] = {};
    std::memcpy(header, Signature, sizeof Signature);
    storeLittle32(header + CountAt, count);
    storeLittle32(header + TextDataAt,
                  static_cast<std::uint32_t>(HeaderSize + std::size_t{EntryRecord::Size} * count));
    bool written = true;
    int error = 0;
    try {
        BlockWriter writer(*files, fd);
        written = writer.append(header, sizeof header) &&
                  writer.append(table.records, std::size_t{EntryRecord::Size} * count);
        for (std::uint32_t i = 0; written && i < count; ++i) {
            const std::string_view text = table.entryTextBytes(i);
            written = writer.append(text.data(), text.size());
        }
        written = written && writer.flush();
        error = writer.error();
    } catch (const std::bad_alloc&) {
        written = false;
        error = ENOMEM;
    }
    if (!written)
        return failed("Writing the file failed", error);
    if (files->fsync(fd) != 0)
        return failed("Flushing the file to disk failed", errno);
    state->fd = -1;
    if (files->close(fd) != 0)
        return failed("Closing the file failed", errno);
    if (state->mode == OpenMode::InPlace)
        return FileResult::success();

    if (files->rename(state->temporary.c_str(), state->target.c_str()) != 0)
        return failed("Replacing the old file failed", errno);
    state->mode = OpenMode::Idle;
    syncFolder(folderOf(state->target));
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
