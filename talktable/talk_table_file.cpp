#include "talktable/talk_table_file.h"

#include "talktable/content_hash.h"
#include "talktable/file_identity.h"
#include "talktable/file_lock.h"
#include "talktable/file_system.h"
#include "talktable/page_buffer.h"
#include "talktable/safe_save.h"
#include "talktable/table_form.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <span>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace parley::talktable {

namespace {

// Reads ask for at least this much at a time while a file turns out longer than it said.
constexpr std::size_t MinReadRoom = 4096;

// Texts this close together are read in one go: a few bytes more cost less than a read more.
constexpr std::uint64_t ReadAcross = std::uint64_t{64} << 10;

// Said when a table written in place is left torn: where the table still is.
constexpr std::string_view TableRetry =
    "The table is still in the editor; save it again, here or to another file.";

std::string describe(int error) {
    return std::strerror(error);
}

FileResult notTalkTable(std::string reason) {
    return FileResult::failure(FileStatus::NotTalkTable, std::move(reason));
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

// A stretch of the file to read.
struct Span {
    std::uint64_t start;
    std::uint64_t end;
};

// The stretches that the texts of `count` records name, from `from` on (what lies before is
// read already), sorted, with the ones close together joined, in `room` (pages of their own,
// like the file's bytes). Answers how many there are. Throws std::bad_alloc.
std::size_t textSpans(PageBuffer& room, const unsigned char* records, std::uint32_t count,
                      std::uint64_t textData, std::uint64_t from) {
    if (count == 0)
        return 0;
    room = PageBuffer(std::size_t{count} * sizeof(Span));
    auto* const spans = reinterpret_cast<Span*>(room.data());
    // Texts in file order (as every save writes them) are joined as they come: the room's
    // pages past the first few are never touched, and nothing needs sorting.
    std::size_t used = 0;
    bool sorted = true;
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned char* record = records + std::size_t{EntryRecord::Size} * i;
        const std::uint64_t size = loadLittle32(record + EntryRecord::StringSizeAt);
        const std::uint64_t start = textData + loadLittle32(record + EntryRecord::StringOffsetAt);
        if (size == 0 || start + size <= from)
            continue;
        const Span span{std::max(start, from), start + size};
        if (used > 0 && sorted && span.start >= spans[used - 1].start &&
            span.start <= spans[used - 1].end + ReadAcross) {
            spans[used - 1].end = std::max(spans[used - 1].end, span.end);
        } else {
            sorted = sorted && (used == 0 || span.start >= spans[used - 1].start);
            spans[used++] = span;
        }
    }
    if (sorted)
        return used;
    std::sort(spans, spans + used, [](const Span& a, const Span& b) { return a.start < b.start; });
    std::size_t kept = 0;
    for (std::size_t k = 0; k < used; ++k) {
        if (kept > 0 && spans[k].start <= spans[kept - 1].end + ReadAcross)
            spans[kept - 1].end = std::max(spans[kept - 1].end, spans[k].end);
        else
            spans[kept++] = spans[k];
    }
    return kept;
}

// The bytes of a file read so far, in one block that grows as they arrive (realloc moves large
// blocks by remapping, not copying). Byte i of the block is the file's byte origin + i.
class ReadBuffer {
public:
    ReadBuffer() noexcept = default;
    // For the file's bytes from `covered` on only, read by readSpans: the block's first
    // `covered - origin` bytes are room that stays zero (and costs nothing until written).
    ReadBuffer(std::uint64_t origin, std::uint64_t covered) noexcept
        : size_(static_cast<std::size_t>(covered - origin)), origin_(origin) {}

    [[nodiscard]] const unsigned char* data() const noexcept {
        return reinterpret_cast<const unsigned char*>(pages_.data());
    }
    [[nodiscard]] std::size_t size() const noexcept { return size_; }
    // Whether every byte up to size() was read (for a block from `covered` on, every byte from
    // there): no stretch left zero between the texts.
    [[nodiscard]] bool whole() const noexcept { return whole_; }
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

    // Reads the byte ranges `spans` (file offsets, sorted, apart from each other, none before
    // the block's end) into their places, so that the block covers the file up to `end`: the
    // bytes between them stay zero and cost no memory. `fileEnd` becomes where the file turned
    // out to end, or `end`. False with errno set for a failed read, ENOMEM for no room.
    bool readSpans(FileSystem& files, int fd, const Span* spans, std::size_t spanCount,
                   std::uint64_t end, std::uint64_t& fileEnd) {
        fileEnd = end;
        if (end <= origin_ + size_)
            return true;
        if (end - origin_ > std::numeric_limits<std::size_t>::max() / 2) {
            errno = ENOMEM;
            return false;
        }
        try {
            pages_.grow(static_cast<std::size_t>(end - origin_));
        } catch (const std::bad_alloc&) {
            errno = ENOMEM;
            return false;
        }
        std::uint64_t covered = origin_ + size_;
        for (const Span& span : std::span(spans, spanCount)) {
            if (span.start != covered)
                whole_ = false;
            covered = span.end;
            for (std::uint64_t at = span.start; at < span.end;) {
                const ssize_t got =
                    files.pread(fd, pages_.data() + (at - origin_),
                                static_cast<std::size_t>(span.end - at), static_cast<off_t>(at));
                if (got < 0) {
                    if (errno == EINTR)
                        continue;
                    return false;
                }
                if (got == 0) {
                    fileEnd = at;
                    size_ = static_cast<std::size_t>(end - origin_);
                    whole_ = false;
                    return true;
                }
                at += static_cast<std::uint64_t>(got);
            }
        }
        if (covered != end)
            whole_ = false;
        size_ = static_cast<std::size_t>(end - origin_);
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
    std::uint64_t origin_ = 0;
    bool whole_ = true;
};

// Reads `size` bytes at `at` into `into` until they are in or the file ends; `got` says how
// many came. False with errno set for a failed read.
bool readAt(FileSystem& files, int fd, char* into, std::size_t size, std::uint64_t at,
            std::size_t& got) {
    got = 0;
    while (got < size) {
        const ssize_t n = files.pread(fd, into + got, size - got, static_cast<off_t>(at + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

enum class OpenMode { Idle, Reading, Writing };

struct TalkTableFile::State {
    OpenMode mode = OpenMode::Idle;
    int fd = -1;                    // while reading
    std::unique_ptr<SafeSave> save; // while writing
};

TalkTableFile::TalkTableFile() : TalkTableFile(posixFileSystem()) {}

TalkTableFile::TalkTableFile(FileSystem& fileSystem)
    : TalkTableFile(fileSystem, RollbackJournal::standard()) {}

TalkTableFile::TalkTableFile(FileSystem& fileSystem, RollbackJournal rollbackJournal)
    : files_(&fileSystem), journal_(std::move(rollbackJournal)), state_(std::make_unique<State>()) {
}

TalkTableFile::~TalkTableFile() {
    abandon();
}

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
        const int error = errno;
        // A socket cannot be opened at all (ENXIO): say what it is rather than the system's
        // "No such device or address".
        struct stat named {};
        if (error == ENXIO && files_->lstat(path.c_str(), &named) == 0 && S_ISSOCK(named.st_mode))
            return FileResult::failure(FileStatus::CannotOpen, kindOf(named.st_mode));
        return FileResult::failure(FileStatus::CannotOpen, describe(error));
    }
    struct stat info {};
    if (files_->fstat(fd, &info) != 0) {
        const int error = errno;
        (void)files_->close(fd);
        return FileResult::failure(FileStatus::CannotOpen, describe(error));
    }
    if (!S_ISREG(info.st_mode)) {
        (void)files_->close(fd);
        return FileResult::failure(FileStatus::CannotOpen, kindOf(info.st_mode));
    }
    const int flags = files_->fcntl(fd, F_GETFL, 0);
    if (flags < 0 || files_->fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        (void)files_->close(fd);
        return FileResult::failure(FileStatus::CannotOpen, describe(error));
    }
    // Read under the shared lock, so that no saver of ours writes the file meanwhile. A journal
    // that a cut-short save left is played back first, under the exclusive one.
    const bool hot = journal_.hotFor(info.st_dev, info.st_ino);
    const LockOutcome lock = lockFile(*files_, fd, hot ? LOCK_EX : LOCK_SH, LockWait);
    if (lock == LockOutcome::Busy) {
        (void)files_->close(fd);
        return FileResult::failure(FileStatus::Busy, "Another program is writing " + path +
                                                         "; open it again once it has finished.");
    }
    std::string note;
    if (hot && lock == LockOutcome::Locked)
        note = recoverJournal(journal_, *files_, path, info, path);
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
    fileHash_.reset();
    FileResult result = readTable(fd, table);
    abandon();
    return result;
}

FileResult TalkTableFile::readTable(int fd, EntryTable& table) {
    // The header says how many records follow, and the records which bytes hold texts: each
    // step reads only what the one before says is needed, so a huge file that claims little,
    // one that never ends, or one whose texts lie far apart, costs no more than what it claims.
    struct stat info {};
    std::uint64_t expected = 0;
    if (files_->fstat(fd, &info) == 0 && info.st_size > 0)
        expected = static_cast<std::uint64_t>(info.st_size);
    ReadBuffer bytes;
    auto readFailed = [](int error) {
        if (error == ENOMEM)
            return FileResult::failure(FileStatus::ReadFailed,
                                       "There is not enough memory to read the file.");
        return FileResult::failure(FileStatus::ReadFailed, describe(error));
    };

    if (!bytes.readUpTo(*files_, fd, HeaderSize, expected))
        return readFailed(errno);
    if (bytes.size() < HeaderSize)
        return notTalkTable("The file is only " + std::to_string(bytes.size()) +
                            " bytes long, shorter than the 20-byte header of a talk table.");
    const std::uint32_t count = loadLittle32(bytes.data() + HeaderCountAt);
    if (count > MaxEntries)
        return notTalkTable("The file says it holds " + std::to_string(count) +
                            " entries; a talk table holds at most " + std::to_string(MaxEntries) +
                            ".");
    const std::uint64_t recordsEnd = HeaderSize + std::uint64_t{EntryRecord::Size} * count;
    // Offsets and sizes come from the file as they stand, so all sums are done in 64 bits.
    const std::uint64_t textData = loadLittle32(bytes.data() + HeaderTextDataAt);
    unsigned char header[HeaderSize];
    std::memcpy(header, bytes.data(), HeaderSize);
    auto endsInRecords = [&](std::uint64_t fileSize) {
        return notTalkTable("The file ends inside its entry records: " + std::to_string(count) +
                            " records need " + std::to_string(recordsEnd) +
                            " bytes, the file has " + std::to_string(fileSize) + ".");
    };
    // Where the texts lie after the records (as in every file a save writes), the records are
    // read straight into slots that become the table's, and the texts into a block of their
    // own with room before them for the zero byte each gets as it moves down: no record is
    // copied, and no page is touched twice. Otherwise the file's bytes are read into one block.
    const bool ownSlots = count > 0 && textData >= recordsEnd;
    PageBuffer slots;
    const unsigned char* records = nullptr;
    std::uint64_t origin = 0;
    if (ownSlots) {
        const std::size_t recordsSize = std::size_t{EntryRecord::Size} * count;
        std::size_t got = 0;
        try {
            slots = EntryTable::freshRecordSlots();
        } catch (const std::bad_alloc&) {
            return readFailed(ENOMEM);
        }
        if (!readAt(*files_, fd, slots.data(), recordsSize, HeaderSize, got))
            return readFailed(errno);
        if (got < recordsSize)
            return endsInRecords(HeaderSize + got);
        records = reinterpret_cast<const unsigned char*>(slots.data());
        origin = recordsEnd - count;
        bytes = ReadBuffer(origin, recordsEnd);
    } else {
        if (!bytes.readUpTo(*files_, fd, recordsEnd, expected))
            return readFailed(errno);
        if (recordsEnd > bytes.size())
            return endsInRecords(bytes.size());
        records = bytes.data() + HeaderSize;
    }

    std::uint64_t totalTextSize = 0;
    std::uint64_t textsEnd = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned char* record = records + std::size_t{EntryRecord::Size} * i;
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
    // Only the bytes that texts name, in as few reads as their places allow.
    PageBuffer spanRoom;
    std::size_t spanCount = 0;
    try {
        spanCount = textSpans(spanRoom, records, count, textData, recordsEnd);
    } catch (const std::bad_alloc&) {
        return readFailed(ENOMEM);
    }
    std::uint64_t size = 0;
    if (!bytes.readSpans(*files_, fd, reinterpret_cast<const Span*>(spanRoom.data()), spanCount,
                         std::max(textsEnd, recordsEnd), size))
        return readFailed(errno);
    spanRoom.reset();
    if (textsEnd > size) {
        for (std::uint32_t i = 0; i < count; ++i) {
            const unsigned char* record = records + std::size_t{EntryRecord::Size} * i;
            const std::uint64_t textSize = loadLittle32(record + EntryRecord::StringSizeAt);
            const std::uint64_t textAt =
                textData + loadLittle32(record + EntryRecord::StringOffsetAt);
            if (textSize > 0 && textAt + textSize > size)
                return notTalkTable("The text of entry " + std::to_string(i) +
                                    " lies past the end of the file.");
        }
    }

    // Taken while the bytes are as the file has them (the texts move down in them next), so
    // that what it is of is this very read.
    std::optional<std::uint64_t> hash;
    if (hashContent_) {
        const auto* const read = reinterpret_cast<const char*>(bytes.data());
        if (!bytes.whole() || origin + bytes.size() != expected) {
            hash = hashWholeFile(fd);
        } else if (ownSlots) {
            try {
                ContentHasher hasher;
                hasher.add(std::string_view(reinterpret_cast<const char*>(header), HeaderSize));
                hasher.add(std::string_view(reinterpret_cast<const char*>(records),
                                            std::size_t{EntryRecord::Size} * count));
                const std::size_t textsFrom = static_cast<std::size_t>(recordsEnd - origin);
                if (bytes.size() > textsFrom)
                    hasher.add(std::string_view(read + textsFrom, bytes.size() - textsFrom));
                hash = hasher.hash();
            } catch (const std::bad_alloc&) {
                // Not known, as for a file that cannot be read again.
            }
        } else {
            hash = contentHash(std::string_view(read, bytes.size()));
        }
    }

    // The texts are built aside; the table changes only once all of them exist.
    try {
        LoadedTexts texts(bytes.take(), static_cast<std::size_t>(textData - origin), records,
                          count);
        if (ownSlots)
            table.replaceWithLoaded(std::move(slots), count, std::move(texts));
        else
            table.replaceWithLoaded(records, count, std::move(texts));
        std::memcpy(readHeader_, header, HeaderSize);
        readFileSize_ = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
        readStatus_ = info;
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
        for (off_t at = 0;;) {
            const ssize_t got = files_->pread(fd, piece.data(), Piece, at);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return std::nullopt;
            if (got == 0)
                return hasher.hash();
            hasher.add(std::string_view(piece.data(), static_cast<std::size_t>(got)));
            at += static_cast<off_t>(got);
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
    if (FileResult sized = tableFormSize(table, size); !sized.ok()) {
        abandon();
        return sized;
    }
    setFormOffsets(table);
    fileHash_.reset();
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
    if (result.ok())
        (void)writeTableForm(table, [&](std::string_view piece) {
            if (hasher)
                hasher->add(piece);
            result = save.write(piece);
            return result.ok();
        });
    if (result.ok())
        result = save.commit();
    if (result.ok() && hasher)
        fileHash_ = hasher->hash();
    abandon();
    return result;
}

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
