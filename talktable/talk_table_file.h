#pragma once

#include "talktable/entry_table.h"
#include "talktable/file_result.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace parley::talktable {

class FileSystem;

// Reads and writes whole "TLK V3.0" files in two steps, open then transfer, so that a caller
// can show its status in between. Any other file a program writes (an export, say) goes
// through the same safe save with writeBytes. Holds at most one open file, from a successful open
// to the end of the transfer that follows it.
//
// Reading reads only what the header and records say the texts need, and checks it all before
// the table changes: a refused file leaves the table's count, records and texts as they were.
// Writing goes to a new file beside the target that replaces it only once every byte is on
// disk, so a failed save leaves the old file whole. Where a new file could not take the old
// one's place unchanged (hard links, an owner or group the saver cannot give, attributes or
// ACLs that cannot be copied, a folder that refuses new files), the file is written in place:
// room is reserved first and the old content is written back when a later step fails.
class TalkTableFile {
public:
    TalkTableFile();                           // on the real file system
    explicit TalkTableFile(FileSystem& files); // on an injected one (tests)
    ~TalkTableFile();
    TalkTableFile(const TalkTableFile&) = delete;
    TalkTableFile& operator=(const TalkTableFile&) = delete;

    // Fails with CannotOpen when the file cannot be opened for reading or is not a regular
    // file (a FIFO or device is refused without blocking).
    [[nodiscard]] FileResult openForReading(const std::string& path);
    // Only right after a successful openForReading. Fails with ReadFailed or NotTalkTable,
    // leaving the table untouched; on success the table holds the file's entries.
    [[nodiscard]] FileResult readInto(EntryTable& table);

    // A symbolic link is followed to the file it names, which is the one replaced or written.
    // Fails with CannotOpen when the file can neither be replaced nor be written in place, and
    // with WriteFailed when no new file can be made for a reason that writing in place would
    // meet too (no space, quota, read-only file system, I/O error). Nothing on disk that the
    // user owns has changed at that point.
    [[nodiscard]] FileResult openForWriting(const std::string& path);
    // Only right after a successful openForWriting. Recomputes every stringOffset in the
    // table and writes the whole table; fails with TooLarge (nothing written) or WriteFailed:
    // the target as it was before, unless fileDamaged() says that a file written in place
    // could not be given its old content back.
    [[nodiscard]] FileResult writeFrom(EntryTable& table);
    // Only right after a successful openForWriting. Writes exactly `bytes` as the whole file,
    // as safely as writeFrom and with the same failures, TooLarge aside.
    [[nodiscard]] FileResult writeBytes(std::string_view bytes);

private:
    struct State;
    struct Content;

    // Closes whatever is open; a new file that has not replaced its target is removed.
    void abandon() noexcept;
    [[nodiscard]] FileResult readTable(int fd, EntryTable& table);
    // A new file for replacing `target`: unnamed where the file system allows, else named
    // beside it (kept in the state). -1 with errno set when neither can be made.
    [[nodiscard]] int createNewFile(const std::string& target, mode_t mode);
    [[nodiscard]] bool takeOverAttributes(int fd, const std::string& target,
                                          const struct stat& old);
    // Writes the content through whichever way openForWriting chose, then closes.
    [[nodiscard]] FileResult writeOpened(const Content& content);
    // The whole content at the open file's position.
    [[nodiscard]] bool writeContent(const Content& content, int& error);
    [[nodiscard]] FileResult writeReplacing(const Content& content);
    [[nodiscard]] FileResult writeInPlace(const Content& content);
    void syncFolder(const std::string& folder) noexcept;

    FileSystem* files;
    std::unique_ptr<State> state;
};

// The bytes writeFrom would write for `table`, byte for byte, in memory, without changing the
// table (each record's stringOffset is set in the copy as a save sets it). Fails with TooLarge
// as writeFrom does, and with WriteFailed when there is not enough memory for them.
[[nodiscard]] FileResult tableFileBytes(const EntryTable& table, std::string& bytes);

} // namespace parley::talktable
