/*
 * Lays an entry table out as file bytes: a header, one record per entry, then the texts end to
 * end. The size check comes first, because its limit is what lets the other two functions add up
 * offsets in 32 bits. Writing sets the offsets in copies and leaves the table as it was; a
 * separate pass puts the same offsets into the table itself.
 */
#include "talktable/table_form.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace parley::talktable {

namespace {

// Records are handed over this many at a time, with their offsets set in a copy.
constexpr std::uint32_t RecordsPerPiece = 256;

} // namespace

FileResult tableFormSize(const EntryTable& table, std::uint64_t& size) {
    const std::uint32_t count = table.entryCount();
    // 64 bits wide, so that the sum of 32-bit sizes cannot wrap before it is compared with the
    // limit.
    std::uint64_t totalTextSize = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        totalTextSize += table.entryRecord(i).stringSize();
    if (totalTextSize > MaxTextDataSize)
        return FileResult::failure(
            FileStatus::TooLarge, "The texts add up to " + std::to_string(totalTextSize) +
                                      " bytes, more than the 4294967295 a talk table can address.");
    size = HeaderSize + std::uint64_t{EntryRecord::Size} * count + totalTextSize;
    return FileResult::success();
}

bool writeTableForm(const EntryTable& table, const std::function<bool(std::string_view)>& write) {
    const std::uint32_t count = table.entryCount();
    // Zeroed, so that header bytes not stored below go out as zero.
    unsigned char header[HeaderSize] = {};
    std::memcpy(header, Signature, sizeof Signature);
    storeLittle32(header + HeaderCountAt, count);
    storeLittle32(header + HeaderTextDataAt,
                  static_cast<std::uint32_t>(HeaderSize + std::size_t{EntryRecord::Size} * count));
    if (!write({reinterpret_cast<const char*>(header), sizeof header}))
        return false;

    // Fits in 32 bits: the caller has checked the size.
    std::uint32_t offset = 0;
    unsigned char piece[std::size_t{EntryRecord::Size} * RecordsPerPiece];
    for (std::uint32_t first = 0; first < count; first += RecordsPerPiece) {
        // The last piece may be shorter: 600 entries go out as 256, 256 and 88.
        const std::uint32_t inPiece = std::min(RecordsPerPiece, count - first);
        for (std::uint32_t k = 0; k < inPiece; ++k) {
            EntryRecord record = table.entryRecord(first + k);
            // Offsets count from the start of the text data: sizes 5, 0 and 7 get 0, 5 and 5.
            record.setStringOffset(offset);
            offset += record.stringSize();
            std::memcpy(piece + std::size_t{EntryRecord::Size} * k, record.bytes.data(),
                        EntryRecord::Size);
        }
        if (!write(
                {reinterpret_cast<const char*>(piece), std::size_t{EntryRecord::Size} * inPiece}))
            return false;
    }
    // Must keep the records' entry order, since each offset is the sum of the sizes before it.
    for (std::uint32_t i = 0; i < count; ++i)
        if (!write(table.entryTextBytes(i)))
            return false;
    return true;
}

void setFormOffsets(EntryTable& table) {
    std::uint32_t offset = 0;
    for (std::uint32_t i = 0; i < table.entryCount(); ++i) {
        // Has to add up just as writeTableForm does, or the table would disagree with the written
        // file.
        table.entryRecord(i).setStringOffset(offset);
        offset += table.entryRecord(i).stringSize();
    }
}

} // namespace parley::talktable
