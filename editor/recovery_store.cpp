/*
 * Keeps recovery copies, each a table file with a JSON record, in one folder that several running
 * instances share. open() makes the folder and locks a file named after this process; the lock is
 * held until the store is destroyed and tells other instances that this writer still runs. write()
 * adds a new copy, replaces the record that points to it, and only then removes the old copy.
 * list() claims the locks of writers that have ended, returns their copies and clears their
 * leftovers. mutex_ guards the state, since calls come from the event loop and from the
 * scheduler's worker.
 */
#include "editor/recovery_store.h"

#include "talktable/file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace parley::editor {
namespace {

constexpr std::string_view RecordSuffix = ".json";
constexpr std::string_view CopySuffix = ".tlk";
constexpr std::string_view LockSuffix = ".lock";
constexpr std::string_view PartSuffix = ".part";
constexpr std::string_view DamagedSuffix = ".damaged";

bool endsWith(std::string_view text, std::string_view end) noexcept {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool startsWith(std::string_view text, std::string_view start) noexcept {
    return text.substr(0, start.size()) == start;
}

bool digits(std::string_view text) noexcept {
    return !text.empty() && text.size() <= 20 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool hexDigits(std::string_view text) noexcept {
    return !text.empty() && text.size() <= 64 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

// "<pid>-<start>-<slot>.json" -> "<pid>-<start>"; empty for any other name.
std::string instanceOfRecord(std::string_view name) {
    // From 812-00ab-3.json the stem 812-00ab-3 is cut at its last dash, which gives 812-00ab. A
    // stem with a single dash has first equal to last and is refused; a copy such as
    // 812-00ab-3-5.tlk already fails on its ending.
    if (!endsWith(name, RecordSuffix))
        return {};
    const std::string_view stem = name.substr(0, name.size() - RecordSuffix.size());
    const std::size_t first = stem.find('-');
    const std::size_t last = stem.rfind('-');
    if (first == std::string_view::npos || first == last)
        return {};
    if (!digits(stem.substr(0, first)) || !hexDigits(stem.substr(first + 1, last - first - 1)) ||
        !digits(stem.substr(last + 1)))
        return {};
    return std::string(stem.substr(0, last));
}

std::string describe(int error) {
    return std::strerror(error);
}

} // namespace

// A relative value counts as unset. With stateHome null and home /home/u the result is
// /home/u/.local/state/parleybook/recovery; when neither is usable it is empty, which
// makeFolders() turns into a message.
std::string recoveryFolder(const char* stateHome, const char* home) {
    if (stateHome != nullptr && stateHome[0] == '/')
        return std::string(stateHome) + "/parleybook/recovery";
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.local/state/parleybook/recovery";
    return {};
}

std::string defaultRecoveryFolder() {
    return recoveryFolder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
}

// The system reuses pids, so a pid alone could match the files of an earlier run; the random
// 64-bit token, written as 16 hexadecimal digits, tells the two apart.
RecoveryWriter RecoveryWriter::thisProcess() {
    std::random_device random;
    const std::uint64_t token = (std::uint64_t{random()} << 32) ^ random();
    static constexpr char Digits[] = "0123456789abcdef";
    RecoveryWriter writer;
    writer.pid = ::getpid();
    for (int shift = 60; shift >= 0; shift -= 4)
        writer.start += Digits[(token >> shift) & 0xF];
    return writer;
}

RecoveryStore::RecoveryStore(talktable::FileSystem& files, std::string folder,
                             RecoveryWriter writer)
    : files_(files), folder_(std::move(folder)), writer_(std::move(writer)) {}

// Closing a descriptor gives up its lock, so other instances can claim those writers' copies from
// then on. The own lock file is unlinked while its lock is still held.
RecoveryStore::~RecoveryStore() {
    for (const auto& [owner, fd] : claims_)
        (void)files_.close(fd);
    if (ownLock_ >= 0) {
        // A run that leaves no copy leaves no lock file either.
        if (slotCopies_.empty())
            (void)files_.unlink(path(instance() + std::string(LockSuffix)).c_str());
        (void)files_.close(ownLock_);
    }
}

std::string RecoveryStore::path(std::string_view name) const {
    return folder_ + "/" + std::string(name);
}

std::string RecoveryStore::instance() const {
    return std::to_string(writer_.pid) + "-" + writer_.start;
}

bool RecoveryStore::isOpen() const {
    const std::lock_guard lock(mutex_);
    return ownLock_ >= 0;
}

bool RecoveryStore::makeFolders(std::string& problem) {
    if (folder_.empty() || folder_.front() != '/') {
        problem = "Recovery copies cannot be kept: neither XDG_STATE_HOME nor HOME names a "
                  "folder.";
        return false;
    }
    // Each missing folder on the way is made for this user alone.
    for (std::size_t slash = folder_.find('/', 1);; slash = folder_.find('/', slash + 1)) {
        const std::string part = folder_.substr(0, slash);
        if (files_.mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            problem = "Recovery copies cannot be kept: the folder " + part + " cannot be made (" +
                      describe(errno) + ").";
            return false;
        }
        // Without this exit the next search would start at npos + 1, which wraps to 0, and the
        // walk would begin again.
        if (slash == std::string::npos)
            break;
    }
    struct stat info {};
    if (files_.lstat(folder_.c_str(), &info) != 0) {
        problem = "Recovery copies cannot be kept: the folder " + folder_ + " cannot be used (" +
                  describe(errno) + ").";
        return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        problem = "Recovery copies cannot be kept: " + folder_ +
                  (S_ISDIR(info.st_mode) ? " belongs to another user." : " is not a folder.");
        return false;
    }
    return true;
}

bool RecoveryStore::open(std::string& problem) {
    const std::lock_guard lock(mutex_);
    if (ownLock_ >= 0)
        return true;
    if (!makeFolders(problem))
        return false;
    const std::string lockPath = path(instance() + std::string(LockSuffix));
    const int fd = files_.open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0) {
        problem = "Recovery copies cannot be kept in " + folder_ + ": " + describe(errno) + ".";
        return false;
    }
    if (files_.flock(fd, LOCK_EX | LOCK_NB) != 0) {
        problem = "Recovery copies cannot be kept in " + folder_ + ": its lock cannot be taken (" +
                  describe(errno) + ").";
        (void)files_.close(fd);
        (void)files_.unlink(lockPath.c_str());
        return false;
    }
    ownLock_ = fd;
    claims_.erase(instance());
    return true;
}

// Writes to a hidden part file, syncs it and renames it over the target, so that `name` shows
// either the old file or the complete new one. On failure the part file is removed, an existing
// target stays as it was, and `error` holds the errno value.
bool RecoveryStore::writeFile(const std::string& name, std::string_view bytes, int& error) {
    const std::string target = path(name);
    const std::string part = path("." + name + std::string(PartSuffix));
    (void)files_.unlink(part.c_str());
    const int fd = files_.open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        error = errno;
        return false;
    }
    bool written = true;
    for (std::size_t done = 0; written && done < bytes.size();) {
        const ssize_t n = files_.write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so it is reported as a full disk.
            error = n == 0 ? ENOSPC : errno;
            written = false;
        } else {
            done += static_cast<std::size_t>(n);
        }
    }
    // Comes before the rename: otherwise a power cut could leave the final name on a file whose
    // bytes never reached the disk.
    if (written && files_.fsync(fd) != 0) {
        error = errno;
        written = false;
    }
    if (files_.close(fd) != 0 && written) {
        error = errno;
        written = false;
    }
    if (written && files_.rename(part.c_str(), target.c_str()) != 0) {
        error = errno;
        written = false;
    }
    if (!written)
        (void)files_.unlink(part.c_str());
    return written;
}

bool RecoveryStore::write(std::uint64_t slot, std::string_view bytes, RecoveryRecord record,
                          std::string& problem) {
    const std::lock_guard lock(mutex_);
    if (ownLock_ < 0) {
        problem = "Recovery copies cannot be kept in " + folder_ + ".";
        return false;
    }
    // For slot 3, with generation_ going from 4 to 5, the copy is 812-00ab-3-5.tlk and the record
    // 812-00ab-3.json. The copy's name is new at each attempt while the record's stays, so the old
    // record points to its untouched copy until the new record is renamed over it.
    const std::string stem = instance() + "-" + std::to_string(slot);
    const std::string copyName =
        stem + "-" + std::to_string(++generation_) + std::string(CopySuffix);
    record.copy = copyName;
    record.copySize = bytes.size();
    record.copyHash = contentHash(bytes);
    record.writerPid = writer_.pid;
    record.writerStart = writer_.start;

    int error = 0;
    if (!writeFile(copyName, bytes, error)) {
        problem =
            "A recovery copy could not be written to " + folder_ + ": " + describe(error) + ".";
        return false;
    }
    // The copy is written first: a process that ends between the two writes leaves a copy without
    // a record, which tidy() clears, and not a record without its copy. If the record fails, the
    // earlier pair still stands.
    if (!writeFile(stem + std::string(RecordSuffix), recordJson(record), error)) {
        (void)files_.unlink(path(copyName).c_str());
        problem =
            "A recovery copy could not be written to " + folder_ + ": " + describe(error) + ".";
        return false;
    }
    // The record names the new copy now: the one before it can go.
    const std::string previous = std::exchange(slotCopies_[slot], copyName);
    if (!previous.empty())
        (void)files_.unlink(path(previous).c_str());
    // Makes the renames durable where the folder can be synced.
    if (const int folder = files_.open(folder_.c_str(), O_RDONLY | O_DIRECTORY, 0); folder >= 0) {
        (void)files_.fsync(folder);
        (void)files_.close(folder);
    }
    return true;
}

void RecoveryStore::removeSlot(std::uint64_t slot) {
    const std::lock_guard lock(mutex_);
    const auto found = slotCopies_.find(slot);
    if (found == slotCopies_.end())
        return;
    // The record goes first, so that a stop halfway leaves a stray copy and not a record that
    // list() would report as damaged.
    const std::string stem = instance() + "-" + std::to_string(slot);
    (void)files_.unlink(path(stem + std::string(RecordSuffix)).c_str());
    (void)files_.unlink(path(found->second).c_str());
    slotCopies_.erase(found);
}

std::optional<std::uint64_t> RecoveryStore::slotOf(const StoredCopy& copy) const {
    if (!copy.own)
        return std::nullopt;
    // In 812-00ab-3.json the last dash is at index 8 and the name has 15 characters, so 15 - 5 - 8
    // - 1 = 1 character is taken, the 3. The form is not checked here; the name must be one that
    // list() returned.
    const std::string_view name = copy.recordName;
    const std::size_t last = name.rfind('-');
    const std::string_view slot =
        name.substr(last + 1, name.size() - RecordSuffix.size() - last - 1);
    return std::strtoull(std::string(slot).c_str(), nullptr, 10);
}

// True when `owner` is this process or a writer that has ended. The system drops a flock once its
// holder's descriptors are closed, after a crash too, so getting the lock shows that the writer is
// gone. Holding on to it keeps other instances from claiming the same copies.
bool RecoveryStore::claim(const std::string& owner) {
    if (owner == instance())
        return true;
    // A second descriptor of the same file would clash with the lock already held here, so an
    // earlier claim is answered from the map.
    if (claims_.count(owner) != 0)
        return true;
    const std::string lockPath = path(owner + std::string(LockSuffix));
    const int fd = files_.open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    if (files_.flock(fd, LOCK_EX | LOCK_NB) != 0) {
        (void)files_.close(fd); // its writer runs
        return false;
    }
    claims_[owner] = fd;
    return true;
}

// lstat looks at the name itself, so a symbolic link fails S_ISREG even when it leads to a file of
// this user.
bool RecoveryStore::ownedFile(const std::string& name, struct stat& info) {
    return files_.lstat(path(name).c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_uid == ::geteuid();
}

bool RecoveryStore::readFile(const std::string& name, std::size_t limit, std::string& bytes,
                             int& error) {
    const int fd = files_.open(path(name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0);
    if (fd < 0) {
        error = errno;
        return false;
    }
    bytes.clear();
    bool ok = true;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = files_.read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            ok = false;
            break;
        }
        if (n == 0)
            break;
        // Tested before the append, so `bytes` never grows past the limit: with a limit of 100, a
        // 101st byte ends in EFBIG.
        if (bytes.size() + static_cast<std::size_t>(n) > limit) {
            error = EFBIG;
            ok = false;
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    (void)files_.close(fd);
    return ok;
}

// Needs mutex_ held. With the added ending the name is no longer a record to list(), and tidy()
// passes over it, so the file stays in the folder.
void RecoveryStore::setAsideLocked(const std::string& name) {
    (void)files_.rename(path(name).c_str(), path(name + std::string(DamagedSuffix)).c_str());
}

// Sorts the folder's files by the instance in their names. Records of running writers are skipped;
// those of this process and of ended writers are checked, and keptOf gathers the names that tidy()
// has to leave alone. Returns nothing until open() has succeeded.
std::vector<StoredCopy> RecoveryStore::list(std::vector<std::string>& problems) {
    const std::lock_guard lock(mutex_);
    std::vector<StoredCopy> copies;
    if (ownLock_ < 0)
        return copies;
    std::vector<std::string> names;
    if (files_.readFolder(folder_.c_str(), names) != 0) {
        problems.push_back("The recovery folder " + folder_ +
                           " cannot be read: " + describe(errno) + ".");
        return copies;
    }
    std::sort(names.begin(), names.end());
    std::map<std::string, std::vector<std::string>> keptOf; // dead instance -> files it keeps
    for (const std::string& name : names) {
        // The lock of a run that ended with no copy left: taken, so that it is tidied away.
        if (endsWith(name, LockSuffix)) {
            // The added -0.json lets instanceOfRecord() check the owner's form: 812-00ab.lock
            // passes as 812-00ab-0.json, notes.lock does not. The empty entry in keptOf makes
            // tidy() run for a writer that has no records.
            const std::string owner = name.substr(0, name.size() - LockSuffix.size());
            if (owner != instance() && !instanceOfRecord(owner + "-0.json").empty() && claim(owner))
                (void)keptOf[owner];
            continue;
        }
        const std::string owner = instanceOfRecord(name);
        // The claim comes before any reading, since a writer that still runs may replace its
        // record at any moment.
        if (owner.empty() || !claim(owner))
            continue;
        std::vector<std::string>& kept = keptOf[owner];
        struct stat info {};
        if (!ownedFile(name, info)) {
            problems.push_back("The recovery record " + path(name) +
                               " belongs to another user or is not a file; it was skipped.");
            kept.push_back(name);
            continue;
        }
        std::string text;
        int error = 0;
        std::string why;
        std::optional<RecoveryRecord> record;
        if (!readFile(name, MaxRecordSize, text, error))
            why = error == EFBIG ? "it is longer than a record can be" : describe(error);
        else
            record = parseRecordJson(text, why);
        if (record && !startsWith(record->copy, owner + "-"))
            why = "it names a copy of another process";
        struct stat copyInfo {};
        // Only the size is compared here; the hash waits for read(), so that listing need not read
        // whole copies.
        if (record && why.empty() &&
            (!ownedFile(record->copy, copyInfo) ||
             static_cast<std::uint64_t>(copyInfo.st_size) != record->copySize))
            why = "its copy is missing, of another size than recorded, or not the user's";
        if (!why.empty() || !record) {
            setAsideLocked(name);
            if (record && files_.lstat(path(record->copy).c_str(), &copyInfo) == 0 &&
                S_ISREG(copyInfo.st_mode))
                setAsideLocked(record->copy);
            problems.push_back("The recovery record " + path(name) + " is damaged (" + why +
                               "); it was set aside as " + name + std::string(DamagedSuffix) + ".");
            continue;
        }
        kept.push_back(name);
        kept.push_back(record->copy);
        copies.push_back({name, std::move(*record), owner == instance()});
    }
    // Runs once the lists are complete; earlier, records not yet reached would count as leftovers
    // and be deleted.
    for (const auto& [owner, kept] : keptOf)
        if (owner != instance())
            tidy(owner, names, kept);
    // Newest first. Equal times go by name in reverse text order, so -9.json comes before
    // -10.json.
    std::stable_sort(copies.begin(), copies.end(), [](const StoredCopy& a, const StoredCopy& b) {
        return a.record.time != b.record.time ? a.record.time > b.record.time
                                              : a.recordName > b.recordName;
    });
    return copies;
}

void RecoveryStore::tidy(const std::string& owner, const std::vector<std::string>& names,
                         const std::vector<std::string>& kept) {
    // What a writer that ended leaves besides its copies: files half written, copies that a
    // newer one of the same table replaced.
    for (const std::string& name : names) {
        // The dash closes the owner's name; without it 812-00ab would also match files of
        // 812-00abc. The lock file has no dash at that place, so this loop leaves it alone.
        const bool ours = startsWith(name, owner + "-") || startsWith(name, "." + owner + "-");
        if (!ours || endsWith(name, DamagedSuffix) ||
            std::find(kept.begin(), kept.end(), name) != kept.end())
            continue;
        struct stat info {};
        if (ownedFile(name, info))
            (void)files_.unlink(path(name).c_str());
    }
    // While files are kept the claim lasts until the store is destroyed, so no other instance
    // lists them meanwhile. With none left, the lock file is unlinked before its descriptor is
    // closed.
    if (kept.empty()) {
        (void)files_.unlink(path(owner + std::string(LockSuffix)).c_str());
        if (const auto found = claims_.find(owner); found != claims_.end()) {
            (void)files_.close(found->second);
            claims_.erase(found);
        }
    }
}

// The recorded size is the read limit, so a longer file stops with EFBIG; the length and then the
// hash are compared after that. On failure `bytes` is emptied and both files are renamed, so that
// list() does not offer them again.
bool RecoveryStore::read(const StoredCopy& copy, std::string& bytes, std::string& problem) {
    const std::lock_guard lock(mutex_);
    int error = 0;
    std::string why;
    if (!readFile(copy.record.copy, copy.record.copySize, bytes, error))
        why = error == EFBIG ? "it is longer than recorded" : describe(error);
    else if (bytes.size() != copy.record.copySize)
        why = "it is shorter than recorded";
    else if (contentHash(bytes) != copy.record.copyHash)
        why = "its bytes are not the ones recorded";
    if (why.empty())
        return true;
    bytes.clear();
    setAsideLocked(copy.recordName);
    setAsideLocked(copy.record.copy);
    problem = "The recovery copy " + path(copy.record.copy) + " is damaged (" + why +
              "); it was set aside.";
    return false;
}

void RecoveryStore::setAside(const StoredCopy& copy, std::string_view why, std::string& problem) {
    const std::lock_guard lock(mutex_);
    setAsideLocked(copy.recordName);
    setAsideLocked(copy.record.copy);
    problem = "The recovery copy " + path(copy.record.copy) + " is damaged (" + std::string(why) +
              "); it was set aside.";
}

void RecoveryStore::removeLocked(const StoredCopy& copy) {
    (void)files_.unlink(path(copy.recordName).c_str());
    (void)files_.unlink(path(copy.record.copy).c_str());
}

void RecoveryStore::remove(const StoredCopy& copy) {
    const std::lock_guard lock(mutex_);
    removeLocked(copy);
    // slotCopies_ has to forget the copy too, or the destructor would leave the lock file behind
    // for a run without copies.
    if (copy.own) {
        for (auto it = slotCopies_.begin(); it != slotCopies_.end(); ++it)
            if (it->second == copy.record.copy) {
                slotCopies_.erase(it);
                break;
            }
    }
}

} // namespace parley::editor
