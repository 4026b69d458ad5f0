#include "talktable/talk_table_file.h"
#include "tests/talktable/faulty_file_system.h"
#include "tests/talktable/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace parley::talktable {
namespace {

using Call = testing::FaultyFileSystem::Call;
using testing::FaultyFileSystem;

// A target file with known bytes, and a table large enough that saving it takes several
// writes, none of which may reach the target unless the save as a whole succeeds.
class SaveSafety : public ::testing::Test {
protected:
    void SetUp() override {
        original = testing::writtenForm({{7, "old", 0, 0, 0}, {6, "", 0, 0, 9}}, {"old", "file"});
        testing::writeFile(target, original);
        for (std::uint32_t i = 0; i < 20000; ++i) {
            table.appendBlankEntry();
            table.setEntryText(i, "entry text " + std::to_string(i));
        }
    }

    void expectTargetIntact() const {
        EXPECT_TRUE(testing::readFile(target) == original);
        EXPECT_EQ(folder.names(), std::vector<std::string>{"table.tlk"});
    }

    // What a save of `table` writes, made on an untroubled file system.
    std::string savedBytes() {
        const std::string path = reference.file("reference.tlk");
        TalkTableFile file;
        EXPECT_TRUE(file.openForWriting(path).ok());
        EXPECT_TRUE(file.writeFrom(table).ok());
        return testing::readFile(path);
    }

    testing::TempFolder folder;
    testing::TempFolder reference;
    const std::string target = folder.file("table.tlk");
    std::string original;
    EntryTable table;
};

TEST_F(SaveSafety, FailuresDuringTheSaveKeepTheOldFileAndAreReported) {
    struct Fault {
        const char* name;
        Call call;
        int error;
        int skip;
    };
    const Fault faults[] = {
        {"first write", Call::Write, ENOSPC, 0}, {"a later write", Call::Write, ENOSPC, 2},
        {"fsync", Call::Fsync, EIO, 0},          {"close", Call::Close, EIO, 0},
        {"rename", Call::Rename, EACCES, 0},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        FaultyFileSystem files;
        files.failOn(fault.call, fault.error, fault.skip);
        TalkTableFile file(files);
        ASSERT_TRUE(file.openForWriting(target).ok());
        const FileResult result = file.writeFrom(table);
        EXPECT_EQ(result.status(), FileStatus::WriteFailed);
        EXPECT_NE(result.reason().find(std::strerror(fault.error)), std::string::npos)
            << result.reason();
        EXPECT_EQ(files.openCount(), 0u);
        expectTargetIntact();
    }
}

TEST_F(SaveSafety, ShortAndInterruptedWritesStillWriteEveryByte) {
    const std::string expected = savedBytes();
    FaultyFileSystem files;
    files.chopWrites(4093);
    TalkTableFile file(files);
    ASSERT_TRUE(file.openForWriting(target).ok());
    ASSERT_TRUE(file.writeFrom(table).ok());
    EXPECT_TRUE(testing::readFile(target) == expected);
}

TEST_F(SaveSafety, SaveUsesFewLargeWrites) {
    FaultyFileSystem files;
    TalkTableFile file(files);
    ASSERT_TRUE(file.openForWriting(target).ok());
    ASSERT_TRUE(file.writeFrom(table).ok());
    EXPECT_LE(files.writeCalls(), 4);
}

TEST_F(SaveSafety, FileSizeLimitFailsTheSaveAndKeepsTheOldFile) {
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // With the signal ignored, a write past the limit fails with EFBIG.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{8192, 8192};
        int code = 3;
        if (::setrlimit(RLIMIT_FSIZE, &limit) == 0) {
            TalkTableFile file;
            code = 4;
            if (file.openForWriting(target).ok()) {
                const FileResult result = file.writeFrom(table);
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
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no limit, 4: open failed, 5: not reported";
    expectTargetIntact();
}

TEST_F(SaveSafety, OversizedTextsAreRefusedBeforeAnythingIsWritten) {
    // The records claim sizes whose sum does not fit 32 bits; the check must come before any
    // text is touched, so the texts themselves need not be that large.
    const std::vector<std::vector<std::uint32_t>> sizeSets = {
        {0x80000000u, 0x80000000u}, // a 32-bit sum would wrap to exactly 0
        {0xFFFFFFFFu, 1},
        {0x60000000u, 0x60000000u, 0x60000000u},
    };
    for (const bool inPlace : {false, true}) {
        for (const auto& sizes : sizeSets) {
            SCOPED_TRACE(inPlace ? "written in place" : "replaced");
            FaultyFileSystem files;
            if (inPlace)
                files.failOn(Call::CreateNew, EACCES);
            EntryTable huge;
            for (std::uint32_t i = 0; i < sizes.size(); ++i) {
                huge.appendBlankEntry();
                huge.entryRecord(i).setStringSize(sizes[i]);
                huge.entryRecord(i).setStringOffset(100 + i);
            }
            TalkTableFile file(files);
            ASSERT_TRUE(file.openForWriting(target).ok());
            const FileResult result = file.writeFrom(huge);
            EXPECT_EQ(result.status(), FileStatus::TooLarge);
            EXPECT_FALSE(result.reason().empty());
            for (std::uint32_t i = 0; i < sizes.size(); ++i)
                EXPECT_EQ(huge.entryRecord(i).stringOffset(), 100 + i);
            EXPECT_EQ(files.writeCalls(), 0);
            EXPECT_EQ(files.openCount(), 0u);
            expectTargetIntact();
        }
    }
}

TEST_F(SaveSafety, FolderThatRefusesNewFilesIsWrittenInPlace) {
    const std::string expected = savedBytes();
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    FaultyFileSystem files;
    files.failOn(Call::CreateNew, EACCES);
    TalkTableFile file(files);
    ASSERT_TRUE(file.openForWriting(target).ok());
    ASSERT_TRUE(file.writeFrom(table).ok());
    EXPECT_TRUE(testing::readFile(target) == expected);
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"table.tlk"});
    EXPECT_EQ(files.openCount(), 0u);
}

TEST_F(SaveSafety, FailuresWhileWritingInPlaceAreStillReported) {
    const std::pair<Call, int> faults[] = {
        {Call::Truncate, EIO}, {Call::Write, ENOSPC}, {Call::Fsync, EIO}, {Call::Close, EIO}};
    for (const auto& [call, error] : faults) {
        SCOPED_TRACE(std::strerror(error));
        testing::writeFile(target, original);
        FaultyFileSystem files;
        files.failOn(Call::CreateNew, EACCES);
        files.failOn(call, error);
        TalkTableFile file(files);
        ASSERT_TRUE(file.openForWriting(target).ok());
        const FileResult result = file.writeFrom(table);
        EXPECT_EQ(result.status(), FileStatus::WriteFailed);
        EXPECT_NE(result.reason().find(std::strerror(error)), std::string::npos);
        EXPECT_EQ(files.openCount(), 0u);
    }
}

TEST_F(SaveSafety, TargetThatCanNeitherBeReplacedNorWrittenIsNotOpened) {
    FaultyFileSystem files;
    files.failOn(Call::CreateNew, EACCES);
    files.failOn(Call::OpenExisting, EROFS);
    TalkTableFile file(files);
    const FileResult result = file.openForWriting(target);
    EXPECT_EQ(result.status(), FileStatus::CannotOpen);
    EXPECT_NE(result.reason().find(std::strerror(EROFS)), std::string::npos);
    EXPECT_EQ(file.writeFrom(table).status(), FileStatus::WriteFailed);
    expectTargetIntact();
    EXPECT_EQ(files.openCount(), 0u);
}

TEST_F(SaveSafety, FileThatMayNotBeWrittenIsNotReplaced) {
    FaultyFileSystem files;
    files.failOn(Call::Access, EACCES);
    TalkTableFile file(files);
    const FileResult result = file.openForWriting(target);
    EXPECT_EQ(result.status(), FileStatus::CannotOpen);
    EXPECT_EQ(result.reason(), std::strerror(EACCES));
    expectTargetIntact();
    EXPECT_EQ(files.openCount(), 0u);
}

TEST_F(SaveSafety, MissingFolderCannotBeOpened) {
    TalkTableFile file;
    EXPECT_EQ(file.openForWriting(folder.file("absent/table.tlk")).status(),
              FileStatus::CannotOpen);
    expectTargetIntact();
}

TEST_F(SaveSafety, AbandonedSaveLeavesNoTraceAndTheOldFile) {
    FaultyFileSystem files;
    {
        TalkTableFile file(files);
        ASSERT_TRUE(file.openForWriting(target).ok());
        EXPECT_EQ(folder.names().size(), 2u);
    }
    expectTargetIntact();
    EXPECT_EQ(files.openCount(), 0u);
}

TEST_F(SaveSafety, SymbolicLinksAreSavedThroughAndStayLinks) {
    const std::string expected = savedBytes();
    testing::TempFolder links;
    const std::string direct = links.file("direct.tlk");
    const std::string chained = links.file("chained.tlk");
    const std::string dangling = links.file("dangling.tlk");
    ASSERT_EQ(::symlink(target.c_str(), direct.c_str()), 0);
    ASSERT_EQ(::symlink("direct.tlk", chained.c_str()), 0);
    ASSERT_EQ(::symlink("created.tlk", dangling.c_str()), 0);

    for (const std::string& link : {direct, chained, dangling}) {
        SCOPED_TRACE(link);
        testing::writeFile(target, original);
        TalkTableFile file;
        ASSERT_TRUE(file.openForWriting(link).ok());
        ASSERT_TRUE(file.writeFrom(table).ok());
        struct stat info {};
        ASSERT_EQ(::lstat(link.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode));
        EXPECT_TRUE(testing::readFile(link) == expected);
    }
    EXPECT_TRUE(testing::readFile(links.file("created.tlk")) == expected);
    EXPECT_EQ(links.names(), (std::vector<std::string>{"chained.tlk", "created.tlk", "dangling.tlk",
                                                       "direct.tlk"}));
}

TEST_F(SaveSafety, SavedFileKeepsTheOldPermissionBits) {
    const mode_t oldMask = ::umask(022);
    for (const mode_t mode : {mode_t{0600}, mode_t{0664}, mode_t{0751}}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        TalkTableFile file;
        ASSERT_TRUE(file.openForWriting(target).ok());
        ASSERT_TRUE(file.writeFrom(table).ok());
        struct stat info {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
    }
    ::umask(oldMask);
}

} // namespace
} // namespace parley::talktable
