#pragma once

#include "editor/recovery_record.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace parley::editor {

class RecoveryStore;

// The event loop's one timer of the scheduler. Once started it fires every `milliseconds`
// until stopped; starting it again replaces the pending one.
class RecoveryTimer {
public:
    virtual ~RecoveryTimer() = default;
    virtual void startRecoveryTimer(unsigned milliseconds) = 0;
    virtual void stopRecoveryTimer() = 0;
};

// A copy as taken on the event loop: everything the worker writes.
struct RecoverySnapshot {
    std::uint64_t slot = 0;
    std::string bytes;
    RecoveryRecord record;
};

// When copies are written: within DelayMs of a change (changes coming meanwhile go into the
// same copy), and at once on the way out. The bytes are taken on the event loop, and written
// and synced on a worker thread, so that the loop never waits for the disk; a failure is
// reported on the event loop, once until a copy is written again.
class RecoveryScheduler {
public:
    static constexpr unsigned DelayMs = 2000;
    // How often a write in progress is looked at.
    static constexpr unsigned PollMs = 100;

    // take: the snapshot of the table now, or nothing when no copy is wanted (saved, or no
    // memory for it: take reports that itself). report: a failure to show.
    using Take = std::function<std::optional<RecoverySnapshot>()>;
    using Report = std::function<void(const std::string& problem)>;

    RecoveryScheduler(RecoveryStore& store, RecoveryTimer& timer, Take take, Report report);
    // Waits for a write in progress.
    ~RecoveryScheduler();
    RecoveryScheduler(const RecoveryScheduler&) = delete;
    RecoveryScheduler& operator=(const RecoveryScheduler&) = delete;

    // The table changed: a copy follows within DelayMs.
    void changed();
    // The timer's event.
    void timerFired();
    // The way out: writes the copy of the table as it is now, on this thread, once a write in
    // progress is done. True when a copy of it is on disk (or none was wanted).
    bool writeNow();
    // No copy of `slot` is wanted any more (saved, declined): nothing pending is written and
    // the slot's copy is removed.
    void discard(std::uint64_t slot);
    // Waits until no write is in progress (for tests and the way out).
    void waitIdle();
    // Whether a change has not yet gone into a copy.
    [[nodiscard]] bool changePending() const noexcept { return dirty_; }

private:
    struct Outcome {
        bool ok = true;
        std::string problem;
    };
    void work();
    // A write the worker finished: reported when it failed.
    void collect();
    void deliver(const Outcome& outcome);
    [[nodiscard]] bool busy();

    RecoveryStore& store_;
    RecoveryTimer& timer_;
    Take take_;
    Report report_;

    // Event loop only.
    bool dirty_ = false;
    bool timerRunning_ = false;
    bool lastWriteOk_ = true;
    bool failureShown_ = false;

    // Shared with the worker.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::optional<RecoverySnapshot> job_;
    std::optional<Outcome> outcome_;
    bool working_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace parley::editor
