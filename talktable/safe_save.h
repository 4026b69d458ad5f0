#pragma once

#include "talktable/file_result.h"
#include "talktable/file_system.h"
#include "talktable/rollback_journal.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace parley::talktable {

// Writes any bytes as the whole new content of a file without ever leaving the file neither
// old nor new, and without losing what surrounds it. The content may come whole or in pieces
// of any size, so that a large output never has to be held in memory at once:
//
//     SafeSave save;                                  // or SafeSave save(files, journal)
//     FileResult result = save.open(path);            // may carry a note(): show it
//     if (result.ok()) result = save.expectSize(n);   // optional: the length, when known
//     while (result.ok() && more) result = save.write(piece);
//     if (result.ok()) result = save.commit();        // only now is the save done
//
// A failure is final: the save is over, the file is as the failure says, and every later
// write() or commit() answers the same failure. A SafeSave dropped before commit() gives up
// the save and leaves the old file as it was. saveBytes() does the whole round for one block.
//
// The way a save goes is chosen at open(). Normally the content goes to a new file beside the
// target (unnamed where the file system allows), flushed to disk, and replaces the target by
// rename only once every byte is in. Where a new file could not take the old one's place
// unchanged (hard links, an owner or group the saver cannot give, attributes or ACLs that
// cannot be copied, a folder that refuses new files), the file is written in place: room is
// reserved first when the length is known, the old content goes to a rollback journal (synced)
// before any byte changes, and it is written back when a later step fails; a journal left by
// a save that was cut short puts the old bytes back the next time the file is opened or saved.
// A symbolic link is followed to the file it names, which is the one replaced or written.
//
// Every save of an existing file holds an exclusive lock on it (flock) from open() to the end,
// waiting a little for another saver, so that two saves never mix; readers of this program
// take the shared lock.
class SafeSave {
public:
    SafeSave(); // on the real file system, with the standard journal
    explicit SafeSave(FileSystem& files, RollbackJournal journal = RollbackJournal::standard());
    ~SafeSave();
    SafeSave(const SafeSave&) = delete;
    SafeSave& operator=(const SafeSave&) = delete;

    // How long open() waits for another saver's lock (LockWait unless told).
    void waitForOtherSavers(std::chrono::milliseconds wait) noexcept { lockWait_ = wait; }

    // Fails with CannotOpen when the file can neither be replaced nor be written in place,
    // with WriteFailed when no new file can be made for a reason that writing in place would
    // meet too (no space, quota, read-only file system, I/O error), and with Busy when another
    // saver holds the file. Nothing on disk that the user owns has changed at that point (but
    // for a cut-short save's journal played back, which the note() tells). `retry` is said
    // when a file written in place is left torn: where the content still is.
    [[nodiscard]] FileResult
    open(const std::string& path,
         std::string_view retry = "Write it again, here or to another file.");
    // The content will be `size` bytes long: room is reserved for them up front and a file-size
    // limit refuses them before a byte of the file changes. Optional; only before the first
    // write().
    [[nodiscard]] FileResult expectSize(std::uint64_t size);
    // The next bytes of the content; small pieces are gathered into large writes.
    [[nodiscard]] FileResult write(std::string_view bytes);
    // Puts the content in place, on disk. Fails with WriteFailed: the target as it was before,
    // unless fileDamaged() says that a file written in place could not be given its old content
    // back (its journal then does so when the file is next opened or saved).
    [[nodiscard]] FileResult commit();
    // Gives the save up, leaving the old file; nothing when no save is open.
    void abandon() noexcept;

private:
    struct State;

    [[nodiscard]] int createNewFile(const std::string& target, mode_t mode);
    [[nodiscard]] bool takeOverAttributes(int fd, const std::string& target,
                                          const struct stat& old);
    [[nodiscard]] FileResult prepareInPlace(bool sized, std::uint64_t size);
    [[nodiscard]] FileResult fail(FileResult failure);
    [[nodiscard]] FileResult restoreInPlace(const std::string& step, int error);
    [[nodiscard]] FileResult commitReplacing();
    [[nodiscard]] FileResult commitInPlace();

    FileSystem* files_;
    RollbackJournal journal_;
    std::chrono::milliseconds lockWait_;
    std::unique_ptr<State> state_;
};

// One whole save of `bytes` to `path` as SafeSave makes it.
[[nodiscard]] FileResult saveBytes(const std::string& path, std::string_view bytes,
                                   FileSystem& files = posixFileSystem());

} // namespace parley::talktable
