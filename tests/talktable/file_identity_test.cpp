// A file's identity by its name: through symbolic links, on the real file system, and what
// tells a file rewritten in place or replaced from the one noted.

#include "talktable/file_identity.h"
#include "talktable/file_system.h"
#include "tests/talktable/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace parley::talktable {
namespace {

using Status = FileLookup::Status;

FileLookup identify(const std::string& path) {
    return identifyFile(posixFileSystem(), path);
}

// A modification time of its own, whatever the clock's grain: two writes within one tick of
// the kernel's coarse clock would otherwise share one.
void setModified(const std::string& path, long nanoseconds) {
    const timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(FileIdentity, TellsARewriteInPlaceAndAReplacementFromTheFileNoted) {
    const testing::TempFolder folder;
    const std::string file = folder.file("x.tlk");
    testing::writeFile(file, "first");
    setModified(file, 1);
    const FileLookup noted = identify(file);
    ASSERT_EQ(noted.status, Status::Found);
    EXPECT_EQ(noted.identity.size, 5);
    EXPECT_EQ(identify(file).identity, noted.identity) << "nothing changed";

    // Written in place, same length: only the nanoseconds of the time differ.
    testing::writeFile(file, "FIRST");
    setModified(file, 2);
    const FileLookup rewritten = identify(file);
    EXPECT_EQ(rewritten.identity.inode, noted.identity.inode);
    EXPECT_NE(rewritten.identity, noted.identity);

    // Renamed over with the same bytes and time: another inode.
    const std::string other = folder.file("other");
    testing::writeFile(other, "FIRST");
    setModified(other, 2);
    ASSERT_EQ(std::rename(other.c_str(), file.c_str()), 0);
    EXPECT_NE(identify(file).identity, rewritten.identity);
}

TEST(FileIdentity, FollowsSymbolicLinksAndNamesWhatIsNotThere) {
    const testing::TempFolder folder;
    const std::string file = folder.file("x.tlk");
    testing::writeFile(file, "bytes");
    ASSERT_EQ(::symlink("x.tlk", folder.file("relative").c_str()), 0);
    ASSERT_EQ(::symlink(folder.file("relative").c_str(), folder.file("absolute").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", folder.file("dangling").c_str()), 0);
    ASSERT_EQ(::symlink("loop", folder.file("loop").c_str()), 0);
    ASSERT_EQ(::mkfifo(folder.file("fifo").c_str(), 0600), 0);

    const FileIdentity target = identify(file).identity;
    EXPECT_EQ(identify(folder.file("relative")).identity, target);
    EXPECT_EQ(identify(folder.file("absolute")).identity, target);
    EXPECT_EQ(identify(folder.file("dangling")).status, Status::Missing);
    EXPECT_EQ(identify(folder.file("missing")).status, Status::Missing);
    EXPECT_EQ(identify(folder.file("missing/x.tlk")).status, Status::Missing);
    EXPECT_EQ(identify(file + "/below").status, Status::Missing) << "a file is no folder";
    EXPECT_EQ(identify(folder.file("loop")).status, Status::Unknown);
    EXPECT_EQ(identify("").status, Status::Missing);
    // Looked at, never opened: a FIFO without a writer would block an open for reading.
    EXPECT_EQ(identify(folder.file("fifo")).status, Status::Found);
}

} // namespace
} // namespace parley::talktable
