/*
 * Moves whole talk tables between a file and an EntryTable. A successful open leaves either a
 * descriptor or a SafeSave in state_, together with the mode; the transfer that follows checks the
 * mode, does its work and calls abandon(), so one open serves one transfer. A load goes from
 * records to text ranges, bounds check and optional hash, and only then into the table. A save
 * works out the size, sets the offsets, then passes the pieces through the hasher and the SafeSave
 * up to the commit. tableFileBytes uses the same form writer, with a string as its target.
 */
#include "talktable/talk_table_file.h"

#include "talktable/content_hash.h"
#include "talktable/file_identity.h"
#include "talktable/file_lock.h"
#include "talktable/file_system.h"
#include "talktable/page_buffer.h"
#include "talktable/safe_save.h"
#include "talktable/table_form.h"
#include "talktable/table_inspection.h"
#include "talktable/table_read.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace parley::talktable {

namespace {

// Said when a table written in place is left torn: where the table still is.
constexpr std::string_view TableRetry =
    "The table is still in the editor; save it again, here or to another file.";

std::string describe(int error) {
    return std::strerror(error);
}

// The callers have already ruled out a regular file; for one, the last sentence would be false.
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

} // namespace

enum class OpenMode { Idle, Reading, Writing };

// What is open now. On the read side fd is stored only once the open has fully succeeded; on the
// write side save exists before mode says Writing. abandon() therefore goes by fd and save, not by
// mode.
struct TalkTableFile::State {
    OpenMode mode = OpenMode::Idle;
    int fd = -1;                    // while reading
    std::unique_ptr<SafeSave> save; // while writing
};

TalkTableFile::TalkTableFile() : TalkTableFile(posixFileSystem()) {}

TalkTableFile::TalkTableFile(FileSystem& fileSystem)
    : TalkTableFile(fileSystem, RollbackJournal::standard()) {}

// The file system is held by pointer and not owned, so it must outlive this object. state_ is
// never null from here on, which lets abandon() use it unchecked.
TalkTableFile::TalkTableFile(FileSystem& fileSystem, RollbackJournal rollbackJournal)
    : files_(&fileSystem), journal_(std::move(rollbackJournal)), state_(std::make_unique<State>()) {
}

TalkTableFile::~TalkTableFile() {
    abandon();
}

// With nothing open this only resets State, so opens and transfers call it freely. The result of
// close is dropped because the descriptor was only read from: no written data can be lost with it.
void TalkTableFile::abandon() noexcept {
    if (state_->fd >= 0)
        (void)files_->close(state_->fd);
    if (state_->save)
        state_->save->abandon();
    *state_ = State{};
}

FileResult TalkTableFile::openForReading(const std::string& path) {
    abandon();
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int fd = files_->open(path.c_str(), O_RDONLY | O_NONBLOCK, 0);
    if (fd < 0) {
        // Copied at once, since the lstat below may overwrite errno.
        const int error = errno;
        // A socket cannot be opened at all (ENXIO): say what it is rather than the system's
        // "No such device or address".
        struct stat named {};
        // lstat does not follow a symbolic link, so a link to a socket still gets the system's own
        // message.
        if (error == ENXIO && files_->lstat(path.c_str(), &named) == 0 && S_ISSOCK(named.st_mode))
            return FileResult::failure(FileStatus::CannotOpen, kindOf(named.st_mode));
        return FileResult::failure(FileStatus::CannotOpen, describe(error));
    }
    struct stat info {};
    if (files_->fstat(fd, &info) != 0) {
        // Kept before close, which may set errno itself.
        const int error = errno;
        (void)files_->close(fd);
        return FileResult::failure(FileStatus::CannotOpen, describe(error));
    }
    // Asked of the open descriptor, not of the path, so the answer holds for the very file that
    // will be read even if the path is renamed meanwhile.
    if (!S_ISREG(info.st_mode)) {
        (void)files_->close(fd);
        return FileResult::failure(FileStatus::CannotOpen, kindOf(info.st_mode));
    }
    // O_NONBLOCK was needed for the open alone; it is taken off and the other status flags stay as
    // they are.
    const int flags = files_->fcntl(fd, F_GETFL, 0);
    if (flags < 0 || files_->fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        (void)files_->close(fd);
        return FileResult::failure(FileStatus::CannotOpen, describe(error));
    }
    // Read under the shared lock, so that no saver of ours writes the file meanwhile. A journal
    // that a cut-short save left is played back first, under the exclusive one.
    const bool hot = journal_.hotFor(info.st_dev, info.st_ino);
    // Only Busy refuses the file. Any other outcome goes on to the read, with or without a lock.
    const LockOutcome lock = lockFile(*files_, fd, hot ? LOCK_EX : LOCK_SH, LockWait);
    if (lock == LockOutcome::Busy) {
        (void)files_->close(fd);
        return FileResult::failure(FileStatus::Busy, "Another program is writing " + path +
                                                         "; open it again once it has finished.");
    }
    std::string note;
    // Playing the journal back changes the file, so it needs the exclusive lock to have really
    // been obtained, not merely tried for.
    if (hot && lock == LockOutcome::Locked)
        note = recoverJournal(journal_, *files_, path, info, path);
    // Set last: up to here the failure paths close fd themselves, from here on abandon() does.
    state_->mode = OpenMode::Reading;
    state_->fd = fd;
    return FileResult::success().withNote(std::move(note));
}

FileResult TalkTableFile::readInto(EntryTable& table) {
    if (state_->mode != OpenMode::Reading) {
        abandon();
        return FileResult::failure(FileStatus::ReadFailed, "No file is open for reading.");
    }
    const int fd = state_->fd;
    // Cleared before the read, so a failed one leaves no hash. The header, size and status
    // remembered from the last successful read stay until another succeeds.
    fileHash_.reset();
    FileResult result = readTable(fd, table);
    // Closes the descriptor on success and failure alike, so a second transfer needs a new open.
    abandon();
    return result;
}

FileResult TalkTableFile::inspectInto(TableInspection& inspection, bool codePage) {
    if (state_->mode != OpenMode::Reading) {
        abandon();
        return FileResult::failure(FileStatus::ReadFailed, "No file is open for reading.");
    }
    FileResult result = inspectTable(*files_, state_->fd, inspection, codePage);
    abandon();
    return result;
}

FileResult TalkTableFile::readTable(int fd, EntryTable& table) {
    // The file's identity as the read begins.
    struct stat status {};
    // A failed fstat does not stop the read; the identity is then all zeros.
    if (files_->fstat(fd, &status) != 0)
        status = {};
    ReadBuffer bytes;
    RecordsRead read;
    PageBuffer slots;
    if (FileResult records = readRecords(*files_, fd, bytes, read, &slots); !records.ok())
        return records;
    // Only the bytes that texts name, in as few reads as their places allow.
    PageBuffer spanRoom;
    std::size_t spanCount = 0;
    try {
        // The list of ranges grows with the table, so running out of memory here is reported as a
        // failed read instead of escaping as an exception.
        spanCount =
            textSpans(spanRoom, read.records(bytes), read.count, read.textData, read.recordsEnd);
    } catch (const std::bad_alloc&) {
        return readFailure(ENOMEM);
    }
    std::uint64_t size = 0;
    if (!bytes.readSpans(*files_, fd, reinterpret_cast<const Span*>(spanRoom.data()), spanCount,
                         std::max(read.textsEnd, read.recordsEnd), size))
        return readFailure(errno);
    spanRoom.reset();
    const unsigned char* const records = read.records(bytes);
    // The file position of the buffer's first byte: subtracting it turns a position in the file
    // into an index into bytes.
    const std::uint64_t origin = bytes.origin();
    if (FileResult inside = textsInside(records, read, size); !inside.ok())
        return inside;

    // Taken while the bytes are as the file has them (the texts move down in them next), so
    // that what it is of is this very read: the header, the records and what follows them,
    // wherever each was read into.
    std::optional<std::uint64_t> hash;
    if (hashContent_) {
        const std::size_t textsFrom = static_cast<std::size_t>(read.recordsEnd - origin);
        // The parts in memory make up the file only if nothing was skipped and the buffer reaches
        // its end. With origin 20 and a file of 1000 bytes the buffer must hold 980; if recordsEnd
        // is 420, textsFrom is 400 and the last part hashed is 580 bytes long.
        if (!bytes.whole() || origin + bytes.size() != read.fileSize) {
            hash = hashWholeFile(fd);
        } else {
            try {
                ContentHasher hasher;
                hasher.add(
                    std::string_view(reinterpret_cast<const char*>(read.header), HeaderSize));
                hasher.add(std::string_view(reinterpret_cast<const char*>(records),
                                            std::size_t{EntryRecord::Size} * read.count));
                // Without this test a buffer that ends at or before textsFrom would make the
                // unsigned subtraction zero or wrap round.
                if (bytes.size() > textsFrom)
                    hasher.add(
                        std::string_view(reinterpret_cast<const char*>(bytes.data()) + textsFrom,
                                         bytes.size() - textsFrom));
                hash = hasher.hash();
            } catch (const std::bad_alloc&) {
                // Not known, as for a file that cannot be read again.
            }
        }
    }

    // The texts are built aside; the table changes only once all of them exist.
    try {
        // Takes the buffer over from bytes, which is why the hash had to be finished first. The
        // start of the text data is passed as an index into that buffer.
        LoadedTexts texts(bytes.take(), static_cast<std::size_t>(read.textData - origin), records,
                          read.count);
        if (read.ownSlots())
            table.replaceWithLoaded(std::move(slots), read.count, std::move(texts));
        else
            table.replaceWithLoaded(records, read.count, std::move(texts));
        // Nothing from here to the end of the block can throw, so the table and what is remembered
        // about its file come from the same read.
        std::memcpy(readHeader_, read.header, HeaderSize);
        readFileSize_ = read.fileSize;
        readStatus_ = status;
        fileHash_ = hash;
    } catch (const std::bad_alloc&) {
        return FileResult::failure(FileStatus::ReadFailed,
                                   "There is not enough memory to hold the file's texts.");
    }
    return FileResult::success();
}

FileIdentity TalkTableFile::readIdentity() const noexcept {
    return FileIdentity{readStatus_.st_dev, readStatus_.st_ino, readStatus_.st_size,
                        readStatus_.st_mtim.tv_sec, readStatus_.st_mtim.tv_nsec};
}

std::optional<std::uint64_t> TalkTableFile::hashWholeFile(int fd) {
    // A small buffer: such files are rare, and their bytes are in the page cache by now.
    constexpr std::size_t Piece = std::size_t{1} << 20;
    try {
        ContentHasher hasher;
        PageBuffer piece(Piece);
        // A piece shorter than asked for marks the end of the file. A file of 2.5 MiB ends on its
        // third piece; one of exactly 2 MiB needs a third, empty one.
        for (std::uint64_t at = 0;; at += Piece) {
            std::size_t got = 0;
            // Costs only the hash: readTable carries on and loads the table without it.
            if (!readAt(*files_, fd, piece.data(), Piece, at, got))
                return std::nullopt;
            hasher.add(std::string_view(piece.data(), got));
            if (got < Piece)
                return hasher.hash();
        }
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

FileResult TalkTableFile::openForWriting(const std::string& path) {
    abandon();
    try {
        state_->save = std::make_unique<SafeSave>(*files_, journal_);
    } catch (const std::bad_alloc&) {
        return FileResult::failure(FileStatus::CannotOpen, describe(ENOMEM));
    }
    // TableRetry is handed over now because SafeSave, not this class, words the failures of the
    // save.
    FileResult opened = state_->save->open(path, TableRetry);
    if (opened.ok())
        state_->mode = OpenMode::Writing;
    else
        abandon();
    return opened;
}

FileResult TalkTableFile::writeFrom(EntryTable& table) {
    if (state_->mode != OpenMode::Writing) {
        abandon();
        return FileResult::failure(FileStatus::WriteFailed, "No file is open for writing.");
    }
    std::uint64_t size = 0;
    // Done before the offsets are touched, so a table that is too large keeps the ones it had.
    if (FileResult sized = tableFormSize(table, size); !sized.ok()) {
        abandon();
        return sized;
    }
    // Changes the table itself; the new offsets stay even if the save then fails.
    setFormOffsets(table);
    fileHash_.reset();
    // Null when hashing is off or there was no memory for it; the save runs the same either way.
    std::unique_ptr<ContentHasher> hasher;
    if (hashContent_) {
        try {
            hasher = std::make_unique<ContentHasher>();
        } catch (const std::bad_alloc&) {
            // The save goes on without it.
        }
    }
    SafeSave& save = *state_->save;
    FileResult result = save.expectSize(size);
    // The writer's own return value is ignored because result already holds the first failure, and
    // returning false asks it to stop.
    if (result.ok())
        (void)writeTableForm(table, [&](std::string_view piece) {
            if (hasher)
                hasher->add(piece);
            result = save.write(piece);
            return result.ok();
        });
    if (result.ok())
        result = save.commit();
    // Published only after the commit, so fileHash() never describes a save that failed.
    if (result.ok() && hasher)
        fileHash_ = hasher->hash();
    abandon();
    return result;
}

// When the table is too large, bytes keeps its old content; when memory runs out it is left empty.
FileResult tableFileBytes(const EntryTable& table, std::string& bytes) {
    std::uint64_t size = 0;
    if (FileResult sized = tableFormSize(table, size); !sized.ok())
        return sized;
    bytes.clear();
    try {
        bytes.reserve(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return FileResult::failure(FileStatus::WriteFailed,
                                   "There is not enough memory for a copy of the table.");
    } catch (const std::length_error&) {
        return FileResult::failure(FileStatus::WriteFailed,
                                   "There is not enough memory for a copy of the table.");
    }
    // The room is there: appending cannot fail.
    (void)writeTableForm(table, [&](std::string_view piece) {
        bytes.append(piece);
        return true;
    });
    return FileResult::success();
}

} // namespace parley::talktable
