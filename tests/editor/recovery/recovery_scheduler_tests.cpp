/*
 * Drives the scheduler without an event loop or real delays. changed() starts the timer,
 * timerFired() takes a snapshot of the table and hands its bytes to a worker for the store, and
 * waitIdle() waits for that worker; writeNow() has the copy written before it returns. The fixture
 * puts a store on an in-memory file system with switchable faults, so the tests can compare
 * snapshots taken, problems reported and bytes on disk.
 */
#include "editor/recovery_scheduler.h"
#include "editor/recovery_store.h"

#include "tests/talktable/faulty_file_system.h"
#include "tests/talktable/memory_file_system.h"

#include <gtest/gtest.h>

#include <vector>

namespace parley::editor {
namespace {

using testing::FaultyFileSystem;
using testing::MemoryFileSystem;

const std::string Folder = "/state/parleybook/recovery";

// The event loop's timer, fired by hand.
class HandTimer : public RecoveryTimer {
public:
    void startRecoveryTimer(unsigned milliseconds) override {
        running = true;
        started.push_back(milliseconds);
    }
    void stopRecoveryTimer() override { running = false; }

    bool running = false;
    // Every delay asked for, in order, so a restart shows as a further entry.
    std::vector<unsigned> started;
};

// The order of the members matters: the scheduler, declared last, is destroyed first, while the
// store, the timer and the strings its callbacks use still exist. The callbacks hold `this`, so a
// fixture must stay where it was made.
struct Fixture {
    MemoryFileSystem memory;
    FaultyFileSystem files{memory};
    RecoveryStore store{files, Folder, RecoveryWriter{1, "ab"}};
    HandTimer timer;
    int taken = 0;
    std::string table = "v0";
    std::vector<std::string> reports;
    RecoveryScheduler scheduler{store, timer,
                                [this]() -> std::optional<RecoverySnapshot> {
                                    ++taken;
                                    RecoverySnapshot snapshot;
                                    snapshot.slot = 1;
                                    // Copied when the snapshot is taken, not when changed() was
                                    // called, so the copy holds the table's latest state.
                                    snapshot.bytes = table;
                                    return snapshot;
                                },
                                [this](const std::string& problem) { reports.push_back(problem); }};

    Fixture() {
        std::string problem;
        EXPECT_TRUE(store.open(problem)) << problem;
    }

    // The bytes of the slot's copy on disk, empty when there is none.
    std::string onDisk() {
        std::vector<std::string> problems;
        for (const StoredCopy& copy : store.list(problems)) {
            std::string bytes;
            std::string problem;
            if (store.read(copy, bytes, problem))
                return bytes;
        }
        return {};
    }

    // Fires the timer until it stops, as the event loop would while a write runs.
    void fireUntilQuiet() {
        // The limit of 100 ends the loop if the timer is never stopped, so that shows as a failed
        // check instead of a hang.
        for (int i = 0; i < 100 && timer.running; ++i) {
            // Lets the worker finish first, so the timer call finds the write's result without a
            // race.
            scheduler.waitIdle();
            scheduler.timerFired();
        }
    }
};

TEST(RecoveryScheduler, ChangesComingMeanwhileGoIntoOneCopy) {
    Fixture f;
    f.table = "v1";
    f.scheduler.changed();
    f.table = "v2";
    f.scheduler.changed();
    f.table = "v3";
    f.scheduler.changed();
    // One timer of the full delay, not restarted by the later changes.
    EXPECT_EQ(f.timer.started, std::vector<unsigned>{RecoveryScheduler::DelayMs});
    EXPECT_EQ(f.taken, 0);
    f.fireUntilQuiet();
    EXPECT_EQ(f.taken, 1);
    EXPECT_EQ(f.onDisk(), "v3");
    EXPECT_FALSE(f.scheduler.changePending());
    // Nothing new: the way out writes nothing again.
    EXPECT_TRUE(f.scheduler.writeNow());
    EXPECT_EQ(f.taken, 1);
}

TEST(RecoveryScheduler, TheWayOutWritesAtOnce) {
    Fixture f;
    f.table = "v1";
    f.scheduler.changed();
    EXPECT_TRUE(f.scheduler.writeNow());
    EXPECT_FALSE(f.timer.running);
    EXPECT_EQ(f.onDisk(), "v1");
}

TEST(RecoveryScheduler, AChangeDuringAWriteGoesIntoTheNextCopy) {
    Fixture f;
    f.table = "v1";
    f.scheduler.changed();
    f.scheduler.timerFired(); // the write of v1 is handed to the worker
    f.table = "v2";
    f.scheduler.changed();
    EXPECT_TRUE(f.timer.running);
    f.fireUntilQuiet();
    // One snapshot for v1 and one for v2, as the first had its bytes before the table changed.
    EXPECT_EQ(f.taken, 2);
    EXPECT_EQ(f.onDisk(), "v2");
}

TEST(RecoveryScheduler, AFailureIsReportedOnceUntilACopyIsWrittenAgain) {
    Fixture f;
    f.files.failOn(FaultyFileSystem::Call::Write, ENOSPC);
    // Three rounds fail in a row, and the two later ones must add no report.
    for (int i = 0; i < 3; ++i) {
        f.scheduler.changed();
        f.fireUntilQuiet();
    }
    ASSERT_EQ(f.reports.size(), 1u);
    EXPECT_NE(f.reports[0].find("No space left on device"), std::string::npos) << f.reports[0];
    // The way out tries again even without a new change, and fails quietly.
    EXPECT_FALSE(f.scheduler.writeNow());
    EXPECT_EQ(f.reports.size(), 1u);

    f.files.failOn(FaultyFileSystem::Call::Write, 0, 1 << 30); // room again
    f.table = "v1";
    f.scheduler.changed();
    f.fireUntilQuiet();
    EXPECT_EQ(f.onDisk(), "v1");
    f.files.failOn(FaultyFileSystem::Call::Write, ENOSPC);
    // The copy of v1 written in between ends the silence, so this failure gives the second report.
    f.scheduler.changed();
    f.fireUntilQuiet();
    EXPECT_EQ(f.reports.size(), 2u);
}

TEST(RecoveryScheduler, DiscardDropsWhatIsPendingAndTheCopy) {
    Fixture f;
    f.table = "v1";
    f.scheduler.changed();
    EXPECT_TRUE(f.scheduler.writeNow());
    f.table = "v2";
    f.scheduler.changed();
    f.scheduler.discard(1);
    EXPECT_FALSE(f.timer.running);
    EXPECT_EQ(f.onDisk(), "");
    // Had v2 stayed pending, this call would write it and bring the discarded copy back.
    EXPECT_TRUE(f.scheduler.writeNow());
    EXPECT_EQ(f.onDisk(), "");
}

} // namespace
} // namespace parley::editor
