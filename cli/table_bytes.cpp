#include "cli/table_bytes.h"

#include <cstring>

namespace parley::tlktool {

void writeTableBytes(EntryTable& table, OutputSink& sink) {
    using talktable::EntryRecord;
    const std::uint32_t count = table.entryCount();
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        total += table.entryRecord(i).stringSize();
    if (total > 0xFFFFFFFFu)
        throw Failure("The texts add up to " + std::to_string(total) +
                      " bytes, more than the 4294967295 a talk table can address.");
    std::uint32_t offset = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        table.entryRecord(i).setStringOffset(offset);
        offset += table.entryRecord(i).stringSize();
    }

    ChunkedOutput out(sink);
    std::uint8_t header[talktable::HeaderSize] = {};
    std::memcpy(header, talktable::Signature, sizeof talktable::Signature);
    talktable::storeLittle32(header + 12, count);
    talktable::storeLittle32(
        header + 16,
        static_cast<std::uint32_t>(talktable::HeaderSize + std::size_t{EntryRecord::Size} * count));
    out.append(reinterpret_cast<const char*>(header), sizeof header);
    for (std::uint32_t i = 0; i < count; ++i)
        out.append(reinterpret_cast<const char*>(table.entryRecord(i).bytes.data()),
                   EntryRecord::Size);
    for (std::uint32_t i = 0; i < count; ++i)
        out.append(table.entryTextBytes(i));
    out.finish();
}

} // namespace parley::tlktool
