#include "talktable/table_read.h"

#include "talktable/entry_table.h"
#include "talktable/file_system.h"
#include "talktable/table_form.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <span>
#include <string>
#include <sys/stat.h>

namespace parley::talktable {

namespace {

// Reads ask for at least this much at a time while a file turns out longer than it said.
constexpr std::size_t MinReadRoom = 4096;

// A file as large as this is read in growing steps instead.
constexpr std::uint64_t MaxReservedRoom = std::uint64_t{1} << 30;

// Room of `size` bytes, or none where the system will not give that much at once.
PageBuffer reserved(std::uint64_t size) noexcept {
    try {
        return PageBuffer(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return {};
    }
}

FileResult notTalkTable(std::string reason) {
    return FileResult::failure(FileStatus::NotTalkTable, std::move(reason));
}

} // namespace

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

std::size_t joinSpans(Span* spans, std::size_t count) {
    // A file as a save writes it has them in order already.
    const auto earlier = [](const Span& a, const Span& b) { return a.start < b.start; };
    if (!std::is_sorted(spans, spans + count, earlier))
        std::sort(spans, spans + count, earlier);
    std::size_t kept = 0;
    for (std::size_t k = 0; k < count; ++k) {
        if (kept > 0 && spans[k].start <= spans[kept - 1].end + ReadAcross)
            spans[kept - 1].end = std::max(spans[kept - 1].end, spans[k].end);
        else
            spans[kept++] = spans[k];
    }
    return kept;
}

std::size_t textSpans(PageBuffer& room, const unsigned char* records, std::uint32_t count,
                      std::uint64_t textData, std::uint64_t from) {
    if (count == 0)
        return 0;
    room = PageBuffer(std::size_t{count} * sizeof(Span));
    auto* const spans = reinterpret_cast<Span*>(room.data());
    std::size_t used = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned char* record = records + std::size_t{EntryRecord::Size} * i;
        const std::uint64_t size = loadLittle32(record + EntryRecord::StringSizeAt);
        const std::uint64_t start = textData + loadLittle32(record + EntryRecord::StringOffsetAt);
        if (size > 0 && start + size > from)
            spans[used++] = Span{std::max(start, from), start + size};
    }
    return joinSpans(spans, used);
}

bool ReadBuffer::readUpTo(FileSystem& files, int fd, std::uint64_t want, std::uint64_t expected) {
    while (size_ < want) {
        if (size_ == pages_.size()) {
            std::uint64_t next =
                std::max<std::uint64_t>(pages_.size() * std::uint64_t{2}, std::min(expected, want));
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

bool ReadBuffer::readSpans(FileSystem& files, int fd, const Span* spans, std::size_t spanCount,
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
        const auto want = static_cast<std::size_t>(span.end - span.start);
        std::size_t got = 0;
        if (!readAt(files, fd, pages_.data() + (span.start - origin_), want, span.start, got))
            return false;
        if (got < want) {
            fileEnd = span.start + got;
            size_ = static_cast<std::size_t>(end - origin_);
            whole_ = false;
            return true;
        }
    }
    if (covered != end)
        whole_ = false;
    size_ = static_cast<std::size_t>(end - origin_);
    return true;
}

FileResult headerTooShort(std::size_t fileSize) {
    return notTalkTable("The file is only " + std::to_string(fileSize) +
                        " bytes long, shorter than the 20-byte header of a talk table.");
}

FileResult tooManyEntries(std::uint32_t count) {
    return notTalkTable("The file says it holds " + std::to_string(count) +
                        " entries; a talk table holds at most " + std::to_string(MaxEntries) + ".");
}

FileResult recordsPastEnd(std::uint32_t count, std::uint64_t recordsEnd, std::size_t fileSize) {
    return notTalkTable("The file ends inside its entry records: " + std::to_string(count) +
                        " records need " + std::to_string(recordsEnd) + " bytes, the file has " +
                        std::to_string(fileSize) + ".");
}

FileResult textsTooLarge(std::uint64_t totalTextSize) {
    return notTalkTable("The texts of the file add up to " + std::to_string(totalTextSize) +
                        " bytes, more than a talk table can address.");
}

FileResult textPastEnd(std::uint32_t entry) {
    return notTalkTable("The text of entry " + std::to_string(entry) +
                        " lies past the end of the file.");
}

FileResult readFailure(int error) {
    if (error == ENOMEM)
        return FileResult::failure(FileStatus::ReadFailed,
                                   "There is not enough memory to read the file.");
    return FileResult::failure(FileStatus::ReadFailed, std::strerror(error));
}

FileResult readRecords(FileSystem& files, int fd, ReadBuffer& bytes, RecordsRead& read,
                       PageBuffer* slots) {
    // The header says how many records follow, and the records which bytes hold texts: each
    // step reads only what the one before says is needed, so a huge file that claims little,
    // one that never ends, or one whose texts lie far apart, costs no more than what it claims.
    read = RecordsRead{};
    struct stat info {};
    if (files.fstat(fd, &info) == 0 && info.st_size > 0)
        read.fileSize = static_cast<std::uint64_t>(info.st_size);
    const std::uint64_t expected = read.fileSize;

    if (!bytes.readUpTo(files, fd, HeaderSize, expected))
        return readFailure(errno);
    if (bytes.size() < HeaderSize)
        return headerTooShort(bytes.size());
    std::memcpy(read.header, bytes.data(), HeaderSize);
    const std::uint32_t count = loadLittle32(read.header + HeaderCountAt);
    if (count > MaxEntries)
        return tooManyEntries(count);
    const std::uint64_t recordsEnd = HeaderSize + std::uint64_t{EntryRecord::Size} * count;
    // Offsets and sizes come from the file as they stand, so all sums are done in 64 bits.
    const std::uint64_t textData = loadLittle32(read.header + HeaderTextDataAt);
    const unsigned char* records = nullptr;
    // Texts after the records (every saved file): the records go straight into slots that
    // become the table's, and what follows them into a block of its own.
    if (slots != nullptr && count > 0 && textData >= recordsEnd) {
        const std::size_t recordsSize = std::size_t{EntryRecord::Size} * count;
        std::size_t got = 0;
        try {
            *slots = EntryTable::freshRecordSlots();
        } catch (const std::bad_alloc&) {
            return readFailure(ENOMEM);
        }
        if (!readAt(files, fd, slots->data(), recordsSize, HeaderSize, got))
            return readFailure(errno);
        if (got < recordsSize)
            return recordsPastEnd(count, recordsEnd, HeaderSize + got);
        records = reinterpret_cast<const unsigned char*>(slots->data());
        read.slotRecords = records;
        bytes = ReadBuffer(recordsEnd - count, recordsEnd);
    } else {
        if (!bytes.readUpTo(files, fd, recordsEnd, expected))
            return readFailure(errno);
        if (recordsEnd > bytes.size())
            return recordsPastEnd(count, recordsEnd, bytes.size());
        records = bytes.data() + HeaderSize;
    }

    std::uint64_t totalTextSize = 0;
    std::uint64_t textsEnd = 0;
    std::uint64_t previousEnd = recordsEnd;
    bool inOrder = true;
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned char* record = records + std::size_t{EntryRecord::Size} * i;
        const std::uint64_t textSize = loadLittle32(record + EntryRecord::StringSizeAt);
        // An empty text takes no byte from anywhere, so where it points does not matter.
        if (textSize > 0) {
            const std::uint64_t start =
                textData + loadLittle32(record + EntryRecord::StringOffsetAt);
            inOrder = inOrder && start >= previousEnd;
            previousEnd = start + textSize;
            textsEnd = std::max(textsEnd, start + textSize);
        }
        totalTextSize += textSize;
    }
    // Overlapping texts could otherwise make a small file ask for terabytes.
    if (totalTextSize > MaxTextDataSize)
        return textsTooLarge(totalTextSize);
    read.count = count;
    read.textData = textData;
    read.recordsEnd = recordsEnd;
    read.textsEnd = textsEnd;
    read.inOrder = inOrder;
    return FileResult::success();
}

FileResult textsInside(const unsigned char* records, const RecordsRead& read,
                       std::uint64_t fileEnd) {
    if (read.textsEnd <= fileEnd)
        return FileResult::success();
    for (std::uint32_t i = 0; i < read.count; ++i) {
        const unsigned char* record = records + std::size_t{EntryRecord::Size} * i;
        const std::uint64_t textSize = loadLittle32(record + EntryRecord::StringSizeAt);
        const std::uint64_t textAt =
            read.textData + loadLittle32(record + EntryRecord::StringOffsetAt);
        if (textSize > 0 && textAt + textSize > fileEnd)
            return textPastEnd(i);
    }
    return FileResult::success();
}

} // namespace parley::talktable
