/*
 * Makes overwriting a file in place undoable by copying its old content to a journal before any
 * new byte goes in. JournalWriter::begin makes the copy, and written adds a checksummed mark for a
 * block of new bytes. A save ends with finish, which deletes the journal, after restore if the old
 * bytes had to go back. A writer that dies leaves the journal on disk, where recoverJournal finds
 * it by device and inode, compares the file with the marks, and plays it back, drops it or sets it
 * aside. Both sides share the header and mark layouts, which must change together.
 */
#include "talktable/rollback_journal.h"

#include "talktable/file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <new>
#include <pwd.h>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace parley::talktable {

namespace {

constexpr char Magic[8] = {'P', 'B', 'J', 'O', 'U', 'R', 'N', '1'};
// Eight bytes of Magic and six 64-bit numbers: 8 + 6 * 8 = 56. The old content starts right after,
// so byte n of the file is at 56 + n in the journal.
constexpr std::size_t HeaderSize = 56;
// Three 64-bit numbers: the end offset, the hash of the block, and a checksum over those two.
constexpr std::size_t MarkSize = 24;
// New bytes are marked in blocks of this size at most; a kill can leave one block after the
// last mark partly written.
constexpr std::uint64_t BlockSize = std::uint64_t{1} << 20;
// This and LengthMark stand in a mark's end field. They cannot be taken for a real offset, as
// off_t is signed and never reaches the top of the unsigned range.
constexpr std::uint64_t RestoringMark = ~std::uint64_t{0};
constexpr std::uint64_t LengthMark = ~std::uint64_t{0} - 1;
// Mixed into each mark's checksum by mark() and again by readJournal; a different value would make
// the marks of existing journals unreadable.
constexpr std::uint64_t MarkSalt = 0x6a6f75726e616cULL;

// Little-endian whatever the machine, and free of alignment needs, because it goes byte by byte.
// The bytes 02 01 00 00 00 00 00 00 give 0x0102.
std::uint64_t load64(const unsigned char* at) noexcept {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | at[i];
    return value;
}

void store64(unsigned char* at, std::uint64_t value) noexcept {
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// FNV-1a, 64 bits: enough to tell bytes apart from other bytes, not meant against forgery.
class Hash {
public:
    // Carries on from the value so far, so the result does not depend on how the data is cut up.
    // That lets a reader hash in pieces of its own size what the writer hashed in others.
    void add(const void* data, std::size_t size) noexcept {
        const auto* bytes = static_cast<const unsigned char*>(data);
        std::uint64_t h = value_;
        for (std::size_t i = 0; i < size; ++i)
            h = (h ^ bytes[i]) * 0x100000001b3ULL;
        value_ = h;
    }
    [[nodiscard]] std::uint64_t value() const noexcept { return value_; }

private:
    std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

std::uint64_t hashOf(const void* data, std::size_t size) noexcept {
    Hash hash;
    hash.add(data, size);
    return hash.value();
}

bool writeAllAt(FileSystem& files, int fd, const char* data, std::size_t size, off_t at) {
    while (size > 0) {
        const ssize_t written = files.pwrite(fd, data, size, at);
        if (written < 0 && errno == EINTR)
            continue;
        // A pwrite that takes nothing sets no errno, and trying again could loop forever, so it is
        // reported as EIO.
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
        at += written;
    }
    return true;
}

// Reads until `size` bytes are in or the file ends; the count read, or -1 with errno set.
ssize_t readAllAt(FileSystem& files, int fd, char* data, std::size_t size, off_t at) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = files.pread(fd, data + done, size - done, at + off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

// A rename is sure to survive a power cut only once the folder itself is synced. This is best
// effort: a folder that cannot be opened or synced does not stop the save.
void syncFolder(FileSystem& files, const std::string& folder) noexcept {
    const int fd = files.open(folder.c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (fd < 0)
        return;
    (void)files.fsync(fd);
    (void)files.close(fd);
}

// Makes `folder` and the folders above it that are missing, private to the user.
bool makeFolders(FileSystem& files, const std::string& folder) {
    // Starting at 1 skips the leading slash. For "/a/b" the cuts fall at 2 and 4, making "/a" and
    // then "/a/b", parents first as mkdir needs.
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/')
            continue;
        const std::string part = folder.substr(0, at);
        // EEXIST counts as success, so folders already there keep the permissions they have.
        if (files.mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

std::string describe(int error) {
    return std::strerror(error);
}

// Left uninitialised, so callers may use only the bytes they have just read into it. Throws
// std::bad_alloc: begin and restore catch it themselves, while readJournal and compare let it
// reach the handler in recoverJournal.
std::unique_ptr<char[]> block() {
    return std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(BlockSize));
}

} // namespace

RollbackJournal::RollbackJournal(FileSystem& files, std::string folder)
    : files_(&files), folder_(std::move(folder)) {}

// Takes the first absolute path among XDG_STATE_HOME, HOME and the user's passwd entry; unset or
// relative values are passed over. With none, the folder stays empty, and then hotFor finds
// nothing and begin fails with ENOENT.
RollbackJournal RollbackJournal::standard() {
    std::string state;
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && xdg[0] == '/')
        state = xdg;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        state = std::string(home) + "/.local/state";
    else if (const passwd* user = ::getpwuid(::getuid());
             user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] == '/')
        state = std::string(user->pw_dir) + "/.local/state";
    return RollbackJournal(posixFileSystem(),
                           state.empty() ? state : state + "/parleybook/journal");
}

// Named by identity and not by path, so the journal is still found after the file is renamed or
// opened through a link. Device 2049 and inode 77 give "2049-77.journal", and "2049-77.new" while
// it is being made.
std::string RollbackJournal::pathFor(dev_t device, ino_t inode) const {
    return folder_ + "/" + std::to_string(device) + "-" + std::to_string(inode) + ".journal";
}

std::string RollbackJournal::unfinishedPathFor(dev_t device, ino_t inode) const {
    const std::string path = pathFor(device, inode);
    return path.substr(0, path.size() - std::string_view(".journal").size()) + ".new";
}

bool RollbackJournal::hotFor(dev_t device, ino_t inode) const {
    // Without this test the path would begin with "/" and look in the root folder.
    if (folder_.empty())
        return false;
    struct stat info {};
    return files_->lstat(pathFor(device, inode).c_str(), &info) == 0 ||
           files_->lstat(unfinishedPathFor(device, inode).c_str(), &info) == 0;
}

// Closes the journal but leaves it on disk, so a writer destroyed before finish() can still be
// recovered from.
JournalWriter::~JournalWriter() {
    keep();
}

// Must run before the first change to the file: `info` has to describe `fd` as it stands, and its
// size decides how much is copied. `files` reaches the file being saved, while the journal goes
// through its own FileSystem. On false, `failure` says why, the file is untouched and fd_ stays
// unset, so finish() and keep() do nothing.
bool JournalWriter::begin(FileSystem& files, int fd, const struct stat& info,
                          std::string& failure) {
    FileSystem& own = journal_.files();
    const std::string& folder = journal_.folder();
    auto journalFailed = [&](int error) {
        failure = "Writing the rollback journal in " +
                  (folder.empty() ? "~/.local/state" : folder) + " failed: " + describe(error) +
                  ".";
        return false;
    };
    if (folder.empty())
        return journalFailed(ENOENT);
    if (!makeFolders(own, folder))
        return journalFailed(errno);
    path_ = journal_.pathFor(info.st_dev, info.st_ino);
    const std::string fresh = journal_.unfinishedPathFor(info.st_dev, info.st_ino);
    // O_TRUNC clears what an earlier attempt may have left under this name. Mode 0600 because the
    // journal holds a full copy of the user's content.
    const int journalFd = own.open(fresh.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (journalFd < 0)
        return journalFailed(errno);
    // Its close and unlink can change errno, so a caller that reports errno has to save it first.
    auto abandonFresh = [&] {
        (void)own.close(journalFd);
        (void)own.unlink(fresh.c_str());
        return false;
    };

    oldSize_ = static_cast<std::uint64_t>(info.st_size);
    std::unique_ptr<char[]> bytes;
    try {
        bytes = block();
    } catch (const std::bad_alloc&) {
        abandonFresh();
        failure = "There is not enough memory to keep the old content while the file is written "
                  "in place.";
        return false;
    }
    Hash old;
    for (std::uint64_t done = 0; done < oldSize_;) {
        const std::size_t want = static_cast<std::size_t>(std::min(BlockSize, oldSize_ - done));
        const ssize_t got = readAllAt(files, fd, bytes.get(), want, static_cast<off_t>(done));
        // A short count means the file ended before the size in `info`, so it shrank in the
        // meantime. No errno comes with that, hence EIO.
        if (got != static_cast<ssize_t>(want)) {
            const int error = got < 0 ? errno : EIO;
            abandonFresh();
            failure = "Reading the old content failed: " + describe(error) + ".";
            return false;
        }
        old.add(bytes.get(), want);
        if (!writeAllAt(own, journalFd, bytes.get(), want, static_cast<off_t>(HeaderSize + done))) {
            const int error = errno;
            abandonFresh();
            return journalFailed(error);
        }
        done += want;
    }
    // The header goes in after the content because it carries the content's hash. Offsets: magic
    // 0, device 8, inode 16, old size 24, block size 32, content hash 40, and at 48 a hash of the
    // 48 bytes before it.
    unsigned char header[HeaderSize] = {};
    std::memcpy(header, Magic, sizeof Magic);
    store64(header + 8, static_cast<std::uint64_t>(info.st_dev));
    store64(header + 16, static_cast<std::uint64_t>(info.st_ino));
    store64(header + 24, oldSize_);
    store64(header + 32, BlockSize);
    store64(header + 40, old.value());
    store64(header + 48, hashOf(header, 48));
    // The order matters: the data is synced under the temporary name before the rename, so a
    // journal at its final name is complete. The descriptor stays good across the rename and later
    // takes the marks.
    if (!writeAllAt(own, journalFd, reinterpret_cast<const char*>(header), HeaderSize, 0) ||
        own.fsync(journalFd) != 0 || own.rename(fresh.c_str(), path_.c_str()) != 0) {
        const int error = errno;
        abandonFresh();
        return journalFailed(error);
    }
    syncFolder(own, folder);
    fd_ = journalFd;
    // With 1000 old bytes the first mark goes to 1056 and the next to 1080.
    marksAt_ = HeaderSize + oldSize_;
    return true;
}

// The position moves on only after a full write, so a mark that failed halfway is overwritten by
// the next one. Left in place, it would end readJournal's scan and hide the marks behind it.
bool JournalWriter::mark(std::uint64_t end, std::uint64_t hash) noexcept {
    unsigned char bytes[MarkSize];
    store64(bytes, end);
    store64(bytes + 8, hash);
    store64(bytes + 16, hashOf(bytes, 16) ^ MarkSalt);
    if (!writeAllAt(journal_.files(), fd_, reinterpret_cast<const char*>(bytes), MarkSize,
                    static_cast<off_t>(marksAt_)))
        return false;
    marksAt_ += MarkSize;
    return true;
}

// `end` is the file offset just past these bytes, and they must begin where the previous marked
// block ended, since compare hashes from one end to the next. A block longer than BlockSize would
// make readJournal reject the whole journal.
bool JournalWriter::written(const char* data, std::size_t size, std::uint64_t end) {
    return mark(end, hashOf(data, size));
}

// The length travels in the field where a block mark has its hash.
bool JournalWriter::settingLength(std::uint64_t length) {
    return mark(LengthMark, length);
}

bool JournalWriter::restore(FileSystem& files, int fd) {
    // Marked first: the old bytes going back make the file match no block mark any more. A
    // journal that cannot say so is left as the file matches it, to be played later.
    if (!mark(RestoringMark, 0))
        return false;
    std::unique_ptr<char[]> bytes;
    try {
        bytes = block();
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return false;
    }
    for (std::uint64_t done = 0; done < oldSize_;) {
        const std::size_t want = static_cast<std::size_t>(std::min(BlockSize, oldSize_ - done));
        const ssize_t got = readAllAt(journal_.files(), fd_, bytes.get(), want,
                                      static_cast<off_t>(HeaderSize + done));
        // A journal that ends early sets no errno, so one is supplied.
        if (got != static_cast<ssize_t>(want)) {
            if (got >= 0)
                errno = EIO;
            return false;
        }
        if (!writeAllAt(files, fd, bytes.get(), want, static_cast<off_t>(done)))
            return false;
        done += want;
    }
    // Cuts off what the new content added past the old size, then makes the result durable. The
    // journal is still there afterwards; finish() is for the caller to call, and only after true.
    return files.ftruncate(fd, static_cast<off_t>(oldSize_)) == 0 && files.fsync(fd) == 0;
}

// From here on the old content is gone for good, so the file must already be complete, new or
// restored. A second call, or the destructor afterwards, finds fd_ at -1 and does nothing.
void JournalWriter::finish() noexcept {
    if (fd_ < 0)
        return;
    (void)journal_.files().close(fd_);
    fd_ = -1;
    (void)journal_.files().unlink(path_.c_str());
}

void JournalWriter::keep() noexcept {
    if (fd_ < 0)
        return;
    (void)journal_.files().close(fd_);
    fd_ = -1;
}

namespace {

// A block starts where the one before it ends, the first at 0, so only the end is stored.
struct Mark {
    std::uint64_t end;
    std::uint64_t hash;
};

// What a journal says, once its header and old bytes are found whole.
struct JournalContent {
    std::uint64_t oldSize = 0;
    // The writer's block size, read from the header. It bounds the marks, while reads go by this
    // program's own BlockSize.
    std::uint64_t blockSize = 0;
    std::vector<Mark> blocks; // in order, each ending after the one before
    bool restoring = false;
    bool lengthSet = false;
    std::uint64_t length = 0;
};

// False when the journal is damaged (or not of this file).
bool readJournal(FileSystem& files, int fd, const struct stat& file, JournalContent& content) {
    struct stat info {};
    unsigned char header[HeaderSize];
    // The header is read whole before any field is looked at, and its checksum is tested before
    // device and inode are compared.
    if (files.fstat(fd, &info) != 0 ||
        readAllAt(files, fd, reinterpret_cast<char*>(header), HeaderSize, 0) !=
            static_cast<ssize_t>(HeaderSize) ||
        std::memcmp(header, Magic, sizeof Magic) != 0 ||
        load64(header + 48) != hashOf(header, 48) ||
        load64(header + 8) != static_cast<std::uint64_t>(file.st_dev) ||
        load64(header + 16) != static_cast<std::uint64_t>(file.st_ino))
        return false;
    content.oldSize = load64(header + 24);
    content.blockSize = load64(header + 32);
    const auto journalSize = static_cast<std::uint64_t>(info.st_size);
    // The second test guards the third: with a journal shorter than the header, the unsigned
    // subtraction would wrap to a huge number and let any old size through.
    if (content.blockSize == 0 || journalSize < HeaderSize ||
        content.oldSize > journalSize - HeaderSize)
        return false;
    std::unique_ptr<char[]> bytes = block();
    Hash old;
    for (std::uint64_t done = 0; done < content.oldSize;) {
        const auto want = static_cast<std::size_t>(std::min(BlockSize, content.oldSize - done));
        if (readAllAt(files, fd, bytes.get(), want, static_cast<off_t>(HeaderSize + done)) !=
            static_cast<ssize_t>(want))
            return false;
        old.add(bytes.get(), want);
        done += want;
    }
    // The marks are not looked at unless the old content is whole, as it is what would be written
    // back.
    if (old.value() != load64(header + 40))
        return false;
    // Marks up to the first one that is not whole: a kill can cut the last one short.
    std::uint64_t previous = 0;
    for (std::uint64_t at = HeaderSize + content.oldSize; at + MarkSize <= journalSize;
         at += MarkSize) {
        unsigned char mark[MarkSize];
        if (readAllAt(files, fd, reinterpret_cast<char*>(mark), MarkSize, static_cast<off_t>(at)) !=
                static_cast<ssize_t>(MarkSize) ||
            load64(mark + 16) != (hashOf(mark, 16) ^ MarkSalt))
            break;
        const std::uint64_t end = load64(mark);
        if (end == RestoringMark) {
            content.restoring = true;
        } else if (end == LengthMark) {
            content.lengthSet = true;
            content.length = load64(mark + 8);
        } else if (end > previous && end - previous <= content.blockSize) {
            content.blocks.push_back({end, load64(mark + 8)});
            previous = end;
        } else {
            // This mark's checksum is right but its end goes backwards or too far. A cut-off write
            // does not look like that, so the journal is refused instead of being read up to here.
            return false;
        }
    }
    return true;
}

// Decides what recoverJournal does: Old and New drop the journal, Torn puts the old bytes back,
// and Changed sets the journal aside without touching the file.
enum class FileState { Old, New, Torn, Changed };

// Whether the file is what the journal's writer left: the marked blocks as marked, at most one
// block after them written in part, the old bytes beyond that, and a length between.
FileState compare(FileSystem& files, int fd, const struct stat& info, FileSystem& journalFiles,
                  int journalFd, const JournalContent& content) {
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // Going back, the old bytes match the block marks no more; the writer said so first.
    if (content.restoring)
        return FileState::Torn;
    std::unique_ptr<char[]> bytes = block();
    std::uint64_t previous = 0;
    for (const Mark& mark : content.blocks) {
        // A marked block had been in the file in full, so a file that ends before it was cut by
        // something else.
        if (mark.end > size)
            return FileState::Changed;
        Hash hash;
        for (std::uint64_t at = previous; at < mark.end;) {
            const auto want = static_cast<std::size_t>(std::min(BlockSize, mark.end - at));
            if (readAllAt(files, fd, bytes.get(), want, static_cast<off_t>(at)) !=
                static_cast<ssize_t>(want))
                return FileState::Changed;
            hash.add(bytes.get(), want);
            at += want;
        }
        if (hash.value() != mark.hash)
            return FileState::Changed;
        previous = mark.end;
    }
    if (content.restoring)
        return FileState::Torn;
    if (content.lengthSet)
        return size == content.length && previous == content.length ? FileState::New
                                                                    : FileState::Changed;
    // The furthest an unmarked write can have reached. With a 3 MiB old file, 1 MiB blocks and one
    // mark, this is 2 MiB: a difference at 1.5 MiB is the save's own, one at 2.5 MiB is not.
    const std::uint64_t loose = previous + content.blockSize;
    if (size < content.oldSize || size > std::max(content.oldSize, loose))
        return FileState::Changed;
    // Beyond the marked blocks the old bytes; only the one block after them may differ.
    std::unique_ptr<char[]> old = block();
    // Any marked block or change of length already means the save had begun, even if the remaining
    // bytes all match.
    bool differs = size != content.oldSize || !content.blocks.empty();
    // Bytes past the old size have no old counterpart to compare with; the size test above has
    // kept them below `loose`.
    const std::uint64_t end = std::min(size, content.oldSize);
    for (std::uint64_t at = previous; at < end;) {
        const auto want = static_cast<std::size_t>(std::min(BlockSize, end - at));
        if (readAllAt(files, fd, bytes.get(), want, static_cast<off_t>(at)) !=
                static_cast<ssize_t>(want) ||
            readAllAt(journalFiles, journalFd, old.get(), want,
                      static_cast<off_t>(HeaderSize + at)) != static_cast<ssize_t>(want))
            return FileState::Changed;
        for (std::size_t i = 0; i < want; ++i) {
            if (bytes[i] == old[i])
                continue;
            if (at + i >= loose)
                return FileState::Changed;
            differs = true;
        }
        at += want;
    }
    return differs ? FileState::Torn : FileState::Old;
}

} // namespace

// Answers an empty string when there is nothing to tell the user, otherwise a sentence to show.
// `openPath` is what gets opened, while `shown` is the name used in messages.
std::string recoverJournal(const RollbackJournal& journal, FileSystem& files,
                           const std::string& openPath, const struct stat& info,
                           const std::string& shown) {
    if (!journal.hotFor(info.st_dev, info.st_ino))
        return {};
    FileSystem& own = journal.files();
    // One that a writer was still making when it was cut short: the file had not changed.
    (void)own.unlink(journal.unfinishedPathFor(info.st_dev, info.st_ino).c_str());
    const std::string path = journal.pathFor(info.st_dev, info.st_ino);
    // Only the unfinished journal was there, and it has just been removed.
    if (struct stat hot{}; own.lstat(path.c_str(), &hot) != 0)
        return {};
    // Renaming keeps the old content for the user, and the new name is one that pathFor does not
    // produce, so later opens of the file are not held up by it.
    auto setAside = [&](const std::string& why) {
        const std::string aside = path + ".set-aside-" + std::to_string(std::time(nullptr));
        if (own.rename(path.c_str(), aside.c_str()) != 0)
            return "A rollback journal for " + shown + " " + why +
                   ", but it could not be set aside (" + describe(errno) + "): " + path +
                   ". The file was left as it is.";
        return "A rollback journal for " + shown + " " + why + "; it was set aside as " + aside +
               " and the file was left as it is.";
    };

    const int journalFd = own.open(path.c_str(), O_RDONLY, 0);
    if (journalFd < 0)
        return "A save of " + shown + " was cut short, and its rollback journal " + path +
               " cannot be read: " + describe(errno) + ". The file was left as it is.";
    // Closes the descriptor on every way out, including the early returns and a std::bad_alloc.
    struct Close {
        FileSystem& files;
        int fd;
        ~Close() { (void)files.close(fd); }
    } closeJournal{own, journalFd};

    try {
        JournalContent content;
        if (!readJournal(own, journalFd, info, content))
            return setAside("was damaged");
        const int fd = files.open(openPath.c_str(), O_RDWR, 0);
        if (fd < 0)
            return "A save of " + shown + " was cut short, and its old content cannot be put " +
                   "back: " + describe(errno) + ". It is kept in " + path + ".";
        struct Close closeFile {
            files, fd
        };
        // Asked again through the descriptor, since another file may have taken the name after
        // `info` was filled in. The comparison then uses this newer size.
        struct stat now {};
        if (files.fstat(fd, &now) != 0 || now.st_dev != info.st_dev || now.st_ino != info.st_ino)
            return {}; // no longer the file at that name: its journal is not for this one
        switch (compare(files, fd, now, own, journalFd, content)) {
        case FileState::Old:
        case FileState::New:
            // Whole either way: the save had not begun or had ended; nothing to tell.
            (void)own.unlink(path.c_str());
            return {};
        case FileState::Changed:
            return setAside("no longer matches the file, which changed after it was made");
        case FileState::Torn:
            break;
        }
        std::unique_ptr<char[]> bytes = block();
        for (std::uint64_t done = 0; done < content.oldSize;) {
            const auto want = static_cast<std::size_t>(std::min(BlockSize, content.oldSize - done));
            if (readAllAt(own, journalFd, bytes.get(), want,
                          static_cast<off_t>(HeaderSize + done)) != static_cast<ssize_t>(want))
                return "A save of " + shown + " was cut short, and reading its old content " +
                       "back from " + path + " failed. The file was left as it is.";
            if (!writeAllAt(files, fd, bytes.get(), want, static_cast<off_t>(done)))
                return "A save of " + shown + " was cut short, and putting its old content " +
                       "back failed: " + describe(errno) + ". It is kept in " + path + ".";
            done += want;
        }
        // Truncating comes after the bytes and syncing comes last. The journal is unlinked only
        // when both have worked, so until then the old content is still on disk in full.
        if (files.ftruncate(fd, static_cast<off_t>(content.oldSize)) != 0 || files.fsync(fd) != 0)
            return "A save of " + shown + " was cut short, and putting its old content back " +
                   "failed: " + describe(errno) + ". It is kept in " + path + ".";
        (void)own.unlink(path.c_str());
        return "A save of " + shown + " was cut short; the file's old content was put back.";
    } catch (const std::bad_alloc&) {
        return "A save of " + shown + " was cut short, and there is not enough memory to put " +
               "its old content back. It is kept in " + path + ".";
    }
}

} // namespace parley::talktable
