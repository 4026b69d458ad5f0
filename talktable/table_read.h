#pragma once

#include "talktable/entry_record.h"
#include "talktable/file_result.h"
#include "talktable/page_buffer.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace parley::talktable {

class FileSystem;

// The steps that reading a table and inspecting one share: the header and records first, then
// the byte ranges that the records say hold texts.

// Texts this close together are read in one go: a few bytes more cost less than a read more.
inline constexpr std::uint64_t ReadAcross = std::uint64_t{64} << 10;

// A stretch of the file to read.
struct Span {
    std::uint64_t start;
    std::uint64_t end;
};

// Reads `size` bytes at `at` into `into` until they are in or the file ends; `got` says how
// many came. False with errno set for a failed read.
[[nodiscard]] bool readAt(FileSystem& files, int fd, char* into, std::size_t size, std::uint64_t at,
                          std::size_t& got);

// Sorts the `count` spans by their starts and joins those that overlap or lie within
// ReadAcross of each other, in place; answers how many are left.
[[nodiscard]] std::size_t joinSpans(Span* spans, std::size_t count);

// The stretches that the texts of `count` records name, from `from` on (what lies before is
// read already), sorted, with the ones close together joined, in `room` (pages of their own,
// like the file's bytes). Answers how many there are. Throws std::bad_alloc.
[[nodiscard]] std::size_t textSpans(PageBuffer& room, const unsigned char* records,
                                    std::uint32_t count, std::uint64_t textData,
                                    std::uint64_t from);

// The bytes of a file read so far, in one block that grows as they arrive (realloc moves large
// blocks by remapping, not copying). Byte i of the block is the file's byte origin() + i.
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
    [[nodiscard]] std::uint64_t origin() const noexcept { return origin_; }
    // Whether every byte up to size() was read (for a block from `covered` on, every byte from
    // there): no stretch left zero between the texts.
    [[nodiscard]] bool whole() const noexcept { return whole_; }
    // The bytes, in pages of their own: a file whose texts lie in order becomes the table's
    // block of texts. The buffer is empty afterwards.
    [[nodiscard]] PageBuffer take() noexcept {
        size_ = 0;
        return std::move(pages_);
    }

    // Reads until `want` bytes are in or the file ends (a block from the file's start only).
    // `expected` is the size the file says it has: room is made for that much (never beyond
    // `want`) at once, and grows only for a file that turns out longer. False with errno set
    // for a failed read, ENOMEM for no room.
    bool readUpTo(FileSystem& files, int fd, std::uint64_t want, std::uint64_t expected);

    // Reads the byte ranges `spans` (file offsets, sorted, apart from each other, none before
    // the block's end) into their places, so that the block covers the file up to `end`: the
    // bytes between them stay zero and cost no memory. `fileEnd` becomes where the file turned
    // out to end, or `end`. False with errno set for a failed read, ENOMEM for no room.
    bool readSpans(FileSystem& files, int fd, const Span* spans, std::size_t spanCount,
                   std::uint64_t end, std::uint64_t& fileEnd);

private:
    PageBuffer pages_;
    std::size_t size_ = 0;
    std::uint64_t origin_ = 0;
    bool whole_ = true;
};

// What the header and records of a file say.
struct RecordsRead {
    std::uint32_t count = 0;
    std::uint64_t textData = 0;   // where the header says the text data starts
    std::uint64_t recordsEnd = 0; // 20 + 40 count
    std::uint64_t textsEnd = 0;   // the end of the text that ends last, 0 without texts
    std::uint64_t fileSize = 0;   // as the file said when the read began
    // Each text starts after the records, and where the one before it ended or later.
    bool inOrder = true;
    unsigned char header[HeaderSize] = {};
    // The records where they were read into slots of their own (whose pages stay where they
    // are as the slots move), else null: they lie in the file's bytes.
    const unsigned char* slotRecords = nullptr;
    [[nodiscard]] bool ownSlots() const noexcept { return slotRecords != nullptr; }
    [[nodiscard]] const unsigned char* records(const ReadBuffer& bytes) const noexcept {
        return ownSlots() ? slotRecords : bytes.data() + HeaderSize;
    }
};

// Reads the header and the records of the open file `fd` into `bytes` (which must be empty)
// and checks what they say: the count, the records inside the file, the texts' total. Fails
// with ReadFailed or NotTalkTable, with the reasons a person is given.
// Given `slots` (which it fills with EntryTable::freshRecordSlots), a file whose texts lie
// after its records, as every save writes them, has its records read into those instead
// (read.ownSlots()): `bytes` then holds the file from recordsEnd - count on, the room before
// the texts taking the zero byte each text gets as it moves down (see LoadedTexts), so that
// no record is copied and no page touched twice.
[[nodiscard]] FileResult readRecords(FileSystem& files, int fd, ReadBuffer& bytes,
                                     RecordsRead& read, PageBuffer* slots = nullptr);

// The refusals of what the header and records say, worded for a person.
[[nodiscard]] FileResult headerTooShort(std::size_t fileSize);
[[nodiscard]] FileResult tooManyEntries(std::uint32_t count);
[[nodiscard]] FileResult recordsPastEnd(std::uint32_t count, std::uint64_t recordsEnd,
                                        std::size_t fileSize);
[[nodiscard]] FileResult textsTooLarge(std::uint64_t totalTextSize);
[[nodiscard]] FileResult textPastEnd(std::uint32_t entry);

// ReadFailed for errno `error` (ENOMEM: not enough memory to read the file).
[[nodiscard]] FileResult readFailure(int error);

// The refusal of the first entry of `read` whose text lies past `fileEnd`, where the file
// turned out to end; success when there is none.
[[nodiscard]] FileResult textsInside(const unsigned char* records, const RecordsRead& read,
                                     std::uint64_t fileEnd);

} // namespace parley::talktable
