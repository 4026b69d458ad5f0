#include "cli/output_guard.h"

#include "cli/support.h"

#include <sys/stat.h>
#include <unistd.h>

namespace parley::tlktool {
namespace {

// The file a name (or "-", the given descriptor) leads to, symbolic links followed.
bool identify(const std::string& path, int standardFd, struct stat& info) {
    if (path == "-")
        return ::fstat(standardFd, &info) == 0;
    return ::stat(path.c_str(), &info) == 0;
}

} // namespace

void refuseOutputOverInput(const std::string& output, const std::vector<std::string>& inputs) {
    struct stat target {};
    if (!identify(output, STDOUT_FILENO, target))
        return;
    // Standard output that is a terminal or pipe cannot be an input file.
    if (!S_ISREG(target.st_mode))
        return;
    for (const std::string& input : inputs) {
        struct stat source {};
        if (identify(input, STDIN_FILENO, source) && source.st_dev == target.st_dev &&
            source.st_ino == target.st_ino)
            throw Failure((input == "-" ? std::string("standard input") : input) +
                          " is the input; the output would replace it");
    }
}

} // namespace parley::tlktool
