/*
 * Runs saves through a file system that can be told to fail at chosen calls, and checks that a
 * failed save names its cause and keeps the old file, or admits damage when the undo fails too.
 * The usual path is `save`: it opens a SafeSave on a small known table, announces the length,
 * hands over the content in pieces and commits. Refusing new files, or giving the target a second
 * hard link, sends the same save down the in-place path instead. Rounds within one test share the
 * target and what earlier rounds did to it, while a new test starts from a fresh fixture.
 */
#include "talktable/file_size_signal.h"
#include "talktable/safe_save.h"
#include "tests/talktable/faulty_file_system.h"
#include "tests/talktable/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace parley::talktable {
namespace {

using Call = testing::FaultyFileSystem::Call;
using testing::FaultyFileSystem;

// The rest of a save opened on `save`: its length, then `bytes` in pieces of `piece` bytes, as
// a producer of output hands them over, then the commit.
FileResult writeInPieces(SafeSave& save, std::string_view bytes, std::size_t piece = 4096) {
    // The length goes first, so a refusal based on size comes back before a byte is handed over.
    // With empty `bytes` the loop is skipped and the commit still runs.
    FileResult result = save.expectSize(bytes.size());
    // `substr` clamps the last piece: 3 MiB in pieces of 150 is 20972 writes, the last one of 78
    // bytes.
    for (std::size_t at = 0; result.ok() && at < bytes.size(); at += piece)
        result = save.write(bytes.substr(at, piece));
    // The first failure is the one returned. The commit is left out then, and giving the save up
    // falls to the destructor of `save`.
    return result.ok() ? save.commit() : result;
}

// Bytes that are no talk table, each block unlike the others.
std::string patternBytes(std::size_t size) {
    std::string bytes(size, '\0');
    // The step of 7 runs through 251 values before repeating, and `i / 4093` shifts the run by one
    // every 4093 bytes. Byte 4093 is thus 38 where the plain run would give 37, so a block that is
    // lost, doubled or written at the wrong offset shows up in a comparison.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 4093) % 251);
    return bytes;
}

// A target file with known bytes, and a content large enough that saving it takes several
// writes, none of which may reach the target unless the save as a whole succeeds.
class SaveSafety : public ::testing::Test {
protected:
    // Runs before each test, not before each round of a loop. A round that may have changed the
    // target has to write `original` again itself.
    void SetUp() override {
        original = testing::writtenForm({{7, "old", 0, 0, 0}, {6, "", 0, 0, 9}}, {"old", "file"});
        testing::writeFile(target, original);
    }

    // Compares the folder's names as well as the bytes, so a temporary file left behind fails the
    // check too. For the same reason it can't be used while a second name for the target lies in
    // `folder`; those tests compare the bytes directly.
    void expectTargetIntact() const {
        // Compared inside EXPECT_TRUE so that a mismatch doesn't print the whole contents.
        EXPECT_TRUE(testing::readFile(target) == original);
        EXPECT_EQ(folder.names(), std::vector<std::string>{"table.tlk"});
    }

    // The SafeSave is local, so its destructor has run by the time the caller looks at the folder
    // or at `openCount()`. A failed open is returned as it is and no byte is offered.
    FileResult save(FileSystem& files, std::string_view bytes) {
        SafeSave saving(files);
        if (FileResult opened = saving.open(target); !opened.ok())
            return opened;
        return writeInPieces(saving, bytes);
    }

    testing::StateFolder state;
    testing::TempFolder folder;
    // Built from `folder`, so it must stay declared after it: members are initialised in the order
    // of declaration.
    const std::string target = folder.file("table.tlk");
    std::string original;
    // 3145728 bytes, far more than `original`, so a save that reached the target early would be
    // seen at once.
    const std::string content = patternBytes(3u << 20);
};

TEST_F(SaveSafety, FailuresDuringTheSaveKeepTheOldFileAndAreReported) {
    struct Fault {
        const char* name;
        Call call;
        int error;
        // How many calls of this kind succeed before the failing one: 0 hits the first, 2 the
        // third.
        int skip;
    };
    // The close counts as a step of the save because some file systems report a lost write only
    // there. The target must still be the old file at that point, so the rename can't come before
    // the close has been checked.
    const Fault faults[] = {
        {"first write", Call::Write, ENOSPC, 0}, {"a later write", Call::Write, ENOSPC, 2},
        {"fsync", Call::Fsync, EIO, 0},          {"close", Call::Close, EIO, 0},
        {"rename", Call::Rename, EACCES, 0},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        FaultyFileSystem files;
        files.failOn(fault.call, fault.error, fault.skip);
        const FileResult result = save(files, content);
        EXPECT_EQ(result.status(), FileStatus::WriteFailed);
        EXPECT_NE(result.reason().find(std::strerror(fault.error)), std::string::npos)
            << result.reason();
        // Holds for the failing close as well: its descriptor must not stay counted as open.
        EXPECT_EQ(files.openCount(), 0u);
        expectTargetIntact();
    }
}

TEST_F(SaveSafety, ShortAndInterruptedWritesStillWriteEveryByte) {
    FaultyFileSystem files;
    // A saver that took a short write for a complete one, or gave up on an interrupted one, would
    // leave a gap or stop early, and the comparison below would fail.
    files.chopWrites(4093);
    ASSERT_TRUE(save(files, content).ok());
    EXPECT_TRUE(testing::readFile(target) == content);
}

TEST_F(SaveSafety, SmallPiecesGoOutInFewLargeWrites) {
    FaultyFileSystem files;
    SafeSave saving(files);
    ASSERT_TRUE(saving.open(target).ok());
    ASSERT_TRUE(writeInPieces(saving, content, 150).ok());
    // The 20972 pieces have to be gathered before they go out: 3 MiB in at most four writes means
    // at least 786432 bytes a write on average.
    EXPECT_LE(files.writeCalls(), 4);
    EXPECT_TRUE(testing::readFile(target) == content);
}

TEST_F(SaveSafety, FileSizeLimitFailsTheSaveAndKeepsTheOldFile) {
    struct Case {
        const char* what;
        bool inPlace;
        bool signalIgnored;
    };
    // Written in place, the limit is checked before any byte changes, so even a program that
    // left the signal alone is not ended halfway through the file.
    for (const Case c : {Case{"replaced", false, true}, Case{"written in place", true, true},
                         Case{"in place, the signal not ignored", true, false}}) {
        SCOPED_TRACE(c.what);
        const bool inPlace = c.inPlace;
        // The limit and the signal's disposition belong to the whole process, and a lowered hard
        // limit can't be raised again without privilege. A child takes them on and leaves the test
        // program as it was.
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            // With the signal ignored, a write past the limit fails with EFBIG.
            if (c.signalIgnored)
                ignoreFileSizeSignal();
            // Soft and hard limit are both 8192 bytes, while the content is 3145728, so the save
            // can't fit whichever way it is written.
            const rlimit limit{8192, 8192};
            // Names the last stage reached, so the parent can tell a setup that failed from a save
            // that reported wrongly.
            int code = 3;
            if (::setrlimit(RLIMIT_FSIZE, &limit) == 0) {
                FaultyFileSystem files;
                if (inPlace)
                    files.failOn(Call::CreateNew, EACCES);
                // Goes out of scope before `_exit`, so its destructor still cleans up in the
                // child; `_exit` itself runs none.
                SafeSave saving(files);
                code = 4;
                if (saving.open(target).ok()) {
                    const FileResult result = writeInPieces(saving, content);
                    const bool reported =
                        result.status() == FileStatus::WriteFailed &&
                        result.reason().find(std::strerror(EFBIG)) != std::string::npos;
                    code = reported ? 0 : 5;
                }
            }
            ::_exit(code);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Fails when the child was killed by the file-size signal, which is what the case that
        // doesn't ignore it is there to detect.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no limit, 4: open failed, 5: not reported";
        expectTargetIntact();
    }
}

TEST_F(SaveSafety, FolderThatRefusesNewFilesIsWrittenInPlace) {
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    FaultyFileSystem files;
    files.failOn(Call::CreateNew, EACCES);
    ASSERT_TRUE(save(files, content).ok());
    EXPECT_TRUE(testing::readFile(target) == content);
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    // The same inode shows that the file was rewritten and not swapped for a new one by a rename.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"table.tlk"});
    EXPECT_EQ(files.openCount(), 0u);
}

TEST_F(SaveSafety, FailuresWhileWritingInPlaceAreStillReported) {
    const std::pair<Call, int> faults[] = {
        {Call::Truncate, EIO}, {Call::Write, ENOSPC}, {Call::Fsync, EIO}, {Call::Close, EIO}};
    for (const auto& [call, error] : faults) {
        SCOPED_TRACE(std::strerror(error));
        // These faults last, so the attempt to put the old bytes back can fail as well. The round
        // therefore checks only the report and the descriptors, and the next one starts from known
        // bytes.
        testing::writeFile(target, original);
        FaultyFileSystem files;
        files.failOn(Call::CreateNew, EACCES);
        files.failOn(call, error);
        const FileResult result = save(files, content);
        EXPECT_EQ(result.status(), FileStatus::WriteFailed);
        EXPECT_NE(result.reason().find(std::strerror(error)), std::string::npos);
        EXPECT_EQ(files.openCount(), 0u);
    }
}

TEST_F(SaveSafety, TargetThatCanNeitherBeReplacedNorWrittenIsNotOpened) {
    FaultyFileSystem files;
    files.failOn(Call::CreateNew, EACCES);
    files.failOn(Call::OpenExisting, EROFS);
    SafeSave saving(files);
    const FileResult result = saving.open(target);
    EXPECT_EQ(result.status(), FileStatus::CannotOpen);
    // The reason is the one from opening the existing file, the last way left, and not the EACCES
    // that ruled out a new file.
    EXPECT_NE(result.reason().find(std::strerror(EROFS)), std::string::npos);
    // After a failed open the object must still answer: writing and committing return an error and
    // leave the target alone.
    EXPECT_EQ(saving.write(content).status(), FileStatus::WriteFailed);
    EXPECT_EQ(saving.commit().status(), FileStatus::WriteFailed);
    expectTargetIntact();
    EXPECT_EQ(files.openCount(), 0u);
}

TEST_F(SaveSafety, FileThatMayNotBeWrittenIsNotReplaced) {
    FaultyFileSystem files;
    // A rename needs write permission on the folder, not on the file, so a read-only file could be
    // replaced unnoticed. The save has to ask for access to the file itself and stop when it is
    // refused.
    files.failOn(Call::Access, EACCES);
    SafeSave saving(files);
    const FileResult result = saving.open(target);
    EXPECT_EQ(result.status(), FileStatus::CannotOpen);
    EXPECT_EQ(result.reason(), std::strerror(EACCES));
    expectTargetIntact();
    EXPECT_EQ(files.openCount(), 0u);
}

TEST_F(SaveSafety, MissingFolderCannotBeOpened) {
    SafeSave saving;
    EXPECT_EQ(saving.open(folder.file("absent/table.tlk")).status(), FileStatus::CannotOpen);
    // The names in `folder` are compared too, so this also shows that the absent folder was not
    // created.
    expectTargetIntact();
}

TEST_F(SaveSafety, SymbolicLinksAreSavedThroughAndStayLinks) {
    const std::string& expected = content;
    testing::TempFolder links;
    const std::string direct = links.file("direct.tlk");
    const std::string chained = links.file("chained.tlk");
    const std::string dangling = links.file("dangling.tlk");
    ASSERT_EQ(::symlink(target.c_str(), direct.c_str()), 0);
    // A relative link is resolved from the folder it lies in, not from the working directory. This
    // one takes two steps to reach the target.
    ASSERT_EQ(::symlink("direct.tlk", chained.c_str()), 0);
    // Points to a name that doesn't exist yet; the save has to create `created.tlk` and leave the
    // link in place.
    ASSERT_EQ(::symlink("created.tlk", dangling.c_str()), 0);

    for (const std::string& link : {direct, chained, dangling}) {
        SCOPED_TRACE(link);
        // Without this the second link would find the content the first one saved, and a save that
        // did nothing would pass.
        testing::writeFile(target, original);
        ASSERT_TRUE(saveBytes(link, content).ok());
        struct stat info {};
        // `lstat` looks at the link itself; `stat` would follow it and report a regular file.
        ASSERT_EQ(::lstat(link.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode));
        EXPECT_TRUE(testing::readFile(link) == expected);
    }
    EXPECT_TRUE(testing::readFile(links.file("created.tlk")) == expected);
    EXPECT_EQ(links.names(), (std::vector<std::string>{"chained.tlk", "created.tlk", "dangling.tlk",
                                                       "direct.tlk"}));
}

TEST_F(SaveSafety, SavedFileKeepsTheOldPermissionBits) {
    // With this mask a new file created as 0664 comes out as 0644, so that mode passes only if the
    // bits are set explicitly. The mask is shared by the whole process and is put back after the
    // loop.
    const mode_t oldMask = ::umask(022);
    for (const mode_t mode : {mode_t{0600}, mode_t{0664}, mode_t{0751}}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        ASSERT_TRUE(saveBytes(target, content).ok());
        struct stat info {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        // Drops the file type but keeps the set-user-ID, set-group-ID and sticky bits in the
        // comparison.
        EXPECT_EQ(info.st_mode & 07777, mode);
    }
    ::umask(oldMask);
}

// Where the disk, a quota or the file system refuses, the save stops before the old file
// changes and says so, whichever step meets the refusal.
TEST_F(SaveSafety, NoRoomOrBrokenDiskAtAnyStepLeavesTheFileAsItWas) {
    struct Fault {
        const char* name;
        bool inPlace;
        Call call;
        int error;
        int skip;
    };
    // EACCES on a new file makes the save go in place, as the in-place rows rely on. The errors in
    // the first rows must not do that: they end the save, since writing over the old file would
    // meet the same trouble with its bytes at stake.
    const Fault faults[] = {
        {"no new file: no space", false, Call::CreateNew, ENOSPC, 0},
        {"no new file: quota", false, Call::CreateNew, EDQUOT, 0},
        {"no new file: read-only file system", false, Call::CreateNew, EROFS, 0},
        {"no new file: I/O error", false, Call::CreateNew, EIO, 0},
        {"no new file: name too long", false, Call::CreateNew, ENAMETOOLONG, 0},
        {"no unnamed file, then no space for a named one", false, Call::CreateNew, ENOSPC, 1},
        {"naming the new file", false, Call::Link, ENOSPC, 0},
        {"writing the new file", false, Call::Write, ENOSPC, 1},
        {"flushing the new file", false, Call::Fsync, ENOSPC, 0},
        {"in place: no room reserved", true, Call::Fallocate, ENOSPC, 0},
        {"in place: quota", true, Call::Fallocate, EDQUOT, 0},
        {"in place: file-size limit", true, Call::Fallocate, EFBIG, 0},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        FaultyFileSystem files;
        if (fault.inPlace)
            files.failOn(Call::CreateNew, EACCES);
        else if (fault.skip == 1 && fault.call == Call::CreateNew)
            files.failOn(Call::CreateUnnamed, EOPNOTSUPP);
        // In a CreateNew row, skip 1 is a mark and not a count: it makes the unnamed file
        // unsupported above, and the named one then fails at its first call. The other rows pass
        // their skip on as it stands.
        files.failOn(fault.call, fault.error, fault.call == Call::CreateNew ? 0 : fault.skip);
        const FileResult result = save(files, content);
        EXPECT_EQ(result.status(), FileStatus::WriteFailed);
        EXPECT_NE(result.reason().find(std::strerror(fault.error)), std::string::npos)
            << result.reason();
        EXPECT_NE(result.reason().find("unchanged"), std::string::npos) << result.reason();
        EXPECT_FALSE(result.fileDamaged());
        EXPECT_EQ(files.openCount(), 0u);
        expectTargetIntact();
    }
}

// Written in place, a step that fails once after bytes have changed gets the old ones back.
TEST_F(SaveSafety, FailingStepWhileWritingInPlacePutsTheOldBytesBack) {
    // The skips move the failure from the first write to the second and third, so the undo has to
    // cope with different amounts of new content already in the file.
    const std::pair<Call, int> steps[] = {
        {Call::Read, 0}, // reading the old content aside
        {Call::Write, 0}, {Call::Write, 1},
        {Call::Write, 2}, {Call::Truncate, 0}, // the final length
        {Call::Fsync, 0},
    };
    for (const auto& [call, skip] : steps) {
        // Ten times the call plus the skip gives each row its own number in the trace, as the
        // skips stay below ten.
        SCOPED_TRACE(static_cast<int>(call) * 10 + skip);
        testing::writeFile(target, original);
        FaultyFileSystem files;
        files.failOn(Call::CreateNew, EACCES);
        // Fails a single time, so the calls that put the old bytes back go through. With a lasting
        // fault the undo itself would break.
        files.failOnce(call, EIO, skip);
        const FileResult result = save(files, content);
        EXPECT_EQ(result.status(), FileStatus::WriteFailed);
        EXPECT_NE(result.reason().find(std::strerror(EIO)), std::string::npos);
        EXPECT_NE(result.reason().find("unchanged"), std::string::npos) << result.reason();
        EXPECT_FALSE(result.fileDamaged());
        EXPECT_EQ(files.openCount(), 0u);
        expectTargetIntact();
    }
}

TEST_F(SaveSafety, InPlaceWriteThatCannotBeUndoneSaysTheFileIsDamaged) {
    FaultyFileSystem files;
    files.failOn(Call::CreateNew, EACCES);
    files.failOn(Call::Write, EIO, 1); // the new content and then the old one
    const FileResult result = save(files, content);
    EXPECT_EQ(result.status(), FileStatus::WriteFailed);
    EXPECT_TRUE(result.fileDamaged());
    EXPECT_NE(result.reason().find("damaged"), std::string::npos) << result.reason();
    // The two messages exclude each other: a damaged file must not be called unchanged as well.
    EXPECT_EQ(result.reason().find("unchanged"), std::string::npos) << result.reason();
    EXPECT_EQ(files.openCount(), 0u);
}

// In place on a hard-linked file (the one case that writes in place without any fault): a new
// content that fits where the old one lay takes no new room on a full disk, a longer one is
// refused before a byte changes. A small tmpfs of its own makes the disk full for real.
TEST_F(SaveSafety, FullFileSystemNeverTearsTheFile) {
    testing::TempFolder mountPoint;
    // Mounting needs privilege, so the test is skipped where it is refused.
    if (::mount("tmpfs", mountPoint.path().c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    // Declared after `mountPoint`, so it is destroyed first and the tmpfs is detached before the
    // folder is removed. It also covers an early return from a failed assertion.
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{mountPoint.path()};

    const std::string full = mountPoint.file("table.tlk");
    const std::string filler = mountPoint.file("filler");
    // Shorter than the 101000 bytes of `before`, so it fits in the room the old content already
    // takes.
    const std::string small(30060, 's');
    for (const bool hardLinked : {false, true}) {
        SCOPED_TRACE(hardLinked ? "hard-linked, written in place" : "replaced");
        ::unlink(filler.c_str());
        ::unlink(mountPoint.file("second").c_str());
        // Written after the filler of the round before is gone, as otherwise there would be no
        // room for it.
        const std::string before = std::string(100000, 'x') + content.substr(0, 1000);
        testing::writeFile(full, before);
        if (hardLinked) {
            ASSERT_EQ(::link(full.c_str(), mountPoint.file("second").c_str()), 0);
        }
        {
            // Fill every byte that is left.
            const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT, 0600);
            ASSERT_GE(fd, 0);
            const std::string block(4096, 'f');
            // Ends at the first write that takes nothing, which is when the tmpfs is full.
            while (::write(fd, block.data(), block.size()) > 0) {
            }
            ::close(fd);
        }
        // 3 MiB is more than the 256 KiB of the whole file system, so this save can't succeed
        // either way.
        const FileResult result = saveBytes(full, content);
        EXPECT_EQ(result.status(), FileStatus::WriteFailed);
        EXPECT_NE(result.reason().find(std::strerror(ENOSPC)), std::string::npos)
            << result.reason();
        EXPECT_NE(result.reason().find("unchanged"), std::string::npos) << result.reason();
        EXPECT_TRUE(testing::readFile(full) == before);

        // Tried in place only: a replacement needs room for a second copy while the old file still
        // exists, and the filler has taken it.
        if (hardLinked) {
            ASSERT_TRUE(saveBytes(full, small).ok());
            EXPECT_TRUE(testing::readFile(full) == small);
        }
    }
}

TEST_F(SaveSafety, AnotherSaverHoldingTheFileRefusesTheSaveAndChangesNothing) {
    const std::string second = folder.file("second.tlk");
    for (const bool hardLinked : {false, true}) {
        SCOPED_TRACE(hardLinked ? "written in place" : "replaced");
        if (hardLinked) {
            ASSERT_EQ(::link(target.c_str(), second.c_str()), 0);
        }
        // `flock` locks belong to the open file and not to the process, so this separate
        // descriptor stands in for another program without a fork.
        const int other = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(other, 0);
        ASSERT_EQ(::flock(other, LOCK_EX), 0);
        SafeSave saving;
        // Keeps the wait short, as the lock is held by this very thread and can't be released
        // while `open` waits.
        saving.waitForOtherSavers(std::chrono::milliseconds(50));
        const FileResult result = saving.open(target);
        EXPECT_EQ(result.status(), FileStatus::Busy);
        EXPECT_EQ(result.reason(),
                  "Another program is writing " + target + "; the file is unchanged.");
        // For a busy file the reason is already a full sentence with the path in it, so the text
        // shown must be the same, with nothing added.
        EXPECT_EQ(writeFailureText(target, result), result.reason());
        EXPECT_EQ(saving.commit().status(), FileStatus::WriteFailed);
        EXPECT_TRUE(testing::readFile(target) == original);
        // Once the other lets go, the save goes through.
        ::close(other);
        ASSERT_TRUE(saveBytes(target, content).ok());
        EXPECT_TRUE(testing::readFile(target) == content);
        // The second round compares against `original` again.
        testing::writeFile(target, original);
    }
    ::unlink(second.c_str());
}

// Output made as it goes: no length up front, and the producer may give up halfway or meet a
// failing write; either way the old file stays, in place or replaced.
TEST_F(SaveSafety, OutputGivenUpOrFailingHalfwayLeavesTheOldFile) {
    const std::string second = folder.file("second.tlk");
    for (const bool hardLinked : {false, true}) {
        for (const bool failing : {false, true}) {
            SCOPED_TRACE(std::string(hardLinked ? "in place" : "replaced") +
                         (failing ? ", a write fails" : ", given up"));
            ::unlink(second.c_str());
            testing::writeFile(target, original);
            if (hardLinked) {
                ASSERT_EQ(::link(target.c_str(), second.c_str()), 0);
            }
            // Outlives the save in the inner block, so the descriptors can be counted once the
            // save is gone.
            FaultyFileSystem files;
            if (failing)
                files.failOnce(Call::Write, EIO, 1); // once the first block is in
            {
                // No expected size is given. When the producer gives up, the end of this block is
                // what abandons the save: the destructor runs without a commit.
                SafeSave saving(files);
                ASSERT_TRUE(saving.open(target).ok());
                FileResult result = FileResult::success();
                // Giving up stops at 1572864 bytes, 24 pieces of 65536, so a good part of the
                // content has been handed over by then.
                const std::size_t end = failing ? content.size() : content.size() / 2;
                for (std::size_t at = 0; result.ok() && at < end; at += 65536)
                    result = saving.write(std::string_view(content).substr(at, 65536));
                // The failure has to come out of a `write` call while pieces are still being
                // handed over, not wait for the commit.
                EXPECT_EQ(result.ok(), !failing) << result.reason();
                if (failing) {
                    EXPECT_NE(result.reason().find("unchanged"), std::string::npos)
                        << result.reason();
                    // A commit after a failed write repeats the first reason and doesn't cover it
                    // with a later one.
                    EXPECT_EQ(saving.commit().reason(), result.reason());
                }
            }
            EXPECT_TRUE(testing::readFile(target) == original);
            EXPECT_EQ(files.openCount(), 0u);
            // A journal left here would be taken up at the next open, although this save has
            // already put things back itself.
            EXPECT_EQ(state.journals(), std::vector<std::string>{});
        }
    }
    ::unlink(second.c_str());
}

} // namespace
} // namespace parley::talktable
