#pragma once

#include "talktable/entry_table.h"
#include "talktable/file_result.h"

#include <memory>
#include <string>

namespace parley::talktable {

class FileSystem;

// Reads and writes whole "TLK V3.0" files in two steps, open then transfer, so that a caller
// can show its status in between. Holds at most one open file, from a successful open to the
// end of the transfer that follows it.
//
// Reading checks the whole file before the table changes: a refused file leaves the table's
// count, records and texts as they were. Writing goes to a new file beside the target that
// replaces it only once every byte is on disk, so a failed save leaves the old file whole.
class TalkTableFile {
public:
    TalkTableFile();                           // on the real file system
    explicit TalkTableFile(FileSystem& files); // on an injected one (tests)
    ~TalkTableFile();
    TalkTableFile(const TalkTableFile&) = delete;
    TalkTableFile& operator=(const TalkTableFile&) = delete;

    // Fails with CannotOpen when the file cannot be opened for reading.
    [[nodiscard]] FileResult openForReading(const std::string& path);
    // Only right after a successful openForReading. Fails with ReadFailed or NotTalkTable,
    // leaving the table untouched; on success the table holds the file's entries.
    [[nodiscard]] FileResult readInto(EntryTable& table);

    // A symbolic link is followed to the file it names, which is the one replaced. Where no
    // new file can be made beside that file but the file itself may be written, it is written
    // in place (every failure is still reported, but the old content cannot be kept).
    // Fails with CannotOpen when the file can neither be created beside the target nor be
    // written in place. Nothing on disk that the user owns has changed at that point.
    [[nodiscard]] FileResult openForWriting(const std::string& path);
    // Only right after a successful openForWriting. Recomputes every stringOffset in the
    // table and writes the whole table; fails with TooLarge (nothing written) or WriteFailed
    // (the target as it was before).
    [[nodiscard]] FileResult writeFrom(EntryTable& table);

private:
    struct State;

    // Closes whatever is open; a new file that has not replaced its target is removed.
    void abandon() noexcept;
    [[nodiscard]] FileResult readWholeFile(int fd, EntryTable& table);
    [[nodiscard]] FileResult writeTable(const EntryTable& table);
    void syncFolder(const std::string& folder) noexcept;

    FileSystem* files;
    std::unique_ptr<State> state;
};

} // namespace parley::talktable
