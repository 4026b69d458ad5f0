// The behaviour that reading and saving rely on, checked for every FileSystem the tests and
// the fuzzer use: the real one, the faulty one with no fault armed, and the one in memory.

#include "talktable/file_system.h"
#include "tests/talktable/faulty_file_system.h"
#include "tests/talktable/memory_file_system.h"
#include "tests/talktable/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/xattr.h>

namespace parley::talktable {
namespace {

// Each implementation with a folder to work in: a fresh one on disk, or a name in memory.
struct OnDisk {
    // Declared before `files`, so it is destroyed after it.
    testing::TempFolder folder;
    PosixFileSystem files;
    std::string path(const std::string& name) const { return folder.file(name); }
    std::string root() const { return folder.path(); }
};

struct FaultyOnDisk {
    testing::TempFolder folder;
    // Default-constructed, so it forwards to the real file system; what is checked here is that
    // forwarding changes nothing.
    testing::FaultyFileSystem files;
    std::string path(const std::string& name) const { return folder.file(name); }
    std::string root() const { return folder.path(); }
};

struct InMemory {
    testing::MemoryFileSystem files;
    // No folder has to be made first: "mem/" is only the start of the name, which readFolder
    // strips again when it lists "mem".
    std::string path(const std::string& name) const { return "mem/" + name; }
    std::string root() const { return "mem"; }
};

// Each typed test gets a new fixture, and with it a new `setup`, so names such as "a" or "old"
// cannot clash between tests.
template <typename Impl> class FileSystemContract : public ::testing::Test {
protected:
    // Hands out the base class, so the tests call through the virtual interface as the code under
    // test would.
    FileSystem& fs() { return setup.files; }
    std::string path(const std::string& name) const { return setup.path(name); }

    // Returns the descriptor still open, positioned just after `bytes`; the caller must close it.
    // O_EXCL makes a name used twice in one test show up as a failure. The checks are EXPECT
    // because ASSERT needs a function that returns void.
    int create(const std::string& name, std::string_view bytes) {
        const int fd = fs().open(path(name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0640);
        EXPECT_GE(fd, 0) << name;
        EXPECT_EQ(fs().write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        return fd;
    }

    // Opens a descriptor of its own, so it reads from the start whatever position others have
    // reached.
    std::string contentOf(const std::string& name) {
        const int fd = fs().open(path(name).c_str(), O_RDONLY, 0);
        if (fd < 0)
            return "<missing>";
        std::string bytes;
        // Small on purpose of the loop: 13 bytes arrive as 7, then 6, then 0, so the position kept
        // between reads is exercised too.
        char block[7];
        for (ssize_t got; (got = fs().read(fd, block, sizeof block)) > 0;)
            bytes.append(block, static_cast<std::size_t>(got));
        EXPECT_EQ(fs().close(fd), 0);
        return bytes;
    }

    std::vector<std::string> names() {
        std::vector<std::string> list;
        EXPECT_EQ(fs().readFolder(setup.root().c_str(), list), 0);
        // A folder on disk lists its names in no fixed order, so they are sorted before any
        // comparison.
        std::sort(list.begin(), list.end());
        return list;
    }

    Impl setup;
};

using Implementations = ::testing::Types<OnDisk, FaultyOnDisk, InMemory>;
// Builds every test below once for each of the three types.
TYPED_TEST_SUITE(FileSystemContract, Implementations);

TYPED_TEST(FileSystemContract, OpenCreatesExclusivelyAndFindsOnlyWhatExists) {
    FileSystem& fs = this->fs();
    const int fd = this->create("a", "hello");
    EXPECT_EQ(fs.close(fd), 0);
    // Nothing is opened between the two closes, so the number cannot have been given to another
    // file and must be refused.
    EXPECT_EQ(fs.close(fd), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(fs.open(this->path("a").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(fs.open(this->path("absent").c_str(), O_RDONLY, 0), -1);
    EXPECT_EQ(errno, ENOENT);
    struct stat info {};
    EXPECT_EQ(fs.lstat(this->path("absent").c_str(), &info), -1);
    EXPECT_EQ(errno, ENOENT);
    ASSERT_EQ(fs.lstat(this->path("a").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_size, 5);
    EXPECT_EQ(info.st_nlink, 1u);
    EXPECT_EQ(fs.access(this->path("a").c_str(), W_OK), 0);
    EXPECT_EQ(this->contentOf("a"), "hello");
    char byte = 0;
    // contentOf may have been given this same number, but it closed it again, so the read must
    // still fail.
    EXPECT_EQ(fs.read(fd, &byte, 1), -1);
    EXPECT_EQ(errno, EBADF);
}

// Locks belong to a descriptor: two descriptors of one file (its second name included) keep
// each other out as two programs would, and closing one lets go of its lock.
TYPED_TEST(FileSystemContract, LocksOfOneFileKeepOtherDescriptorsOut) {
    FileSystem& fs = this->fs();
    const int first = this->create("l", "locked");
    ASSERT_EQ(fs.linkat(AT_FDCWD, this->path("l").c_str(), AT_FDCWD, this->path("m").c_str(), 0),
              0);
    // A separate open of the same file through its second name: it holds its own lock, yet
    // competes with `first`.
    const int second = fs.open(this->path("m").c_str(), O_RDONLY, 0);
    ASSERT_GE(second, 0);
    const int other = this->create("o", "another file");
    EXPECT_EQ(fs.flock(first, LOCK_SH | LOCK_NB), 0);
    EXPECT_EQ(fs.flock(second, LOCK_SH | LOCK_NB), 0);
    // `second` asks to turn its shared lock into an exclusive one while `first` still holds a
    // shared one. Linux may drop the old lock in a failed conversion, so nothing below relies on
    // `second` keeping it.
    EXPECT_EQ(fs.flock(second, LOCK_EX | LOCK_NB), -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
    EXPECT_EQ(fs.flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(fs.flock(first, LOCK_UN), 0);
    EXPECT_EQ(fs.flock(second, LOCK_EX | LOCK_NB), 0);
    // With an exclusive lock held by `second`, even a shared one is refused.
    EXPECT_EQ(fs.flock(first, LOCK_SH | LOCK_NB), -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
    EXPECT_EQ(fs.close(second), 0);
    // Works with no LOCK_UN on `second`, since its close let go of the lock.
    EXPECT_EQ(fs.flock(first, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(fs.close(first), 0);
    EXPECT_EQ(fs.close(other), 0);
}

TYPED_TEST(FileSystemContract, PositionedCallsLeaveThePositionAlone) {
    FileSystem& fs = this->fs();
    const int fd = this->create("p", "0123456789");
    // Turns the content into "012ab56789" while the position stays at 10.
    EXPECT_EQ(fs.pwrite(fd, "ab", 2, 3), 2);
    EXPECT_EQ(fs.pwrite(fd, "z", 1, 12), 1); // past the end: a zero-filled gap
    char bytes[20] = {};
    // The file now has 13 bytes, so 11 are left from offset 2 although 20 are asked for.
    EXPECT_EQ(fs.pread(fd, bytes, sizeof bytes, 2), 11);
    // The length is given because a string built from a bare literal would stop at the first zero
    // byte.
    EXPECT_EQ(std::string(bytes, 11), std::string("2ab56789\0\0z", 11));
    // Reading past the end is no error; it yields 0 bytes.
    EXPECT_EQ(fs.pread(fd, bytes, 4, 40), 0);
    // Fills the first byte of the gap, so only offset 11 stays zero.
    EXPECT_EQ(fs.write(fd, "!", 1), 1); // still at 10, where the first write ended
    EXPECT_EQ(fs.close(fd), 0);
    EXPECT_EQ(this->contentOf("p"), std::string("012ab56789!\0z", 13));
}

TYPED_TEST(FileSystemContract, LengthChangesByTruncateAndFallocate) {
    FileSystem& fs = this->fs();
    const int fd = this->create("t", "abcdef");
    struct stat info {};
    EXPECT_EQ(fs.ftruncate(fd, 3), 0);
    // Reserves room beyond the end but must leave the length at 3.
    EXPECT_EQ(fs.fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 4096), 0);
    ASSERT_EQ(fs.fstat(fd, &info), 0);
    EXPECT_EQ(info.st_size, 3);
    // Mode 0 does extend the file, from 3 to 5. The two new bytes must read as zeros, not as the
    // "de" that the truncation cut off.
    EXPECT_EQ(fs.fallocate(fd, 0, 0, 5), 0);
    ASSERT_EQ(fs.fstat(fd, &info), 0);
    EXPECT_EQ(info.st_size, 5);
    EXPECT_EQ(fs.fsync(fd), 0);
    EXPECT_EQ(fs.close(fd), 0);
    EXPECT_EQ(this->contentOf("t"), std::string("abc\0\0", 5));
}

TYPED_TEST(FileSystemContract, NonBlockingFlagIsSetAndCleared) {
    FileSystem& fs = this->fs();
    EXPECT_EQ(fs.close(this->create("n", "x")), 0);
    const int fd = fs.open(this->path("n").c_str(), O_RDONLY | O_NONBLOCK, 0);
    ASSERT_GE(fd, 0);
    const int flags = fs.fcntl(fd, F_GETFL, 0);
    ASSERT_GE(flags, 0);
    EXPECT_NE(flags & O_NONBLOCK, 0);
    // O_RDONLY is 0 on Linux, so the access mode has to be masked out and compared; it cannot be
    // tested as a bit.
    EXPECT_EQ(flags & O_ACCMODE, O_RDONLY);
    // Writes back the flags just read with one bit cleared, so the other settable flags keep their
    // values.
    EXPECT_EQ(fs.fcntl(fd, F_SETFL, flags & ~O_NONBLOCK), 0);
    EXPECT_EQ(fs.fcntl(fd, F_GETFL, 0) & O_NONBLOCK, 0);
    EXPECT_EQ(fs.close(fd), 0);
}

TYPED_TEST(FileSystemContract, UnnamedFileGetsItsNameByLinkat) {
    FileSystem& fs = this->fs();
    // O_TMPFILE takes the folder that will hold the file, not a name. O_EXCL is left out, since
    // with it Linux would refuse the later linkat.
    const int fd = fs.open(this->setup.root().c_str(), O_TMPFILE | O_WRONLY, 0600);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    EXPECT_EQ(fs.write(fd, "unnamed", 7), 7);
    EXPECT_TRUE(this->names().empty());
    struct stat info {};
    ASSERT_EQ(fs.fstat(fd, &info), 0);
    EXPECT_EQ(info.st_nlink, 0u);
    // This path is a symbolic link to the open file, hence AT_SYMLINK_FOLLOW below: without it
    // linkat would try to link the symbolic link itself.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    ASSERT_EQ(
        fs.linkat(AT_FDCWD, self.c_str(), AT_FDCWD, this->path("named").c_str(), AT_SYMLINK_FOLLOW),
        0);
    // Unlike rename, linkat never replaces: the name it has just made now stands in its way.
    EXPECT_EQ(
        fs.linkat(AT_FDCWD, self.c_str(), AT_FDCWD, this->path("named").c_str(), AT_SYMLINK_FOLLOW),
        -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(fs.close(fd), 0);
    EXPECT_EQ(this->names(), std::vector<std::string>{"named"});
    EXPECT_EQ(this->contentOf("named"), "unnamed");
}

TYPED_TEST(FileSystemContract, RenameReplacesAndLinksCount) {
    FileSystem& fs = this->fs();
    EXPECT_EQ(fs.close(this->create("old", "old")), 0);
    EXPECT_EQ(fs.close(this->create("new", "new")), 0);
    ASSERT_EQ(
        fs.linkat(AT_FDCWD, this->path("old").c_str(), AT_FDCWD, this->path("second").c_str(), 0),
        0);
    struct stat info {};
    ASSERT_EQ(fs.lstat(this->path("second").c_str(), &info), 0);
    EXPECT_EQ(info.st_nlink, 2u);
    // Takes the name "old" away from the first file, which lives on as "second" with its link
    // count down from 2 to 1.
    EXPECT_EQ(fs.rename(this->path("new").c_str(), this->path("old").c_str()), 0);
    EXPECT_EQ(this->names(), (std::vector<std::string>{"old", "second"}));
    EXPECT_EQ(this->contentOf("old"), "new");
    EXPECT_EQ(this->contentOf("second"), "old");
    ASSERT_EQ(fs.lstat(this->path("second").c_str(), &info), 0);
    EXPECT_EQ(info.st_nlink, 1u);
    EXPECT_EQ(fs.rename(this->path("new").c_str(), this->path("old").c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(fs.unlink(this->path("second").c_str()), 0);
    EXPECT_EQ(fs.unlink(this->path("second").c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(this->names(), std::vector<std::string>{"old"});
}

TYPED_TEST(FileSystemContract, ModeAndExtendedAttributesFollowTheDescriptor) {
    FileSystem& fs = this->fs();
    const int fd = this->create("x", "");
    // fchmod ignores the umask, so the exact bits can be expected, unlike those passed to open.
    EXPECT_EQ(fs.fchmod(fd, 0604), 0);
    struct stat info {};
    ASSERT_EQ(fs.fstat(fd, &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    // Keeping the present owner and group is allowed without privilege, so the test need not run
    // as root.
    EXPECT_EQ(fs.fchown(fd, info.st_uid, info.st_gid), 0);

    // The zero in the middle shows that a value is measured by its size, not by a terminator.
    const std::string value("v\0w", 3);
    ASSERT_EQ(fs.fsetxattr(fd, "user.one", value.data(), value.size(), 0), 0)
        << std::strerror(errno);
    ASSERT_EQ(fs.fsetxattr(fd, "user.two", "2", 1, 0), 0);
    EXPECT_EQ(fs.fsetxattr(fd, "user.two", "3", 1, XATTR_CREATE), -1);
    EXPECT_EQ(errno, EEXIST);
    char list[64] = {};
    const ssize_t listed = fs.flistxattr(fd, list, sizeof list);
    ASSERT_GT(listed, 0);
    std::vector<std::string> listedNames;
    // The list is names each ended by a zero: "user.one" takes 9 bytes, so the second name starts
    // at 9 and the walk ends at 18.
    for (std::size_t at = 0; at < static_cast<std::size_t>(listed);
         at += listedNames.back().size() + 1)
        listedNames.emplace_back(list + at);
    std::sort(listedNames.begin(), listedNames.end());
    EXPECT_EQ(listedNames, (std::vector<std::string>{"user.one", "user.two"}));
    // One byte cannot hold the list, and a partial one is never returned.
    EXPECT_EQ(fs.flistxattr(fd, list, 1), -1);
    EXPECT_EQ(errno, ERANGE);
    char read[8] = {};
    // Size 0 asks only for the length, so the null buffer is not written to.
    EXPECT_EQ(fs.fgetxattr(fd, "user.one", nullptr, 0), 3);
    EXPECT_EQ(fs.fgetxattr(fd, "user.one", read, sizeof read), 3);
    EXPECT_EQ(std::string(read, 3), value);
    EXPECT_EQ(fs.fremovexattr(fd, "user.one"), 0);
    EXPECT_EQ(fs.fgetxattr(fd, "user.one", read, sizeof read), -1);
    EXPECT_EQ(errno, ENODATA);
    EXPECT_EQ(fs.fremovexattr(fd, "user.one"), -1);
    EXPECT_EQ(errno, ENODATA);
    EXPECT_EQ(fs.close(fd), 0);
}

} // namespace
} // namespace parley::talktable
