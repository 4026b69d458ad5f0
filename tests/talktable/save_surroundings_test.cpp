// What a save keeps besides the bytes: the file's inode and its other names, owner, group,
// mode, ACLs and extended attributes, and the folder free of stray files, whoever saves and
// whenever the save is cut short.

#include "talktable/safe_save.h"
#include "tests/talktable/faulty_file_system.h"
#include "tests/talktable/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <grp.h>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace parley::talktable {
namespace {

using Call = testing::FaultyFileSystem::Call;
using testing::FaultyFileSystem;

// Users and groups that exist nowhere on the machine: a forked child takes them on.
constexpr uid_t Saver = 4243;
// A file of this owner with group OtherGroup is open to a process running as Saver and Team only
// through the mode bits for others.
constexpr uid_t Other = 4244;
constexpr gid_t Team = 4242;
constexpr gid_t OtherGroup = 4245;

// Runs `work` in a child that has become `uid` with `gid` as its only group, and answers its
// exit code, or 128 + the signal that ended it.
int runAs(uid_t uid, gid_t gid, const std::function<int()>& work) {
    // The child works on a copy of the test's memory, so nothing `work` sets there comes back,
    // failed expectations included. Only the exit code and the files on disk reach the test, which
    // is why `work` has to answer with a number.
    const pid_t child = ::fork();
    if (child == 0) {
        // The groups have to change before the user: once the user is no longer root, setgroups
        // and setresgid are refused. Real, effective and saved ids are all set, so the child
        // cannot return to root. Exit code 99 tells a failed switch from the 0 and 1 of the
        // callback below, and _exit keeps the child from running the exit handlers it inherited
        // from the test program.
        if (::setgroups(1, &gid) != 0 || ::setresgid(gid, gid, gid) != 0 ||
            ::setresuid(uid, uid, uid) != 0)
            ::_exit(99);
        ::_exit(work());
    }
    int status = 0;
    // The test for a failed fork comes first because waitpid(-1) would wait for any child at all.
    // The answer -1 lies outside the exit codes 0 to 255, so it cannot pass for one.
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    // A child ended by SIGKILL, signal 9, gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// An EXPECT rather than an ASSERT, since ASSERT can only stand in functions that return void. When
// stat fails the test is marked as failed and the caller goes on with a zeroed struct.
struct stat statOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

// Every extended attribute of a file with its value (ACLs are among them).
std::map<std::string, std::string> attributesOf(const std::string& path) {
    // Being a sorted map, two results compare equal whatever order the file system lists the names
    // in.
    std::map<std::string, std::string> result;
    char names[4096];
    // The names come back to back, each ended by a zero byte: after "user.note" the next one
    // starts 10 bytes further on. A failing call gives -1, the loop does not run, and the file
    // looks like one without attributes.
    const ssize_t size = ::listxattr(path.c_str(), names, sizeof names);
    for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        char value[4096];
        // Values are raw bytes without an end mark, hence the explicit length. A value that cannot
        // be read gives -1, which the max below turns into an empty string, so the name stays in
        // the map.
        const ssize_t length = ::getxattr(path.c_str(), names + at, value, sizeof value);
        result[names + at] =
            std::string(value, static_cast<std::size_t>(std::max<ssize_t>(0, length)));
    }
    return result;
}

// A POSIX access ACL in the kernel's xattr form: owner rw, user 65534 rw, group r, mask rw,
// others nothing.
std::string sampleAcl() {
    // One entry takes eight bytes: tag and permissions as two bytes each, low byte first, then the
    // id as four. The high byte of the permissions can be a fixed zero because read, write and
    // execute need only three bits. Tag 0x10 with permissions 6 starts with the bytes 10 00 06 00.
    auto entry = [](std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
        std::string bytes;
        bytes += static_cast<char>(tag & 0xFF);
        bytes += static_cast<char>(tag >> 8);
        bytes += static_cast<char>(permissions);
        bytes += '\0';
        return bytes + testing::le32(id);
    };
    // The id of entries that name no particular user or group.
    constexpr std::uint32_t Undefined = 0xFFFFFFFFu;
    // The version, 2, goes first, and the entries follow in rising order of their tags, because
    // the kernel refuses an ACL in another order. A named user also makes the mask entry
    // compulsory. In all this is 4 + 5 * 8 = 44 bytes.
    return testing::le32(2) + entry(0x01, 6, Undefined) + entry(0x02, 6, 65534) +
           entry(0x04, 4, Undefined) + entry(0x10, 6, Undefined) + entry(0x20, 0, Undefined);
}

// Gives each test its own folder with one small table in it, `original`, and the bytes to be saved
// over it, `expected`. The tests save, then compare the content, the stat data and the list of
// names in the folder with what was there before.
class Surroundings : public ::testing::Test {
protected:
    void SetUp() override {
        // Open to everyone, so that the children below can make files in it.
        ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
        original = testing::writtenForm({{6, "old", 0, 0, 0}}, {"the file as it was"});
        testing::writeFile(target, original);
        // Comes to 4390 bytes, more than the short table it replaces, so a save in place has to
        // make the file longer.
        for (std::uint32_t i = 0; i < 300; ++i)
            expected += "saved text " + std::to_string(i) + "\n";
    }

    // Takes the file system as an argument so that a test can pass one that fails on chosen calls;
    // the overload below uses the real one.
    FileResult save(FileSystem& files) { return saveBytes(target, expected, files); }
    FileResult save() { return save(posixFileSystem()); }

    // Open to everyone too: the children below write their journals there.
    testing::StateFolder state{0777};
    testing::TempFolder folder;
    // Built from `folder`, so it has to stay declared after it: members are initialised in the
    // order of their declaration.
    const std::string target = folder.file("table.tlk");
    std::string original;
    std::string expected;
};

// Renaming a new file over the target would change one name only and leave the second with the old
// content. The same inode and a link count still at 2 show that the bytes went into the existing
// file.
TEST_F(Surroundings, HardLinkedFileIsWrittenInPlaceAndEveryNameSeesTheSave) {
    const std::string second = folder.file("second name.tlk");
    ASSERT_EQ(::link(target.c_str(), second.c_str()), 0);
    const struct stat before = statOf(target);
    ASSERT_TRUE(save().ok());
    EXPECT_TRUE(testing::readFile(target) == expected);
    EXPECT_TRUE(testing::readFile(second) == expected);
    const struct stat after = statOf(target);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"second name.tlk", "table.tlk"}));
}

// Root prepares a file for each case, and a child without privileges saves it. Such a process
// cannot give a file to another user, so where the owner is not the saver a new file would end up
// with the wrong owner, and only writing into the old one keeps it.
TEST_F(Surroundings, OwnerGroupAndModeStayWhoeverSaves) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give files to other users";
    struct Case {
        const char* name;
        uid_t owner;
        gid_t group;
        mode_t mode;
        mode_t folderMode;
        bool inPlace; // whether only writing in place can keep owner and group
    };
    // In the first case the saver can write through the group bits of 0664, but a new file would
    // be its own and not root's. In the third the saver runs with Team as its group, which chmod
    // requires before it lets an ordinary user set the set-group-id bit. In the last the sticky
    // bit forbids renaming over a file of another user, while the mode 0666 still allows writing
    // into it.
    const Case cases[] = {
        {"the saver is in the file's group but not its owner", 0, Team, 0664, 0777, true},
        {"the saver owns the file, of one of its groups", Saver, Team, 0640, 0777, false},
        {"set-group-id file of the saver", Saver, Team, 02660, 0777, false},
        {"sticky folder, another user's file open to all", Other, OtherGroup, 0666, 01777, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::writeFile(target, original);
        ASSERT_EQ(::chmod(folder.path().c_str(), c.folderMode), 0);
        // The owner is changed before the mode because chown may clear set-id bits, which the
        // chmod after it then puts in place.
        ASSERT_EQ(::chown(target.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
        const struct stat before = statOf(target);

        // The reason for a failure goes to stderr from inside the child, as the exit code can only
        // say that the save failed.
        const int code = runAs(Saver, Team, [&] {
            const FileResult result = save();
            if (!result.ok())
                std::fprintf(stderr, "save failed: %s\n", result.reason().c_str());
            return result.ok() ? 0 : 1;
        });
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(testing::readFile(target) == expected);
        const struct stat after = statOf(target);
        EXPECT_EQ(after.st_uid, c.owner);
        EXPECT_EQ(after.st_gid, c.group);
        // The mask 07777 drops the file type but keeps the set-id and sticky bits beside the
        // permissions, so a lost 02000 shows up.
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        // Where the saver owns the file, a new file can carry owner and group as well, so the
        // inode may change and is left unchecked.
        if (c.inPlace) {
            EXPECT_EQ(after.st_ino, before.st_ino);
        }
        EXPECT_EQ(folder.names(), std::vector<std::string>{"table.tlk"});
    }
}

// Two ways to go wrong are covered: losing what the file carried, and picking up something new. A
// file created in a folder with a default ACL inherits from it, so in the last case a save through
// a new file has to shed that ACL again.
TEST_F(Surroundings, AclsAndExtendedAttributesStayAsTheyWere) {
    struct Case {
        const char* name;
        bool fileAttributes; // the file carries a user attribute and an access ACL
        bool folderDefault;  // the folder hands a default ACL to new files
    };
    const Case cases[] = {
        {"attribute and ACL on the file", true, false},
        {"attribute and ACL on the file, default ACL on the folder", true, true},
        {"plain file in a folder with a default ACL", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, so that the default ACL of one does not reach the next.
        testing::TempFolder here;
        const std::string path = here.file("table.tlk");
        testing::writeFile(path, original);
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        const std::string acl = sampleAcl();
        if (c.fileAttributes) {
            // The attribute's value is the four letters without a zero byte. If either call fails,
            // errno still belongs to that call, as the second is not tried after the first has
            // failed. The skip leaves the whole test, not only this case.
            if (::setxattr(path.c_str(), "user.note", "kept", 4, 0) != 0 ||
                ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
                GTEST_SKIP() << "the temporary folder's file system takes no ACLs or attributes: "
                             << std::strerror(errno);
        }
        // Set after the file was written, so the file itself inherited nothing and the plain case
        // starts without an ACL.
        if (c.folderDefault && ::setxattr(here.path().c_str(), "system.posix_acl_default",
                                          acl.data(), acl.size(), 0) != 0)
            GTEST_SKIP() << "no default ACLs here: " << std::strerror(errno);
        // Both are read after the ACL is in place, since setting it changes the mode: the group
        // bits then show the mask, and 0640 becomes 0660.
        const auto attributes = attributesOf(path);
        const mode_t mode = statOf(path).st_mode & 07777;

        ASSERT_TRUE(saveBytes(path, expected).ok());
        EXPECT_TRUE(testing::readFile(path) == expected);
        EXPECT_EQ(attributesOf(path), attributes);
        EXPECT_EQ(statOf(path).st_mode & 07777, mode);
        EXPECT_EQ(here.names(), std::vector<std::string>{"table.tlk"});
    }
}

// Each round refuses one of the calls that would give a new file the old one's owner, attributes
// or mode. The save still has to succeed, and the unchanged inode shows that it turned to writing
// into the existing file instead of dropping what it could not copy.
TEST_F(Surroundings, WhatCannotBeGivenToANewFileMeansWritingInPlace) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the file to another owner";
    if (::setxattr(target.c_str(), "user.note", "kept", 4, 0) != 0)
        GTEST_SKIP() << "no extended attributes here: " << std::strerror(errno);
    // Owner and attribute are set once for all rounds. The checks below therefore also rely on
    // writeFile rewriting the existing file: a fresh one would belong to root and have no
    // user.note.
    ASSERT_EQ(::chown(target.c_str(), Other, OtherGroup), 0);
    const std::pair<Call, const char*> refusals[] = {
        {Call::Chown, "owner"}, {Call::SetXattr, "attributes"}, {Call::Chmod, "mode"}};
    for (const auto& [call, what] : refusals) {
        SCOPED_TRACE(what);
        testing::writeFile(target, original);
        const struct stat before = statOf(target);
        FaultyFileSystem files;
        files.failOn(call, EPERM);
        ASSERT_TRUE(save(files).ok());
        EXPECT_TRUE(testing::readFile(target) == expected);
        const struct stat after = statOf(target);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, Other);
        EXPECT_EQ(attributesOf(target).at("user.note"), "kept");
        EXPECT_EQ(folder.names(), std::vector<std::string>{"table.tlk"});
        // Giving up on the new file and going on in place must not leave a descriptor open.
        EXPECT_EQ(files.openCount(), 0u);
    }
}

// Bytes of any kind and length: a hard link is written in place, attributes and mode stay,
// and a failing step leaves the old content with every name.
TEST_F(Surroundings, AnyBytesAreSavedWithTheSameCare) {
    // 3 MiB in a pattern that repeats every 251 bytes. As 251 is odd and no block size in powers
    // of two is a multiple of it, a block written twice or in the wrong place changes the content.
    std::string large(3u << 20, '\0');
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 7 % 251);
    struct Case {
        const char* name;
        std::string bytes;
        bool hardLinked;
        bool attributes;
        Call fault;
        int error;
        bool once; // the fault passes, so that the old content can be written back
        // Whether the result has to report the file as damaged; this also decides which words its
        // reason must contain.
        bool damaged;
    };
    // The emptied file needs its length cut, or old bytes would remain. When a replacement fails,
    // the target has not been touched yet. With a hard link the bytes go into the file itself: if
    // the fault passes after one call, the old content can be put back, and if it stays, that
    // fails too, which is the one case marked as damaged.
    const Case cases[] = {
        {"replaced", large, false, false, Call::None, 0, false, false},
        {"hard-linked", "not a table\n", true, false, Call::None, 0, false, false},
        {"hard-linked, emptied", "", true, false, Call::None, 0, false, false},
        {"replaced, writing fails", large, false, false, Call::Write, ENOSPC, false, false},
        {"replaced, renaming fails", "short", false, false, Call::Rename, EACCES, false, false},
        {"hard-linked, writing fails once", large, true, false, Call::Write, EIO, true, false},
        {"hard-linked, old content cannot go back", large, true, false, Call::Write, EIO, false,
         true},
        // Last: a file system without user attributes skips the rest.
        {"attribute and ACL", large, false, true, Call::None, 0, false, false},
    };
    const std::string second = folder.file("second name.tlk");
    // Every round starts by removing the second name, so the target has a single link unless the
    // case adds one. In the first round there is nothing to remove, and the failing unlink is
    // ignored.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(second.c_str());
        testing::writeFile(target, original);
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        if (c.hardLinked) {
            ASSERT_EQ(::link(target.c_str(), second.c_str()), 0);
        }
        if (c.attributes) {
            const std::string acl = sampleAcl();
            if (::setxattr(target.c_str(), "user.note", "kept", 4, 0) != 0 ||
                ::setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) !=
                    0)
                GTEST_SKIP() << "the temporary folder's file system takes no ACLs or attributes: "
                             << std::strerror(errno);
        }
        const auto attributes = attributesOf(target);
        const struct stat before = statOf(target);

        FaultyFileSystem files;
        // `once` is looked at first, as it decides between a fault that passes and one that stays.
        // With Call::None and `once` false no fault is set at all.
        if (c.once)
            files.failOnce(c.fault, c.error);
        else if (c.fault != Call::None)
            files.failOn(c.fault, c.error);
        SafeSave saving(files);
        ASSERT_TRUE(saving.open(target).ok());
        // The first failing step decides the result: after a failed write there is no commit.
        FileResult result = saving.write(c.bytes);
        if (result.ok())
            result = saving.commit();
        // `saving` is still alive here, so the descriptors must have been closed by the write or
        // commit itself and not by the destructor. The same goes for the names in the folder
        // checked further down.
        EXPECT_EQ(files.openCount(), 0u);
        if (c.fault == Call::None) {
            ASSERT_TRUE(result.ok()) << result.reason();
            EXPECT_TRUE(testing::readFile(target) == c.bytes);
        } else {
            EXPECT_EQ(result.status(), FileStatus::WriteFailed);
            EXPECT_EQ(result.fileDamaged(), c.damaged);
            // The reason has to carry the system's own message, for ENOSPC "No space left on
            // device", so that the cause is not lost on the way up.
            EXPECT_NE(result.reason().find(std::strerror(c.error)), std::string::npos)
                << result.reason();
            EXPECT_NE(result.reason().find(c.damaged ? "damaged" : "unchanged"), std::string::npos)
                << result.reason();
            // A damaged file has no content that could be promised, so only the advice is checked
            // here, and below that both names still show the same bytes.
            if (c.damaged) {
                EXPECT_NE(result.reason().find("Write it again"), std::string::npos)
                    << result.reason();
            } else {
                EXPECT_TRUE(testing::readFile(target) == original);
            }
        }
        // Mode and attributes are checked after failures too, the damaged file included.
        const struct stat after = statOf(target);
        EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
        EXPECT_EQ(attributesOf(target), attributes);
        if (c.hardLinked) {
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_TRUE(testing::readFile(second) == testing::readFile(target));
            EXPECT_EQ(folder.names(), (std::vector<std::string>{"second name.tlk", "table.tlk"}));
        } else {
            EXPECT_EQ(folder.names(), std::vector<std::string>{"table.tlk"});
        }
    }
}

// A save that is opened and then dropped, without write or commit. When unnamed files are refused,
// the new file gets a name in the folder at once, which is the second entry counted while the save
// is open.
TEST_F(Surroundings, AbandonedSaveLeavesNoTraceAndTheOldFile) {
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named new file" : "unnamed new file");
        FaultyFileSystem files;
        if (named)
            files.failOn(Call::CreateUnnamed, EOPNOTSUPP);
        {
            // The inner block ends the save before the checks, so they see what its destructor
            // leaves. `files` is declared outside because it has to outlive the save and still be
            // asked for its open descriptors.
            SafeSave saving(files);
            ASSERT_TRUE(saving.open(target).ok());
            EXPECT_EQ(folder.names().size(), named ? 2u : 1u);
        }
        EXPECT_TRUE(testing::readFile(target) == original);
        EXPECT_EQ(folder.names(), std::vector<std::string>{"table.tlk"});
        EXPECT_EQ(files.openCount(), 0u);
    }
}

TEST_F(Surroundings, LeftoversOfKilledSavesGoWithTheNextSave) {
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    // Waiting does more than keep the order: until a finished child is collected, its process
    // number still counts as taken, and the leftover below would look like that of a running save.
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    // Of the four names only this one may go: it belongs to this target and its process has ended.
    // The others stay because the process is running, because the name is that of another target,
    // or because no process number follows "save-".
    const std::string dead = ".table.tlk.save-" + std::to_string(gone) + "-1-0";
    const std::string running = ".table.tlk.save-1-1-0"; // init runs as long as the machine
    const std::string otherTarget = ".other.tlk.save-" + std::to_string(gone) + "-1-0";
    const std::string notOurs = ".table.tlk.save-notes";
    for (const std::string& name : {dead, running, otherTarget, notOurs})
        testing::writeFile(folder.file(name), "leftover");
    ASSERT_TRUE(save().ok());
    EXPECT_TRUE(testing::readFile(target) == expected);
    EXPECT_EQ(folder.names(),
              (std::vector<std::string>{otherTarget, running, notOurs, "table.tlk"}));
}

// A save killed at a random moment, again and again: the target is always one whole table,
// old or new, and whatever a killed save left is gone after the next one.
TEST_F(Surroundings, SaveKilledAtAnyMomentLeavesOneWholeFile) {
    // Comes to 2,088,890 bytes: 20000 pieces of 100 letters, each followed by its number. That
    // makes a save long enough for a kill to fall in the middle of it, and the numbers make every
    // piece different.
    std::string bigBytes;
    for (std::uint32_t i = 0; i < 20000; ++i)
        bigBytes += std::string(100, static_cast<char>('a' + i % 26)) + std::to_string(i);
    // The fixed seed repeats the same delays in every run, though where in a save they fall still
    // depends on the scheduling.
    std::mt19937 random(20261222);
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named new file" : "unnamed new file");
        testing::writeFile(target, original);
        // Each leftover once, however many rounds see it before a save clears it away.
        std::set<std::string> leftovers;
        for (int round = 0; round < 25; ++round) {
            const pid_t child = ::fork();
            ASSERT_NE(child, -1);
            if (child == 0) {
                FaultyFileSystem files;
                if (named)
                    files.failOn(Call::CreateUnnamed, EOPNOTSUPP);
                // Saves without end, the large content first and then the two in turn, so a mix of
                // old and new bytes would match neither. The loop is left only when a save fails,
                // and the parent notices that by the child ending without a signal.
                for (bool odd = false;; odd = !odd) {
                    if (!saveBytes(target, odd ? expected : bigBytes, files).ok())
                        ::_exit(1);
                }
            }
            // From 0 to 29999 microseconds. A very short wait can end the child before its first
            // save is done, which is why `original` is also accepted below.
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
            // SIGKILL cannot be caught, so no destructor or handler in the child gets to clean up.
            ASSERT_EQ(::kill(child, SIGKILL), 0);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended by itself";
            const std::string now = testing::readFile(target);
            EXPECT_TRUE(now == original || now == expected || now == bigBytes)
                << "round " << round << ": " << now.size() << " bytes";
            for (const std::string& name : folder.names())
                if (name != "table.tlk")
                    leftovers.insert(name);
        }
        if (!named) {
            // Only the moment between naming the new file and the rename can leave one: a few
            // rounds of 25 (0 to 3 seen), where a named new file is left in most (16 to 18 seen).
            EXPECT_LE(leftovers.size(), 5u) << "unnamed new files should leave next to nothing";
        }
        // All children have been collected by now, so every leftover belongs to an ended process,
        // and one undisturbed save has to clear them all.
        ASSERT_TRUE(save().ok());
        EXPECT_EQ(folder.names(), std::vector<std::string>{"table.tlk"});
    }
}

} // namespace
} // namespace parley::talktable
