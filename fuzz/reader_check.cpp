/*
 * Runs arbitrary bytes through the talk-table reader and compares its verdict with one worked out
 * here from the header and records. checkReaderOn loads the bytes over a table that already has
 * content. A refusal must leave that content alone; an accepted file goes on to checkLoaded, which
 * compares table and bytes, and then to checkSaveCycle, which saves, reloads and saves again. The
 * order matters, because checkLoaded reads the bytes without bounds checks and relies on
 * consistentWithHeader having passed.
 */
#include "fuzz/reader_check.h"

#include "fuzz/table_content.h"
#include "talktable/talk_table_file.h"
#include "tests/talktable/memory_file_system.h"

#include <cstdint>
#include <cstring>

namespace parley::fuzz {

namespace {

using talktable::EntryRecord;
using talktable::EntryTable;
using talktable::FileStatus;
using talktable::MaxEntries;
using talktable::TalkTableFile;

// Reads four bytes, lowest first: 2C 01 00 00 gives 300. The cast to unsigned char keeps bytes
// from 80 up from being sign-extended into the higher bits. The caller makes sure that at + 4 lies
// within the bytes.
std::uint32_t load32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

// What the reader must decide, worked out on its own from the format's rules.
bool consistentWithHeader(std::string_view bytes) {
    if (bytes.size() < 20)
        return false;
    const std::uint64_t count = load32(bytes, 12);
    // Records start at byte 20 and take 40 bytes each, so a count of 2 needs at least 100 bytes.
    if (count > MaxEntries || 20 + 40 * count > bytes.size())
        return false;
    const std::uint64_t textData = load32(bytes, 16);
    std::uint64_t total = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::size_t record = static_cast<std::size_t>(20 + 40 * i);
        const std::uint64_t size = load32(bytes, record + 32);
        // Added up in 64 bits, so three large 32-bit values cannot wrap round to an end that seems
        // to fit. An entry of size 0 may carry any offset.
        const std::uint64_t end = textData + load32(bytes, record + 28) + size;
        if (size > 0 && end > bytes.size())
            return false;
        total += size;
    }
    // Entries may point at the same bytes, so the sizes can add up to more than the file holds;
    // their sum has a limit of its own, what 32 bits can count.
    return total <= 0xFFFFFFFFu;
}

std::string checkLoaded(const EntryTable& table, std::string_view bytes) {
    const std::uint32_t count = load32(bytes, 12);
    if (table.entryCount() != count || count > MaxEntries)
        return "the table does not hold the file's entry count";
    if (std::string problem = textsProblem(table); !problem.empty())
        return problem;
    const std::uint64_t textData = load32(bytes, 16);
    for (std::uint32_t i = 0; i < count; ++i) {
        const EntryRecord& record = table.entryRecord(i);
        const std::size_t at = 20 + std::size_t{40} * i;
        if (std::memcmp(record.bytes.data(), bytes.data() + at, EntryRecord::Size) != 0)
            return "record " + std::to_string(i) + " differs from the file's";
        // An empty text may have an offset far past the end of the file, where substr would throw.
        if (record.stringSize() == 0)
            continue;
        const std::size_t textAt = static_cast<std::size_t>(textData + record.stringOffset());
        if (table.entryTextBytes(i) != bytes.substr(textAt, record.stringSize()))
            return "the text of entry " + std::to_string(i) + " differs from the file's";
    }
    return {};
}

// Tables are big and made once: every check starts by emptying them, and slots beyond the
// count are never part of a table, whatever an earlier check left in them.
EntryTable& emptied(EntryTable& table) {
    table.removeAllEntries();
    return table;
}

EntryTable& loadedTable() {
    static EntryTable table;
    return emptied(table);
}

EntryTable& reloadedTable() {
    static EntryTable table;
    return emptied(table);
}

std::string checkSaveCycle(testing::MemoryFileSystem& files, EntryTable& table) {
    TalkTableFile file(files);
    if (!file.openForWriting("saved.tlk").ok() || !file.writeFrom(table).ok())
        return "a loaded table could not be saved";
    const std::string saved = *files.file("saved.tlk");
    // The written form has texts packed after the records, with shared bytes written once per
    // entry. Two texts of 3 and 5 bytes give 20 + 80 + 8 = 108 bytes, with the text data starting
    // at 100.
    std::uint64_t expectedSize = 20 + std::uint64_t{40} * table.entryCount();
    for (std::uint32_t i = 0; i < table.entryCount(); ++i)
        expectedSize += table.entryRecord(i).stringSize();
    if (saved.size() != expectedSize || saved.compare(0, 8, "TLK V3.0") != 0 ||
        load32(saved, 8) != 0 || load32(saved, 16) != 20 + 40 * table.entryCount())
        return "the saved file does not have the written form";

    EntryTable& reloaded = reloadedTable();
    if (!file.openForReading("saved.tlk").ok() || !file.readInto(reloaded).ok())
        return "a saved file could not be loaded again";
    // Whole records are compared, string offsets included, and the table's content is taken after
    // its save. To pass, the table must by now carry the offsets that were written.
    if (contentOf(reloaded) != contentOf(table))
        return "a saved file loads as a different table";
    if (!file.openForWriting("again.tlk").ok() || !file.writeFrom(reloaded).ok())
        return "a reloaded table could not be saved";
    if (*files.file("again.tlk") != saved)
        return "saving a reloaded table gives different bytes";
    return {};
}

} // namespace

std::string checkReaderOn(std::string_view bytes) {
    testing::MemoryFileSystem files;
    files.setFile("input.tlk", std::string(bytes));

    // Entries already in the table show whether a refused file leaves it alone.
    EntryTable& table = loadedTable();
    table.appendBlankEntry();
    table.setMiscName(0, "held");
    table.setEntryText(0, "held before loading");
    table.appendBlankEntry();
    const TableContent before = contentOf(table);

    TalkTableFile file(files);
    if (!file.openForReading("input.tlk").ok())
        return "an existing file could not be opened";
    const talktable::FileResult result = file.readInto(table);
    if (files.openCount() != 0)
        return "a file was left open after reading";
    const bool consistent = consistentWithHeader(bytes);

    if (!result.ok()) {
        // The input exists and sits in memory, so the bytes themselves are the one accepted ground
        // for a refusal.
        if (result.status() != FileStatus::NotTalkTable || result.reason().empty())
            return "a refusal does not say the file is not a talk table";
        if (consistent)
            return "a file consistent with its header was refused: " + result.reason();
        if (contentOf(table) != before)
            return "a refused file changed the table";
        return {};
    }
    if (!consistent)
        return "a file inconsistent with its header was loaded";
    if (std::string problem = checkLoaded(table, bytes); !problem.empty())
        return problem;
    if (std::string problem = checkSaveCycle(files, table); !problem.empty())
        return problem;
    // The three files are input.tlk, saved.tlk and again.tlk; a temporary file left by a save
    // would raise the count.
    if (files.openCount() != 0 || files.fileCount() != 3)
        return "saving left a file open or a stray file behind";
    return {};
}

} // namespace parley::fuzz
