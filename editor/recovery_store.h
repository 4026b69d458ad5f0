#pragma once

#include "editor/recovery_record.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace parley::talktable {
class FileSystem;
}

namespace parley::editor {

// Where recovery copies live: $XDG_STATE_HOME/parleybook/recovery, with the default state
// home ~/.local/state. Empty when neither variable gives an absolute path.
[[nodiscard]] std::string recoveryFolder(const char* stateHome, const char* home);
// recoveryFolder() of this process's environment.
[[nodiscard]] std::string defaultRecoveryFolder();

// The process that writes copies: its id and a token of its start, so that a later process
// with the same id is another writer.
struct RecoveryWriter {
    std::int64_t pid = 0;
    std::string start; // hexadecimal digits

    // This process, with a fresh random token.
    [[nodiscard]] static RecoveryWriter thisProcess();
};

// A copy found in the folder.
struct StoredCopy {
    std::string recordName; // the record's file name in the folder
    RecoveryRecord record;
    bool own = false; // written by this store's process
};

// The recovery folder: copies of unsaved tables, each a talk-table file and a JSON record
// beside it, written so that neither is ever torn (a new file, synced, then renamed). Each
// writing process holds a lock file for as long as it runs; the copies of a process that still
// runs are never offered, changed or removed by another one. A copy or record that is damaged
// is set aside (renamed with ".damaged" appended) with a message; the files of another user
// are left alone. Every call is safe from any thread; calls run one at a time.
class RecoveryStore {
public:
    RecoveryStore(talktable::FileSystem& files, std::string folder, RecoveryWriter writer);
    ~RecoveryStore();
    RecoveryStore(const RecoveryStore&) = delete;
    RecoveryStore& operator=(const RecoveryStore&) = delete;

    // Makes the folder (mode 0700) where it is missing and takes this process's lock. False,
    // with the reason in `problem`, when no copy can be kept there.
    [[nodiscard]] bool open(std::string& problem);
    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] const std::string& folder() const noexcept { return folder_; }
    [[nodiscard]] const RecoveryWriter& writer() const noexcept { return writer_; }

    // Writes the copy of this process's table `slot` (its bytes, then its record, which gets
    // the copy's name, size and hash and this writer), replacing the slot's earlier copy only
    // once both are on disk. False with the reason when it could not be written; the slot's
    // earlier copy is then still whole.
    [[nodiscard]] bool write(std::uint64_t slot, std::string_view bytes, RecoveryRecord record,
                             std::string& problem);
    // Removes the slot's copy, when it has one.
    void removeSlot(std::uint64_t slot);
    // The slot a copy of this process was written for, or nothing for another process's copy.
    [[nodiscard]] std::optional<std::uint64_t> slotOf(const StoredCopy& copy) const;

    // The copies that can be brought back: those of processes that no longer run (this store
    // holds their lock from now on) and this process's own, newest first. What is damaged is
    // set aside, and each copy skipped adds one line to `problems`.
    [[nodiscard]] std::vector<StoredCopy> list(std::vector<std::string>& problems);
    // The copy's bytes, checked against its record. False, the copy set aside, with the reason
    // when they are not what the record says.
    [[nodiscard]] bool read(const StoredCopy& copy, std::string& bytes, std::string& problem);
    // Sets the copy aside as damaged (its bytes are no talk table, say).
    void setAside(const StoredCopy& copy, std::string_view why, std::string& problem);
    // Removes the copy and its record.
    void remove(const StoredCopy& copy);
    // Where the copy's talk-table file is.
    [[nodiscard]] std::string copyPath(const StoredCopy& copy) const {
        return path(copy.record.copy);
    }

private:
    [[nodiscard]] std::string path(std::string_view name) const;
    [[nodiscard]] std::string instance() const;
    [[nodiscard]] bool makeFolders(std::string& problem);
    [[nodiscard]] bool writeFile(const std::string& name, std::string_view bytes, int& error);
    [[nodiscard]] bool readFile(const std::string& name, std::size_t limit, std::string& bytes,
                                int& error);
    // Whether the copies of `instance` may be taken: true when it is this process's or its
    // writer's lock could be taken (it is then held).
    [[nodiscard]] bool claim(const std::string& instance);
    void setAsideLocked(const std::string& name);
    void removeLocked(const StoredCopy& copy);
    // For a process that no longer runs: its leftovers go, and its lock once no copy is left.
    void tidy(const std::string& instance, const std::vector<std::string>& names,
              const std::vector<std::string>& kept);
    [[nodiscard]] bool ownedFile(const std::string& name, struct stat& info);

    mutable std::mutex mutex_;
    talktable::FileSystem& files_;
    std::string folder_;
    RecoveryWriter writer_;
    int ownLock_ = -1;
    std::map<std::string, int> claims_;               // instance -> the descriptor holding its lock
    std::map<std::uint64_t, std::string> slotCopies_; // slot -> its copy's file name
    std::uint64_t generation_ = 0;
};

} // namespace parley::editor
