/*
 * Takes fingerprints of files and tells from them whether a file on disk is still the one a
 * recovery copy was made from. compareWithDisk first looks only at what fstat reports, and calls
 * fileFingerprint, which reads the whole file, when that differs from the record. Nothing is kept
 * between calls, and each descriptor is closed in the function that opened it.
 */
#include "editor/recovery_identity.h"

#include "talktable/page_buffer.h"

#include "talktable/file_identity.h"
#include "talktable/file_system.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace parley::editor {
namespace {

// Leaves the hash untouched: the caller has to set it before the fingerprint is compared or
// returned.
FileFingerprint describe(const struct stat& info) {
    FileFingerprint identity;
    identity.size = static_cast<std::uint64_t>(info.st_size);
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005. fingerprintOf must
    // compute it the same way, or fingerprints of one file would differ.
    identity.modifiedNs =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    return identity;
}

} // namespace

FileFingerprint fingerprintOf(const talktable::FileIdentity& identity,
                              std::uint64_t hash) noexcept {
    FileFingerprint fingerprint;
    fingerprint.size = static_cast<std::uint64_t>(identity.size);
    fingerprint.modifiedNs = identity.modifiedSeconds * 1000000000 +
                             static_cast<std::int64_t>(identity.modifiedNanoseconds);
    fingerprint.device = static_cast<std::uint64_t>(identity.device);
    fingerprint.inode = static_cast<std::uint64_t>(identity.inode);
    fingerprint.hash = hash;
    return fingerprint;
}

std::optional<FileFingerprint> fileFingerprint(talktable::FileSystem& files,
                                               const std::string& path) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the S_ISREG
    // test below then turns such a file away.
    const int fd = files.open(path.c_str(), O_RDONLY | O_NONBLOCK, 0);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::optional<FileFingerprint> identity;
    if (files.fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // Pages of their own, given back whole: a heap block of the file's size would stay with
        // the allocator after each Open and Save.
        talktable::PageBuffer bytes;
        bool read = true;
        try {
            bytes = talktable::PageBuffer(static_cast<std::size_t>(info.st_size));
        } catch (const std::exception&) {
            read = false;
        }
        std::size_t done = 0;
        // pread may return fewer bytes than asked for, so the loop goes on from done until the
        // buffer is full.
        while (read && done < bytes.size()) {
            const ssize_t n =
                files.pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR)
                continue;
            // Zero here means the file ended before the size fstat gave; no fingerprint is made
            // from part of the bytes.
            if (n <= 0)
                read = false;
            else
                done += static_cast<std::size_t>(n);
        }
        if (read) {
            identity = describe(info);
            identity->hash = contentHash(std::string_view(bytes.data(), bytes.size()));
        }
    }
    (void)files.close(fd);
    return identity;
}

FileOnDisk compareWithDisk(talktable::FileSystem& files, const std::string& path,
                           const std::optional<FileFingerprint>& recorded) {
    const int fd = files.open(path.c_str(), O_RDONLY | O_NONBLOCK, 0);
    // When no file was recorded, failing to open one is the expected state.
    if (fd < 0)
        return recorded ? FileOnDisk::Missing : FileOnDisk::AsRecorded;
    struct stat info {};
    const bool described = files.fstat(fd, &info) == 0;
    (void)files.close(fd);
    if (!described)
        return FileOnDisk::Missing;
    if (!recorded)
        return FileOnDisk::Changed; // there was no file when the copy was made
    FileFingerprint now = describe(info);
    // The recorded hash is borrowed so that it cannot make the two differ: only size, time, device
    // and inode are compared, without reading the file.
    now.hash = recorded->hash;
    if (now == *recorded)
        return FileOnDisk::AsRecorded;
    const std::optional<FileFingerprint> read = fileFingerprint(files, path);
    if (!read)
        return FileOnDisk::Missing;
    // Time and place no longer count here: a file rewritten with the same bytes has a new time but
    // is still AsRecorded.
    return read->size == recorded->size && read->hash == recorded->hash ? FileOnDisk::AsRecorded
                                                                        : FileOnDisk::Changed;
}

} // namespace parley::editor
