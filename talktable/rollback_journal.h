#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>

namespace parley::talktable {

class FileSystem;

// Where a file written in place keeps its old bytes until the new ones are on disk: one
// journal per file, named after its device and inode, in a folder of the user's own (the
// file's folder may be the very thing that refuses new files). A journal that is still there
// when the file is next opened or saved is "hot": its writer was cut short, and the file is
// given its old bytes back.
//
// A journal file: a 56-byte header (magic, device, inode, old length, block size, a hash of
// the old bytes, a hash of the header), the old bytes, then one 24-byte mark per block of new
// bytes that reached the file (where the block ends and its hash), one before the new length
// is set, and one before the old bytes start going back. The header and old bytes are synced
// before the file changes; the marks need not be, as they only serve to tell a file torn by
// this journal's writer from one that another program changed since.
class RollbackJournal {
public:
    RollbackJournal(FileSystem& files, std::string folder);
    // $XDG_STATE_HOME/parleybook/journal, or ~/.local/state/parleybook/journal, on the real
    // file system; no folder at all when neither variable leads anywhere.
    [[nodiscard]] static RollbackJournal standard();

    [[nodiscard]] FileSystem& files() const noexcept { return *files_; }
    [[nodiscard]] const std::string& folder() const noexcept { return folder_; }
    [[nodiscard]] std::string pathFor(dev_t device, ino_t inode) const;
    // Where that journal is made before it is whole.
    [[nodiscard]] std::string unfinishedPathFor(dev_t device, ino_t inode) const;
    // Whether a journal for that file exists, whole or not.
    [[nodiscard]] bool hotFor(dev_t device, ino_t inode) const;

private:
    FileSystem* files_;
    std::string folder_;
};

// The journal of one write in place, from before its first byte changes until its new bytes
// are synced (finish) or its old ones are back (restore, then finish). Dropped unfinished, it
// stays on disk: that is what puts the old bytes back later.
class JournalWriter {
public:
    explicit JournalWriter(const RollbackJournal& journal) : journal_(journal) {}
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    [[nodiscard]] bool begun() const noexcept { return fd_ >= 0; }
    [[nodiscard]] const std::string& path() const noexcept { return path_; }

    // Keeps the whole old content of the file open as `fd` on `files` (`info` its fstat) and
    // its length, synced. False with `failure` saying what failed ("... failed: reason.").
    [[nodiscard]] bool begin(FileSystem& files, int fd, const struct stat& info,
                             std::string& failure);
    // `size` new bytes, ending at `end`, reached the file. False with errno set.
    [[nodiscard]] bool written(const char* data, std::size_t size, std::uint64_t end);
    // The file's new length is about to be set: every block of the new content is in. False
    // with errno set (the length must then not be set).
    [[nodiscard]] bool settingLength(std::uint64_t length);
    // Puts the old bytes and length back into the file, synced. False with errno set: the
    // journal still gives them back later.
    [[nodiscard]] bool restore(FileSystem& files, int fd);
    // Removes the journal: the file holds either content whole, on disk.
    void finish() noexcept;
    // Closes the journal and leaves it where it is, hot.
    void keep() noexcept;

private:
    bool mark(std::uint64_t end, std::uint64_t hash) noexcept;

    const RollbackJournal& journal_;
    std::string path_;
    int fd_ = -1;
    std::uint64_t oldSize_ = 0;
    std::uint64_t marksAt_ = 0;
};

// Looks for a hot journal of the file at `openPath` on `files` (`info` its fstat, taken while
// the caller holds its exclusive lock), and deals with it: a journal that matches what its
// writer left is played back (the old bytes and length go back, synced) and removed; one that
// is damaged, or that the file no longer matches, is set aside under another name and never
// played. `shown` is the file's name for the note. Answers the note to show a person, empty
// when there was no journal or nothing to tell.
[[nodiscard]] std::string recoverJournal(const RollbackJournal& journal, FileSystem& files,
                                         const std::string& openPath, const struct stat& info,
                                         const std::string& shown);

} // namespace parley::talktable
