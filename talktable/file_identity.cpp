/*
 * Finds the file a path ends at by following symbolic links one at a time with lstat and readlink.
 * Each round either returns a result or makes the link's target the next path to look at.
 */
#include "talktable/file_identity.h"

#include "talktable/file_system.h"

#include <cerrno>
#include <climits>
#include <sys/stat.h>

namespace parley::talktable {
namespace {

// As many symbolic links in a row as Linux itself follows before ELOOP.
constexpr int MaxLinks = 40;

FileIdentity identityOf(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_size, static_cast<std::int64_t>(info.st_mtim.tv_sec),
            info.st_mtim.tv_nsec};
}

} // namespace

FileLookup identifyFile(FileSystem& files, const std::string& path) {
    using Status = FileLookup::Status;
    if (path.empty())
        return {Status::Missing, {}};
    std::string current = path;
    // A loop of links ends here as Unknown: 40 links are followed, and the last round looks at
    // what the fortieth names.
    for (int hop = 0; hop <= MaxLinks; ++hop) {
        struct stat info {};
        if (files.lstat(current.c_str(), &info) != 0)
            return {errno == ENOENT || errno == ENOTDIR ? Status::Missing : Status::Unknown, {}};
        if (!S_ISLNK(info.st_mode))
            return {Status::Found, identityOf(info)};

        std::string target(PATH_MAX, '\0');
        const ssize_t length = files.readlink(current.c_str(), target.data(), target.size());
        // readlink cuts a long target short without an error, so a full buffer counts as a
        // failure.
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
            return {Status::Unknown, {}};
        target.resize(static_cast<std::size_t>(length));
        // A relative target names a file beside the link.
        if (target.front() != '/') {
            // With /a/b/link pointing to ../c, the next path is /a/b/../c; without a slash in
            // current, the target stays relative to the working directory.
            const std::size_t slash = current.rfind('/');
            if (slash != std::string::npos)
                target = current.substr(0, slash + 1) + target;
        }
        current = std::move(target);
    }
    return {Status::Unknown, {}};
}

} // namespace parley::talktable
