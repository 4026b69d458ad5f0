/*
 * Turns bursts of changes into single writes of a recovery copy. changed() starts the timer,
 * timerFired() takes a snapshot on the event loop and puts it in job_, and work() writes it on the
 * worker thread and leaves the result in outcome_ for a later tick to collect. mutex_ guards job_,
 * outcome_, working_ and stopping_. writeNow() and discard() first wait until the worker is idle,
 * so that no older write lands after theirs.
 */
#include "editor/recovery_scheduler.h"

#include "editor/recovery_store.h"

#include <utility>

namespace parley::editor {

// worker_ is the last member, so the thread starts only when the mutex, the conditions and the
// flags it reads exist.
RecoveryScheduler::RecoveryScheduler(RecoveryStore& store, RecoveryTimer& timer, Take take,
                                     Report report)
    : store_(store), timer_(timer), take_(std::move(take)), report_(std::move(report)),
      worker_([this] { work(); }) {}

RecoveryScheduler::~RecoveryScheduler() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void RecoveryScheduler::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || job_.has_value(); });
        // Tests the job and not stopping_, so a job handed over before the destructor ran is still
        // written.
        if (!job_)
            return; // stopping, nothing left to write
        RecoverySnapshot job = std::move(*job_);
        job_.reset();
        working_ = true;
        // The write runs unlocked; working_ stands in for the emptied job_ meanwhile, or busy()
        // and waitIdle() would report idle too early.
        lock.unlock();
        Outcome outcome;
        outcome.ok = store_.write(job.slot, job.bytes, std::move(job.record), outcome.problem);
        job.bytes = std::string(); // the memory goes back before the next wait
        lock.lock();
        outcome_ = std::move(outcome);
        working_ = false;
        done_.notify_all();
    }
}

bool RecoveryScheduler::busy() {
    const std::lock_guard lock(mutex_);
    return working_ || job_.has_value();
}

void RecoveryScheduler::waitIdle() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return !working_ && !job_.has_value(); });
}

void RecoveryScheduler::deliver(const Outcome& outcome) {
    lastWriteOk_ = outcome.ok;
    if (outcome.ok) {
        failureShown_ = false;
        return;
    }
    // One message while the copies keep failing; the next one after a copy was written again.
    if (!failureShown_) {
        failureShown_ = true;
        if (report_)
            report_(outcome.problem);
    }
}

void RecoveryScheduler::collect() {
    std::optional<Outcome> outcome;
    {
        const std::lock_guard lock(mutex_);
        outcome = std::exchange(outcome_, std::nullopt);
    }
    if (outcome)
        deliver(*outcome);
}

void RecoveryScheduler::changed() {
    dirty_ = true;
    // Not restarted by further changes: a copy follows at most DelayMs after the first change
    // that is not yet in one, however long the changes keep coming.
    if (!timerRunning_) {
        timerRunning_ = true;
        timer_.startRecoveryTimer(DelayMs);
    }
}

void RecoveryScheduler::timerFired() {
    timer_.stopRecoveryTimer();
    timerRunning_ = false;
    collect();
    // job_ holds one snapshot, so a new one waits; dirty_ stays set and the next look comes after
    // PollMs.
    if (busy()) {
        timerRunning_ = true;
        timer_.startRecoveryTimer(PollMs);
        return;
    }
    if (!dirty_)
        return;
    dirty_ = false;
    std::optional<RecoverySnapshot> snapshot = take_ ? take_() : std::nullopt;
    if (!snapshot)
        return;
    {
        const std::lock_guard lock(mutex_);
        job_ = std::move(snapshot);
    }
    wake_.notify_all();
    timerRunning_ = true;
    timer_.startRecoveryTimer(PollMs);
}

bool RecoveryScheduler::writeNow() {
    if (timerRunning_) {
        timer_.stopRecoveryTimer();
        timerRunning_ = false;
    }
    waitIdle();
    collect();
    // A failed write leaves dirty_ false although the newest state is not on disk; lastWriteOk_
    // makes this call try again.
    if (!dirty_ && lastWriteOk_)
        return true;
    dirty_ = false;
    std::optional<RecoverySnapshot> snapshot = take_ ? take_() : std::nullopt;
    if (!snapshot)
        return true;
    Outcome outcome;
    outcome.ok =
        store_.write(snapshot->slot, snapshot->bytes, std::move(snapshot->record), outcome.problem);
    deliver(outcome);
    return outcome.ok;
}

void RecoveryScheduler::discard(std::uint64_t slot) {
    dirty_ = false;
    if (timerRunning_) {
        timer_.stopRecoveryTimer();
        timerRunning_ = false;
    }
    waitIdle();
    {
        // Left in place, a failure of the dropped copy would still be reported at a later tick.
        const std::lock_guard lock(mutex_);
        outcome_.reset();
    }
    lastWriteOk_ = true;
    failureShown_ = false;
    store_.removeSlot(slot);
}

} // namespace parley::editor
