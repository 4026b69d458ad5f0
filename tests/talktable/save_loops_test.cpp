// Saves against each other and against kills, round after round, on a file with a second name
// (so that every save writes it in place): whatever happens, the file is one whole content.

#include "talktable/safe_save.h"
#include "talktable/talk_table_file.h"
#include "tests/talktable/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace parley::talktable {
namespace {

// A talk table of `entries` entries whose texts all hold `letter`, as a save writes it.
std::string tableOf(std::uint32_t entries, char letter) {
    std::vector<testing::RecordBytes> records(entries);
    std::vector<std::string> texts;
    for (std::uint32_t i = 0; i < entries; ++i) {
        texts.push_back(std::string(60, letter));
        records[i].stringSize = 60;
    }
    return testing::writtenForm(records, texts);
}

class SaveLoops : public ::testing::Test {
protected:
    void SetUp() override {
        testing::writeFile(target, original);
        ASSERT_EQ(::link(target.c_str(), folder.file("second.tlk").c_str()), 0);
    }

    // The file as a reader of ours finds it (a journal left by a cut-short save played back).
    std::string readAsOpened(std::string& note) const {
        TalkTableFile file;
        const FileResult opened = file.openForReading(target);
        note = opened.note();
        EXPECT_TRUE(opened.ok()) << opened.reason();
        return testing::readFile(target);
    }

    testing::StateFolder state;
    testing::TempFolder folder;
    const std::string target = folder.file("table.tlk");
    const std::string original = tableOf(10, 'o');
    const std::string first = tableOf(20000, 'a');
    const std::string second = tableOf(15000, 'b');
};

// Two savers at once, started together: each save waits for the other's lock, and the file is
// one of the two tables after every round, never a mix.
TEST_F(SaveLoops, TwoSaversAtOnceNeverMix) {
    int mixed = 0;
    for (int round = 0; round < 60; ++round) {
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        pid_t savers[2];
        for (int i = 0; i < 2; ++i) {
            savers[i] = ::fork();
            ASSERT_NE(savers[i], -1);
            if (savers[i] == 0) {
                ::close(start[1]);
                char go = 0;
                if (::read(start[0], &go, 1) != 0)
                    ::_exit(3);
                ::_exit(saveBytes(target, i == 0 ? first : second).ok() ? 0 : 1);
            }
        }
        ::close(start[0]);
        ::close(start[1]); // both start now
        for (const pid_t saver : savers) {
            int status = 0;
            ASSERT_EQ(::waitpid(saver, &status, 0), saver);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        const std::string now = testing::readFile(target);
        if (now != first && now != second)
            ++mixed;
    }
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(state.journals(), std::vector<std::string>{});
}

// A save in place killed at a random moment, a hundred times: once a reader of ours has opened
// the file (and so played back the journal), it is always one whole table, old or new.
TEST_F(SaveLoops, SaveInPlaceKilledAtAnyMomentIsWholeOnceItsJournalIsPlayed) {
    std::mt19937 random(20261226);
    int torn = 0;
    int putBack = 0;
    for (int round = 0; round < 100; ++round) {
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            for (bool odd = false;; odd = !odd)
                if (!saveBytes(target, odd ? second : first).ok())
                    ::_exit(1);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended by itself";
        std::string note;
        const std::string now = readAsOpened(note);
        if (now != original && now != first && now != second)
            ++torn;
        if (!note.empty())
            ++putBack;
        EXPECT_EQ(state.journals(), std::vector<std::string>{}) << "round " << round;
    }
    EXPECT_EQ(torn, 0);
    // The kills did land inside writes: without the journal those files would be torn.
    EXPECT_GT(putBack, 0);
    std::printf("%d of 100 kills left a journal that was played back\n", putBack);
}

} // namespace
} // namespace parley::talktable
