#include "talktable/safe_save.h"

#include "talktable/file_lock.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace parley::talktable {

namespace {

// Enough to follow any sensible chain of links; the kernel itself stops at 40.
constexpr int MaxLinkHops = 40;
constexpr int MaxTempAttempts = 100;

// Saves go out in blocks of this size: few system calls without holding a second copy of the
// whole content. Written in place, no write is larger, so that the journal can mark each.
constexpr std::size_t WriteBlockSize = std::size_t{1} << 20;

constexpr const char* Unchanged = " The file is unchanged.";

std::string describe(int error) {
    return std::strerror(error);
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
// Written in place, every block that reaches the file is marked in the journal.
class BlockWriter {
public:
    BlockWriter(FileSystem& files, int fd, std::size_t capacity, JournalWriter* journal)
        : files_(files), fd_(fd), capacity_(std::min(capacity, WriteBlockSize)), journal_(journal) {
    }

    // Throws std::bad_alloc when the block cannot be made.
    [[nodiscard]] bool append(const void* data, std::size_t size) {
        if (size == 0)
            return true;
        if (size >= WriteBlockSize / 2 || size > capacity_)
            return flush() && writeAll(static_cast<const char*>(data), size);
        if (used_ + size > capacity_ && !flush())
            return false;
        if (!block_)
            block_ = std::make_unique_for_overwrite<char[]>(capacity_);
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
    // Bytes that reached the file so far.
    [[nodiscard]] std::uint64_t written() const noexcept { return written_; }

private:
    bool writeAll(const char* data, std::size_t size) {
        while (size > 0) {
            const std::size_t piece = journal_ != nullptr ? std::min(size, WriteBlockSize) : size;
            if (!writePiece(data, piece))
                return false;
            written_ += piece;
            if (journal_ != nullptr && !journal_->written(data, piece, written_)) {
                error_ = errno;
                return false;
            }
            data += piece;
            size -= piece;
        }
        return true;
    }

    // A write may take fewer bytes than offered, or be interrupted before taking any.
    bool writePiece(const char* data, std::size_t size) {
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
    JournalWriter* journal_;
    std::unique_ptr<char[]> block_;
    std::size_t used_ = 0;
    std::uint64_t written_ = 0;
    int error_ = 0;
};

} // namespace

enum class SaveWay { Idle, Replacing, InPlace, Failed };

struct SafeSave::State {
    SaveWay way = SaveWay::Idle;
    int fd = -1;
    int lockFd = -1;    // the old file, locked, while there is one
    std::string shown;  // the path as the caller gave it
    std::string target; // the file a save ends up in (symbolic links followed)
    // While replacing: the new file's name, empty while it has none (made with O_TMPFILE).
    std::string temporary;
    std::string retry;
    std::uint64_t expected = WriteBlockSize;
    bool prepared = false; // written in place: the checks are done and the journal kept
    std::unique_ptr<JournalWriter> journal;
    std::unique_ptr<BlockWriter> writer;
    FileResult failure; // once the save failed
};

int SafeSave::createNewFile(const std::string& target, mode_t mode) {
    // Unnamed first: a save killed before the end then leaves nothing behind.
    const int unnamed = files_->open(folderOf(target).c_str(), O_TMPFILE | O_WRONLY, mode);
    if (unnamed >= 0) {
        state_->temporary.clear();
        return unnamed;
    }
    int error = errno;
    for (int attempt = 0; attempt < MaxTempAttempts; ++attempt) {
        std::string temporary = temporaryName(target, attempt);
        const int fd = files_->open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
        if (fd >= 0) {
            state_->temporary = std::move(temporary);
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
bool SafeSave::takeOverAttributes(int fd, const std::string& target, const struct stat& old) {
    struct stat now {};
    if (files_->fstat(fd, &now) != 0)
        return false;
    if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
        // Only a privileged process, or a member of the group, may do this; the check below
        // tells whether it worked.
        (void)files_->fchown(fd, old.st_uid, old.st_gid);
        if (files_->fstat(fd, &now) != 0 || now.st_uid != old.st_uid || now.st_gid != old.st_gid)
            return false;
    }
    // The descriptor that holds the lock serves, where there is one.
    const int oldFd = state_->lockFd >= 0 ? state_->lockFd
                                          : files_->open(target.c_str(), O_RDONLY | O_NONBLOCK, 0);
    if (oldFd < 0)
        return false;
    const bool copied = copyAttributes(*files_, oldFd, fd);
    if (oldFd != state_->lockFd)
        (void)files_->close(oldFd);
    if (!copied)
        return false;
    // Last: a change of owner clears set-id bits, and the ACL mask follows the group bits.
    const mode_t mode = old.st_mode & 07777;
    return files_->fchmod(fd, mode) == 0 && files_->fstat(fd, &now) == 0 &&
           (now.st_mode & 07777) == mode;
}

SafeSave::SafeSave() : SafeSave(posixFileSystem()) {}

SafeSave::SafeSave(FileSystem& files, RollbackJournal journal)
    : files_(&files), journal_(std::move(journal)), lockWait_(LockWait),
      state_(std::make_unique<State>()) {}

SafeSave::~SafeSave() {
    abandon();
}

namespace {

// Makes the rename itself durable. Not every file system lets a folder be synced, and the new
// file is complete either way, so this is best effort.
void syncFolder(FileSystem& files, const std::string& folder) noexcept {
    const int fd = files.open(folder.c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (fd < 0)
        return;
    (void)files.fsync(fd);
    (void)files.close(fd);
}

FileResult noFileOpen() {
    return FileResult::failure(FileStatus::WriteFailed, "No file is open for writing.");
}

} // namespace

void SafeSave::abandon() noexcept {
    State& state = *state_;
    // Written in place and not finished: the old content goes back (its journal stays when
    // that fails, and puts it back later).
    if (state.way == SaveWay::InPlace && state.journal && state.journal->begun()) {
        if (state.journal->restore(*files_, state.fd))
            state.journal->finish();
        else
            state.journal->keep();
    }
    if (state.fd >= 0)
        (void)files_->close(state.fd);
    if (state.way == SaveWay::Replacing && !state.temporary.empty())
        (void)files_->unlink(state.temporary.c_str());
    if (state.lockFd >= 0)
        (void)files_->close(state.lockFd);
    state = State{};
}

FileResult SafeSave::fail(FileResult failure) {
    // Whatever failed has already put back or kept the old content; what is left is closing.
    abandon();
    state_->way = SaveWay::Failed;
    state_->failure = failure;
    return failure;
}

FileResult SafeSave::open(const std::string& path, std::string_view retry) {
    abandon();
    SaveTarget target;
    std::string reason;
    if (!resolveSaveTarget(*files_, path, target, reason))
        return FileResult::failure(FileStatus::CannotOpen, reason);
    if (target.exists && !S_ISREG(target.info.st_mode))
        return FileResult::failure(FileStatus::CannotOpen, S_ISDIR(target.info.st_mode)
                                                               ? "It is a folder, not a file."
                                                               : "It is not a regular file.");
    // Replacing goes through the folder, which would get past a file that may not be written.
    if (target.exists && files_->access(target.path.c_str(), W_OK) != 0)
        return FileResult::failure(FileStatus::CannotOpen, describe(errno));
    State& state = *state_;
    state.shown = path;
    state.target = target.path;
    state.retry = retry;

    // The old file stays locked to the end, so that no other saver of ours writes it meanwhile;
    // a journal that a cut-short save left is dealt with first. A file that cannot be read
    // (or locked) goes without.
    std::string note;
    if (target.exists) {
        state.lockFd = files_->open(target.path.c_str(), O_RDONLY | O_NONBLOCK, 0);
        struct stat locked {};
        if (state.lockFd >= 0) {
            const LockOutcome lock = lockFile(*files_, state.lockFd, LOCK_EX, lockWait_);
            if (lock == LockOutcome::Busy) {
                abandon();
                return FileResult::failure(FileStatus::Busy, busyWritingText(path));
            }
            if (files_->fstat(state.lockFd, &locked) == 0 && S_ISREG(locked.st_mode)) {
                if (lock == LockOutcome::Locked)
                    note = recoverJournal(journal_, *files_, target.path, locked, path);
                if (!note.empty())
                    (void)files_->fstat(state.lockFd, &locked);
                target.info = locked;
            }
        }
    }
    auto failed = [&](FileResult failure) {
        abandon();
        return std::move(failure).withNote(note);
    };
    removeLeftovers(*files_, target.path);

    if (!target.exists) {
        const int fd = createNewFile(target.path, 0666);
        if (fd < 0)
            return failed(FileResult::failure(FileStatus::CannotOpen, describe(errno)));
        state.way = SaveWay::Replacing;
        state.fd = fd;
        return FileResult::success().withNote(note);
    }

    // A rename would split a hard link from its other names, so those are written in place.
    int createError = 0;
    if (target.info.st_nlink <= 1) {
        const int fd = createNewFile(target.path, target.info.st_mode & 0777);
        if (fd >= 0) {
            state.way = SaveWay::Replacing;
            state.fd = fd;
            if (takeOverAttributes(fd, target.path, target.info))
                return FileResult::success().withNote(note);
            // The new file would not be the old one's equal: drop it and write in place.
            (void)files_->close(fd);
            state.fd = -1;
            if (!state.temporary.empty())
                (void)files_->unlink(state.temporary.c_str());
            state.temporary.clear();
            state.way = SaveWay::Idle;
        } else {
            createError = errno;
            if (blocksAnyWrite(createError))
                return failed(FileResult::failure(FileStatus::WriteFailed,
                                                  "Cannot make the new file beside it: " +
                                                      describe(createError) + "." + Unchanged));
        }
    }

    // Written in place the old content goes to the journal and back when a step fails.
    const int fd = files_->open(target.path.c_str(), O_RDWR, 0);
    if (fd < 0) {
        const int openError = errno;
        if (createError != 0)
            return failed(FileResult::failure(
                FileStatus::CannotOpen, "Cannot create a file beside it (" + describe(createError) +
                                            ") nor write it (" + describe(openError) + ")."));
        return failed(FileResult::failure(FileStatus::CannotOpen, describe(openError)));
    }
    state.way = SaveWay::InPlace;
    state.fd = fd;
    return FileResult::success().withNote(note);
}

FileResult SafeSave::prepareInPlace(bool sized, std::uint64_t size) {
    State& state = *state_;
    const int fd = state.fd;
    struct stat info {};
    if (files_->fstat(fd, &info) != 0)
        return FileResult::failure(FileStatus::WriteFailed, "Reading the file's size failed: " +
                                                                describe(errno) + "." + Unchanged);
    if (sized) {
        if (size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
            return FileResult::failure(FileStatus::WriteFailed,
                                       describe(EFBIG) + std::string(".") + Unchanged);
        const auto length = static_cast<off_t>(size);
        // A file-size limit is not something every file system's reservation below honours,
        // and a write past it in place would tear the file (or end the program, where the
        // signal is not ignored): content longer than the limit is refused before any byte
        // changes.
        if (rlimit limit{}; ::getrlimit(RLIMIT_FSIZE, &limit) == 0 &&
                            limit.rlim_cur != RLIM_INFINITY &&
                            size > static_cast<std::uint64_t>(limit.rlim_cur))
            return FileResult::failure(FileStatus::WriteFailed,
                                       describe(EFBIG) + std::string(".") + Unchanged);
        // Room for the new content before any byte changes, so that a full disk or a quota
        // stops the save here. A file system that cannot reserve room is written without; an
        // empty content needs none (and fallocate refuses a length of 0).
        if (length > 0 && files_->fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length) != 0 &&
            errno != EOPNOTSUPP && errno != ENOSYS)
            return FileResult::failure(FileStatus::WriteFailed,
                                       "There is no room for the new content: " + describe(errno) +
                                           "." + Unchanged);
    }
    // The old bytes, kept on disk before any of them changes.
    state.journal = std::make_unique<JournalWriter>(journal_);
    std::string failure;
    if (!state.journal->begin(*files_, fd, info, failure))
        return FileResult::failure(FileStatus::WriteFailed, failure + Unchanged);
    state.writer = std::make_unique<BlockWriter>(
        *files_, fd,
        static_cast<std::size_t>(sized ? std::min<std::uint64_t>(size, WriteBlockSize)
                                       : WriteBlockSize),
        state.journal.get());
    state.prepared = true;
    return FileResult::success();
}

FileResult SafeSave::expectSize(std::uint64_t size) {
    State& state = *state_;
    if (state.way == SaveWay::Failed)
        return state.failure;
    if (state.way == SaveWay::Idle)
        return noFileOpen();
    if (state.way == SaveWay::InPlace && !state.prepared) {
        FileResult prepared = prepareInPlace(true, size);
        if (!prepared.ok())
            return fail(std::move(prepared));
    }
    state.expected = size;
    return FileResult::success();
}

FileResult SafeSave::write(std::string_view bytes) {
    State& state = *state_;
    if (state.way == SaveWay::Failed)
        return state.failure;
    if (state.way == SaveWay::Idle)
        return noFileOpen();
    if (state.way == SaveWay::InPlace && !state.prepared) {
        FileResult prepared = prepareInPlace(false, 0);
        if (!prepared.ok())
            return fail(std::move(prepared));
    }
    if (!state.writer)
        state.writer = std::make_unique<BlockWriter>(
            *files_, state.fd,
            static_cast<std::size_t>(std::min<std::uint64_t>(state.expected, WriteBlockSize)),
            nullptr);
    bool written = false;
    int error = ENOMEM;
    try {
        written = state.writer->append(bytes.data(), bytes.size());
        error = state.writer->error();
    } catch (const std::bad_alloc&) {
    }
    if (written)
        return FileResult::success();
    if (state.way == SaveWay::InPlace)
        return fail(restoreInPlace("Writing the file failed", error));
    return fail(
        FileResult::failure(FileStatus::WriteFailed,
                            "Writing the new file failed: " + describe(error) + "." + Unchanged));
}

FileResult SafeSave::restoreInPlace(const std::string& step, int error) {
    State& state = *state_;
    const std::string what = step + ": " + describe(error) + ".";
    if (state.journal->restore(*files_, state.fd)) {
        state.journal->finish();
        return FileResult::failure(FileStatus::WriteFailed,
                                   what + " The old content was written back: the file is "
                                          "unchanged.");
    }
    const int restoreError = errno;
    state.journal->keep();
    return FileResult::damagingFailure(
        what + " Writing the old content back failed too (" + describe(restoreError) +
        "): the file is damaged. Its old content is kept in " + state.journal->path() +
        ", which puts it back when the file is next opened or saved. " + state.retry);
}

FileResult SafeSave::commit() {
    State& state = *state_;
    if (state.way == SaveWay::Failed)
        return state.failure;
    if (state.way == SaveWay::Idle)
        return noFileOpen();
    if (!state.writer) {
        FileResult empty = write({});
        if (!empty.ok())
            return empty;
    }
    FileResult result = state.way == SaveWay::InPlace ? commitInPlace() : commitReplacing();
    if (!result.ok())
        return fail(std::move(result));
    abandon();
    return result;
}

FileResult SafeSave::commitReplacing() {
    State& state = *state_;
    auto failed = [](const std::string& step, int error) {
        return FileResult::failure(FileStatus::WriteFailed,
                                   step + ": " + describe(error) + "." + Unchanged);
    };
    const int fd = state.fd;
    bool flushed = false;
    try {
        flushed = state.writer->flush();
    } catch (const std::bad_alloc&) {
    }
    if (!flushed)
        return failed("Writing the new file failed", state.writer->error());
    if (files_->fsync(fd) != 0)
        return failed("Flushing the new file to disk failed", errno);

    if (state.temporary.empty()) {
        // Unnamed until now. It gets a name beside the target and takes the target's place by
        // rename like a named one, so that a failing close still leaves the folder as it was.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        for (int attempt = 0;; ++attempt) {
            std::string temporary = temporaryName(state.target, attempt);
            if (files_->linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(),
                               AT_SYMLINK_FOLLOW) == 0) {
                state.temporary = std::move(temporary);
                break;
            }
            if (errno != EEXIST || attempt + 1 == MaxTempAttempts)
                return failed("Naming the new file failed", errno);
        }
    }
    state.fd = -1;
    if (files_->close(fd) != 0)
        return failed("Closing the new file failed", errno);
    if (files_->rename(state.temporary.c_str(), state.target.c_str()) != 0)
        return failed("Replacing the old file failed", errno);
    state.temporary.clear();
    syncFolder(*files_, folderOf(state.target));
    return FileResult::success();
}

FileResult SafeSave::commitInPlace() {
    State& state = *state_;
    const int fd = state.fd;
    bool flushed = false;
    try {
        flushed = state.writer->flush();
    } catch (const std::bad_alloc&) {
    }
    if (!flushed)
        return restoreInPlace("Writing the file failed", state.writer->error());
    // The final length last, once every new byte is in place.
    const std::uint64_t length = state.writer->written();
    if (!state.journal->settingLength(length))
        return restoreInPlace("Writing the rollback journal failed", errno);
    if (files_->ftruncate(fd, static_cast<off_t>(length)) != 0)
        return restoreInPlace("Setting the file's length failed", errno);
    if (files_->fsync(fd) != 0)
        return restoreInPlace("Flushing the file to disk failed", errno);
    state.journal->finish();
    state.fd = -1;
    if (files_->close(fd) != 0)
        return FileResult::damagingFailure(
            "Closing the file failed after its new content was flushed: " + describe(errno) +
            ". Whether the file holds it cannot be told; save again, here or to another file.");
    return FileResult::success();
}

FileResult saveBytes(const std::string& path, std::string_view bytes, FileSystem& files) {
    SafeSave save(files);
    FileResult result = save.open(path);
    const std::string note = result.note();
    if (result.ok())
        result = save.expectSize(bytes.size());
    if (result.ok())
        result = save.write(bytes);
    if (result.ok())
        result = save.commit();
    return std::move(result).withNote(note);
}

} // namespace parley::talktable
