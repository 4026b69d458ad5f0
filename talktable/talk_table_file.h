#pragma once

#include "talktable/entry_table.h"
#include "talktable/file_result.h"
#include "talktable/rollback_journal.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace parley::talktable {

class FileSystem;
struct FileIdentity; // talktable/file_identity.h
struct TableInspection;

// Reads and writes whole "TLK V3.0" files in two steps, open then transfer, so that a caller
// can show its status in between. Holds at most one open file, from a successful open to the
// end of the transfer that follows it.
//
// Reading reads the header, the records, and then only the byte ranges that the records say
// hold texts, and checks it all before the table changes: a refused file leaves the table's
// count, records and texts as they were. Writing goes through SafeSave (see there): a failed
// save leaves the old file whole.
class TalkTableFile {
public:
    TalkTableFile();                           // on the real file system
    explicit TalkTableFile(FileSystem& files); // on an injected one (tests), standard journal
    TalkTableFile(FileSystem& files, RollbackJournal journal);
    ~TalkTableFile();
    TalkTableFile(const TalkTableFile&) = delete;
    TalkTableFile& operator=(const TalkTableFile&) = delete;

    // Fails with CannotOpen when the file cannot be opened for reading or is not a regular
    // file (a FIFO or device is refused without blocking), and with Busy when a saver of this
    // program keeps writing it. A rollback journal that a cut-short save left is played back
    // (or set aside) first, and the result's note() says so.
    [[nodiscard]] FileResult openForReading(const std::string& path);
    // Only right after a successful openForReading. Fails with ReadFailed or NotTalkTable,
    // leaving the table untouched; on success the table holds the file's entries.
    [[nodiscard]] FileResult readInto(EntryTable& table);
    // Only right after a successful openForReading, instead of readInto: the file read once as
    // readInto reads it and refused where readInto would refuse it, but told about
    // (inspectTable) instead of loaded; the texts need not fit in memory.
    [[nodiscard]] FileResult inspectInto(TableInspection& inspection, bool codePage);
    // What the last successful readInto saw besides the table (for layoutOf): the header's
    // bytes and the file's length. Zero before any.
    [[nodiscard]] const unsigned char (&readHeader() const noexcept)[HeaderSize] {
        return readHeader_;
    }
    [[nodiscard]] std::uint64_t readFileSize() const noexcept { return readFileSize_; }
    // The file the last successful readInto read, as it was when the read began.
    [[nodiscard]] FileIdentity readIdentity() const noexcept;

    // Whether readInto and writeFrom also take the contentHash() of every byte of the file
    // they read or write, as they pass through memory. Off unless asked for.
    void hashContent(bool on) noexcept { hashContent_ = on; }
    // That hash after a successful readInto or writeFrom with hashContent on (for a read, of the
    // file's bytes as its size said when the read began); nothing otherwise, or when they could
    // not all be read.
    [[nodiscard]] std::optional<std::uint64_t> fileHash() const noexcept { return fileHash_; }

    // SafeSave::open, with its failures and note.
    [[nodiscard]] FileResult openForWriting(const std::string& path);
    // Only right after a successful openForWriting. Recomputes every stringOffset in the
    // table and writes the whole table; fails with TooLarge (nothing written) or as
    // SafeSave::commit does.
    [[nodiscard]] FileResult writeFrom(EntryTable& table);

private:
    struct State;

    // Closes whatever is open; a save not committed is given up.
    void abandon() noexcept;
    [[nodiscard]] FileResult readTable(int fd, EntryTable& table);
    // The hash of the whole open file read again through `fd` (for one whose bytes were not all
    // read: texts far apart, bytes no record names).
    [[nodiscard]] std::optional<std::uint64_t> hashWholeFile(int fd);

    FileSystem* files_;
    RollbackJournal journal_;
    std::unique_ptr<State> state_;
    unsigned char readHeader_[HeaderSize] = {};
    std::uint64_t readFileSize_ = 0;
    struct stat readStatus_ {};
    bool hashContent_ = false;
    std::optional<std::uint64_t> fileHash_;
};

// The bytes writeFrom would write for `table`, byte for byte, in memory, without changing the
// table (each record's stringOffset is set in the copy as a save sets it). Fails with TooLarge
// as writeFrom does, and with WriteFailed when there is not enough memory for them.
[[nodiscard]] FileResult tableFileBytes(const EntryTable& table, std::string& bytes);

} // namespace parley::talktable
