#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace parley::talktable {

class FileSystem;

// Which file a name stands for, and as it was: another file put in its place (a replacing
// save, a rename over it) has another device or inode; the same file written in place has
// another size or modification time (to the nanosecond).
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedSeconds = 0;
    long modifiedNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};

// What a look at a file's name found.
struct FileLookup {
    enum class Status {
        Found,   // identity holds the file's identity
        Missing, // no file has that name (nor one of the folders on its way)
        Unknown, // there is something, but it could not be looked at (no permission, ...)
    };
    Status status = Status::Unknown;
    FileIdentity identity;
};

// The identity of the file that `path` names, through symbolic links as a save follows them.
// Opens no file for reading and never blocks: a FIFO or a device named by path is looked at
// without being opened.
[[nodiscard]] FileLookup identifyFile(FileSystem& files, const std::string& path);

} // namespace parley::talktable
