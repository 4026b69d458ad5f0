/*
 * Tests how recovery copies are kept on disk between runs. A store opens its folder under a
 * writer's identity and holds a lock for as long as it lives; write() puts a copy and its JSON
 * record under a slot, list() offers its own copies and those of writers that have ended, and
 * read() checks the bytes before it succeeds. Ended runs are played by a store in an inner scope,
 * running ones by a store still alive. Apart from one test on a real temporary folder, the files
 * live in memory.
 */
#include "editor/recovery_store.h"

#include "talktable/file_system.h"
#include "tests/talktable/faulty_file_system.h"
#include "tests/talktable/memory_file_system.h"
#include "tests/talktable/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace parley::editor {
namespace {

using testing::FaultyFileSystem;
using testing::MemoryFileSystem;
using Call = FaultyFileSystem::Call;

const std::string Folder = "/state/parleybook/recovery";

// The start token is the same for all, so within a test the pid alone tells two runs apart; both
// appear in file names such as 11-a1b2c3.lock.
RecoveryWriter writer(std::int64_t pid) {
    return {pid, "a1b2c3"};
}

// The writer is left unset here, yet the first test reads back pid 10: write() fills it in.
RecoveryRecord recordOf(std::string file, std::int64_t time) {
    RecoveryRecord record;
    record.file = std::move(file);
    record.time = time;
    record.steps = 2;
    return record;
}

// Without `problems`, the caller expects a quiet listing, and a message from the store fails the
// test.
std::vector<StoredCopy> listed(RecoveryStore& store, std::vector<std::string>* problems = nullptr) {
    std::vector<std::string> seen;
    std::vector<StoredCopy> copies = store.list(seen);
    if (problems != nullptr)
        *problems = seen;
    else
        EXPECT_TRUE(seen.empty()) << seen.front();
    return copies;
}

std::size_t namesEndingWith(MemoryFileSystem& files, std::string_view end) {
    std::vector<std::string> names;
    (void)files.readFolder(Folder.c_str(), names);
    return static_cast<std::size_t>(std::count_if(names.begin(), names.end(), [&](auto& name) {
        // The length check has to come first: for a name shorter than `end` the unsigned
        // subtraction would wrap and compare() would throw. A name such as x.tlk.damaged isn't
        // counted as .tlk.
        return name.size() >= end.size() &&
               name.compare(name.size() - end.size(), end.size(), end) == 0;
    }));
}

TEST(RecoveryStore, KeepsACopyAndItsRecordForTheNextRun) {
    MemoryFileSystem files;
    {
        // The scope ends this run: destroying the store releases its lock, and without that the
        // next store would take the copies for a running writer's.
        RecoveryStore first(files, Folder, writer(10));
        std::string problem;
        ASSERT_TRUE(first.open(problem)) << problem;
        ASSERT_TRUE(first.write(1, "old bytes", recordOf("/a.tlk", 100), problem)) << problem;
        // A newer copy of the same table replaces the older one only once it is whole.
        ASSERT_TRUE(first.write(1, "new bytes", recordOf("/a.tlk", 200), problem)) << problem;
        ASSERT_TRUE(first.write(2, "other", recordOf("/b.tlk", 150), problem)) << problem;
        // Three writes leave two copies, since the second write to slot 1 removed the one it
        // replaced.
        EXPECT_EQ(namesEndingWith(files, ".tlk"), 2u);
        EXPECT_EQ(namesEndingWith(files, ".json"), 2u);
        // This run's own copies are listed as its own.
        const std::vector<StoredCopy> own = listed(first);
        ASSERT_EQ(own.size(), 2u);
        EXPECT_TRUE(own[0].own);
        EXPECT_EQ(first.slotOf(own[0]), 1u);
    }
    RecoveryStore next(files, Folder, writer(11));
    std::string problem;
    ASSERT_TRUE(next.open(problem)) << problem;
    const std::vector<StoredCopy> copies = listed(next);
    ASSERT_EQ(copies.size(), 2u);
    // Newest first.
    EXPECT_EQ(copies[0].record.file, "/a.tlk");
    // Time 200 comes before 150, and the replaced record with 100 is gone.
    EXPECT_EQ(copies[0].record.time, 200);
    EXPECT_EQ(copies[0].record.writerPid, 10);
    EXPECT_FALSE(copies[0].own);
    // Slots have a meaning within their own run, so another run's copy has none.
    EXPECT_FALSE(next.slotOf(copies[0]).has_value());
    EXPECT_EQ(copies[1].record.file, "/b.tlk");
    std::string bytes;
    ASSERT_TRUE(next.read(copies[0], bytes, problem)) << problem;
    EXPECT_EQ(bytes, "new bytes");

    next.remove(copies[0]);
    next.remove(copies[1]);
    EXPECT_TRUE(listed(next).empty());
    // Once the ended run has no copy left, its lock file goes too; only this run's remains.
    std::vector<std::string> names;
    ASSERT_EQ(files.readFolder(Folder.c_str(), names), 0);
    EXPECT_EQ(names, std::vector<std::string>{"11-a1b2c3.lock"});
}

TEST(RecoveryStore, NeverOffersOrTouchesTheCopiesOfARunningWriter) {
    MemoryFileSystem files;
    // Stays alive to the end of the test, which keeps its lock held.
    RecoveryStore running(files, Folder, writer(20));
    std::string problem;
    ASSERT_TRUE(running.open(problem));
    ASSERT_TRUE(running.write(1, "bytes", recordOf("/a.tlk", 100), problem));
    // Damaged as well: still not another run's to set aside.
    files.setFile(Folder + "/20-a1b2c3-9.json", "{broken");

    RecoveryStore second(files, Folder, writer(21));
    ASSERT_TRUE(second.open(problem));
    // Also checks that nothing is reported, as `listed` fails on a message.
    EXPECT_TRUE(listed(second).empty());
    EXPECT_NE(files.file(Folder + "/20-a1b2c3-9.json"), nullptr);
    EXPECT_EQ(namesEndingWith(files, ".tlk"), 1u);
}

TEST(RecoveryStore, SetsDamagedCopiesAsideWithOneMessageEach) {
    MemoryFileSystem files;
    std::string problem;
    {
        RecoveryStore ended(files, Folder, writer(30));
        ASSERT_TRUE(ended.open(problem));
        ASSERT_TRUE(ended.write(1, "truncated later", recordOf("/a.tlk", 100), problem));
        ASSERT_TRUE(ended.write(2, "changed later", recordOf("/b.tlk", 200), problem));
        ASSERT_TRUE(ended.write(3, "fine", recordOf("/c.tlk", 300), problem));
    }
    // File names are made of pid, start token and slot, and for a copy one more number: below 1-1
    // and 2-2, so that number goes on from slot to slot. This record is cut off before its closing
    // brace.
    files.setFile(Folder + "/30-a1b2c3-4.json", "{\"format\": \"parleybook-recovery-1\"");
    // 9 bytes where 15 were written, so the size gives it away during listing.
    files.setFile(Folder + "/30-a1b2c3-1-1.tlk", "truncated");
    // Still 13 bytes long, so the listing offers it, and the mismatch shows when read() looks at
    // the content.
    files.setFile(Folder + "/30-a1b2c3-2-2.tlk", "CHANGED LATER");

    RecoveryStore store(files, Folder, writer(31));
    ASSERT_TRUE(store.open(problem));
    std::vector<std::string> problems;
    const std::vector<StoredCopy> copies = listed(store, &problems);
    // The malformed record and the one whose copy is short are set aside; the copy whose bytes
    // changed is caught when it is read.
    EXPECT_EQ(problems.size(), 2u);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_NE(files.file(Folder + "/30-a1b2c3-4.json.damaged"), nullptr);
    EXPECT_NE(files.file(Folder + "/30-a1b2c3-1.json.damaged"), nullptr);
    EXPECT_NE(files.file(Folder + "/30-a1b2c3-1-1.tlk.damaged"), nullptr);
    EXPECT_EQ(copies[0].record.file, "/c.tlk");
    ASSERT_EQ(copies[1].record.file, "/b.tlk");
    std::string bytes;
    EXPECT_FALSE(store.read(copies[1], bytes, problem));
    EXPECT_NE(problem.find("damaged"), std::string::npos) << problem;
    // A failed read also renames the copy, so the next listing leaves it out.
    EXPECT_NE(files.file(Folder + "/30-a1b2c3-2-2.tlk.damaged"), nullptr);
    // Set aside for good: the next listing shows only the sound copy, and says nothing.
    EXPECT_EQ(listed(store).size(), 1u);
}

TEST(RecoveryStore, SkipsFilesOfAnotherUserWithoutTouchingThem) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    MemoryFileSystem files;
    std::string problem;
    {
        RecoveryStore ended(files, Folder, writer(40));
        ASSERT_TRUE(ended.open(problem));
        ASSERT_TRUE(ended.write(1, "bytes", recordOf("/a.tlk", 100), problem));
    }
    const std::string record = Folder + "/40-a1b2c3-1.json";
    // A copy of the content, to compare with what is there after the listing.
    const std::string before = *files.file(record);
    const int fd = files.open(record.c_str(), O_RDONLY, 0);
    // The test runs as root here, so 4242 is another user's id.
    ASSERT_EQ(files.fchown(fd, 4242, 4242), 0);
    (void)files.close(fd);

    RecoveryStore store(files, Folder, writer(41));
    ASSERT_TRUE(store.open(problem));
    std::vector<std::string> problems;
    EXPECT_TRUE(listed(store, &problems).empty());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("another user"), std::string::npos);
    // Still under its own name, not renamed to .damaged as a broken record would be.
    ASSERT_NE(files.file(record), nullptr);
    EXPECT_EQ(*files.file(record), before);
}

// Faults of the folder and the disk: the store says why, keeps what it had, and never throws.
TEST(RecoveryStore, FaultsLeaveTheEarlierCopyWhole) {
    struct Case {
        const char* name;
        Call call;
        int error;
    };
    const Case cases[] = {
        {"no room", Call::Write, ENOSPC},
        {"read-only folder", Call::CreateNew, EROFS},
        {"sync fails", Call::Fsync, EIO},
        {"rename fails", Call::Rename, EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFileSystem memory;
        FaultyFileSystem files(memory);
        RecoveryStore store(files, Folder, writer(50));
        std::string problem;
        ASSERT_TRUE(store.open(problem));
        ASSERT_TRUE(store.write(1, "first", recordOf("/a.tlk", 100), problem));
        // Set after the first write has succeeded, so there is an earlier copy to lose.
        files.failOn(c.call, c.error);
        EXPECT_FALSE(store.write(1, "second", recordOf("/a.tlk", 200), problem));
        // The reason has to carry the system's error text, so that it tells which fault it was.
        EXPECT_NE(problem.find(std::strerror(c.error)), std::string::npos) << problem;
        files.failOn(c.call, 0, 1 << 30); // off again
        // Nothing half written is left, and the first copy is still the slot's.
        EXPECT_EQ(namesEndingWith(memory, ".part"), 0u);
        // Goes straight to the memory file system, past the fault layer.
        RecoveryStore later(memory, Folder, writer(51));
        ASSERT_TRUE(later.open(problem));
        (void)later; // the writer of the first still runs: nothing offered
        EXPECT_TRUE(listed(later).empty());
        const std::vector<StoredCopy> own = listed(store);
        ASSERT_EQ(own.size(), 1u);
        std::string bytes;
        ASSERT_TRUE(store.read(own[0], bytes, problem)) << problem;
        EXPECT_EQ(bytes, "first");
    }
}

TEST(RecoveryStore, AFolderThatCannotBeMadeTurnsCopiesOff) {
    MemoryFileSystem memory;
    FaultyFileSystem files(memory);
    files.failOn(Call::MakeFolder, EACCES);
    RecoveryStore store(files, Folder, writer(60));
    std::string problem;
    EXPECT_FALSE(store.open(problem));
    EXPECT_NE(problem.find("cannot be made"), std::string::npos) << problem;
    EXPECT_FALSE(store.isOpen());
    // A store that didn't open still takes calls: write() returns false, list() gives nothing, and
    // no file appears.
    EXPECT_FALSE(store.write(1, "bytes", recordOf("/a.tlk", 1), problem));
    std::vector<std::string> problems;
    EXPECT_TRUE(store.list(problems).empty());
    EXPECT_EQ(memory.fileCount(), 0u);
}

TEST(RecoveryStore, FolderAndFilesAreTheUsersAloneOnDisk) {
    testing::TempFolder temp;
    const std::string folder = temp.path() + "/state/parleybook/recovery";
    talktable::FileSystem& files = talktable::posixFileSystem();
    RecoveryStore store(files, folder, RecoveryWriter::thisProcess());
    std::string problem;
    ASSERT_TRUE(store.open(problem)) << problem;
    ASSERT_TRUE(store.write(1, "bytes", recordOf("/a.tlk", 1), problem)) << problem;
    // The store makes the missing parents too, and each of these levels has to be closed to group
    // and others.
    for (const std::string& path :
         {temp.path() + "/state", temp.path() + "/state/parleybook", folder}) {
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << path;
    }
    std::vector<std::string> names;
    ASSERT_EQ(files.readFolder(folder.c_str(), names), 0);
    EXPECT_EQ(names.size(), 3u); // copy, record, lock
    for (const std::string& name : names) {
        struct stat info {};
        ASSERT_EQ(::stat((folder + "/" + name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
    }
    // A second store in this process is another open of the lock: it sees the copy as a
    // running writer's, as another process would.
    RecoveryStore other(files, folder, RecoveryWriter::thisProcess());
    // Opening succeeds though the lock is taken; a held lock affects what is listed, not whether
    // the store can be opened.
    ASSERT_TRUE(other.open(problem));
    std::vector<std::string> problems;
    EXPECT_TRUE(other.list(problems).empty());
}

TEST(RecoveryStore, FolderFollowsTheStateHome) {
    EXPECT_EQ(recoveryFolder("/x/state", "/home/ann"), "/x/state/parleybook/recovery");
    EXPECT_EQ(recoveryFolder(nullptr, "/home/ann"), "/home/ann/.local/state/parleybook/recovery");
    // A relative state home is to be ignored.
    EXPECT_EQ(recoveryFolder("relative", "/home/ann"),
              "/home/ann/.local/state/parleybook/recovery");
    // With no home to fall back on there is no folder, and the result is empty, not a relative
    // path.
    EXPECT_EQ(recoveryFolder("", nullptr), "");
}

} // namespace
} // namespace parley::editor
