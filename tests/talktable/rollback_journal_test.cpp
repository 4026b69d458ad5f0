// A save in place that is cut short, and what the next open or save makes of the journal it
// left: the old bytes back when the file is as the save left it, never when it is not.

#include "talktable/safe_save.h"
#include "talktable/talk_table_file.h"
#include "tests/talktable/faulty_file_system.h"
#include "tests/talktable/memory_file_system.h"
#include "tests/talktable/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace parley::talktable {
namespace {

std::string patternBytes(std::size_t size, int seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 13 + static_cast<std::size_t>(seed) + i / 997) % 253);
    return bytes;
}

class Journal : public ::testing::Test {
protected:
    void SetUp() override {
        testing::writeFile(target, original);
        // A second name: saves go in place.
        ASSERT_EQ(::link(target.c_str(), second.c_str()), 0);
    }

    // A child saves `content` in place and ends, without a word, once `upTo` bytes are out.
    void cutShort(std::size_t upTo) {
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            SafeSave save;
            if (!save.open(target).ok() || !save.expectSize(content.size()).ok())
                ::_exit(1);
            for (std::size_t at = 0; at < upTo; at += 65536)
                if (!save.write(std::string_view(content).substr(
                                    at, std::min<std::size_t>(65536, upTo - at)))
                         .ok())
                    ::_exit(1);
            ::_exit(0); // no commit, and no destructor to give the save up
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    std::string journalPath() const {
        struct stat info {};
        EXPECT_EQ(::stat(target.c_str(), &info), 0);
        return RollbackJournal::standard().pathFor(info.st_dev, info.st_ino);
    }

    testing::StateFolder state;
    testing::TempFolder folder;
    const std::string target = folder.file("table.tlk");
    const std::string second = folder.file("second.tlk");
    const std::string original =
        testing::writtenForm({{7, "old", 0, 0, 0}}, {patternBytes(1500000, 1)});
    const std::string content = patternBytes(2500000, 2);
};

TEST_F(Journal, TornFileGetsItsOldBytesBackWhenNextOpenedOrSaved) {
    const std::string putBack =
        "A save of " + target + " was cut short; the file's old content was put back.";
    struct Way {
        const char* name;
        std::function<FileResult()> notice;
        bool saves; // the new content is written after the old bytes are back
    };
    const std::string next = patternBytes(700000, 3);
    const Way ways[] = {
        {"opened for reading",
         [&] {
             TalkTableFile file;
             return file.openForReading(target);
         },
         false},
        {"saved", [&] { return saveBytes(target, next); }, true},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        testing::writeFile(target, original);
        cutShort(1500000);
        const std::string torn = testing::readFile(target);
        ASSERT_TRUE(torn != original && torn != content);
        ASSERT_EQ(state.journals().size(), 1u);

        const FileResult result = way.notice();
        ASSERT_TRUE(result.ok()) << result.reason();
        EXPECT_EQ(result.note(), putBack);
        EXPECT_TRUE(testing::readFile(target) == (way.saves ? next : original));
        EXPECT_TRUE(testing::readFile(second) == testing::readFile(target));
        EXPECT_EQ(state.journals(), std::vector<std::string>{});
    }
}

TEST_F(Journal, SaveCutShortBeforeAnyByteChangedLeavesNothingToTell) {
    cutShort(0);
    TalkTableFile file;
    const FileResult opened = file.openForReading(target);
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(opened.note(), "");
    EXPECT_TRUE(testing::readFile(target) == original);
    EXPECT_EQ(state.journals(), std::vector<std::string>{});
}

// Neither a journal that is not whole nor one that the file no longer matches is played: the
// file stays as it is and the journal is kept aside under another name.
TEST_F(Journal, DamagedOrOutdatedJournalIsSetAsideNeverPlayed) {
    struct Case {
        const char* name;
        std::function<void()> spoil;
        const char* said;
    };
    const Case cases[] = {
        {"a byte of the old content is damaged",
         [&] {
             const int fd = ::open(journalPath().c_str(), O_WRONLY | O_CLOEXEC);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::pwrite(fd, "!", 1, 56 + 1000), 1);
             ::close(fd);
         },
         "was damaged; it was set aside as "},
        {"the journal is cut short", [&] { ASSERT_EQ(::truncate(journalPath().c_str(), 40), 0); },
         "was damaged; it was set aside as "},
        {"another program wrote the file since",
         [&] { testing::writeFile(target, "someone else's content"); },
         "no longer matches the file, which changed after it was made; it was set aside as "},
        {"another program changed one byte past the save's reach",
         [&] {
             const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::pwrite(fd, "!", 1, 1400000), 1);
             ::close(fd);
         },
         "no longer matches the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::writeFile(target, original);
        cutShort(300000);
        c.spoil();
        const std::string before = testing::readFile(target);
        TalkTableFile file;
        const FileResult opened = file.openForReading(target);
        ASSERT_TRUE(opened.ok());
        EXPECT_NE(opened.note().find("A rollback journal for " + target), std::string::npos)
            << opened.note();
        EXPECT_NE(opened.note().find(c.said), std::string::npos) << opened.note();
        EXPECT_TRUE(testing::readFile(target) == before);
        const std::vector<std::string> left = state.journals();
        ASSERT_EQ(left.size(), 1u);
        EXPECT_NE(left[0].find(".set-aside-"), std::string::npos) << left[0];
        std::filesystem::remove(state.journalFolder() + "/" + left[0]);
    }
}

// In memory, where a test can make the write back fail too: the journal that could not be
// played stays, and the next open plays it.
TEST(JournalInMemory, OldContentThatCouldNotGoBackGoesBackAtTheNextOpen) {
    testing::MemoryFileSystem memory;
    const RollbackJournal journal(memory, "/state/journal");
    memory.setFile("t.tlk", "the old content");
    ASSERT_EQ(memory.linkat(AT_FDCWD, "t.tlk", AT_FDCWD, "u.tlk", 0), 0);
    {
        testing::FaultyFileSystem files(memory);
        files.failOn(testing::FaultyFileSystem::Call::Write, EIO, 1); // after the first block
        SafeSave save(files, journal);
        ASSERT_TRUE(save.open("t.tlk").ok());
        const FileResult written = save.write(std::string(3u << 20, 'n'));
        EXPECT_TRUE(written.fileDamaged());
        EXPECT_NE(written.reason().find("next opened or saved"), std::string::npos)
            << written.reason();
    }
    ASSERT_NE(*memory.file("t.tlk"), "the old content");
    TalkTableFile file(memory, journal);
    const FileResult opened = file.openForReading("t.tlk");
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(opened.note(), "A save of t.tlk was cut short; the file's old content was put back.");
    EXPECT_EQ(*memory.file("t.tlk"), "the old content");
    EXPECT_EQ(*memory.file("u.tlk"), "the old content");
    std::vector<std::string> names;
    ASSERT_EQ(memory.readFolder("/state/journal", names), 0);
    EXPECT_EQ(names, std::vector<std::string>{});
}

} // namespace
} // namespace parley::talktable
