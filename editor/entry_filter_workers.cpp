#include "editor/entry_filter_workers.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>

namespace parley::editor {

struct FilterWorkers::Pass {
    std::size_t count = 0;
    std::size_t chunk = 1;
    std::size_t chunks = 0;
    // Called only for a chunk taken, and every chunk is taken before the pass ends: a thread
    // that wakes after the end takes none, and never calls it.
    const std::function<void(std::size_t, std::size_t)>* part = nullptr;
    std::atomic<std::size_t> next{0}; // the next chunk to take
    std::atomic<std::size_t> done{0}; // chunks done
};

FilterWorkers& FilterWorkers::shared() {
    // At most a dozen threads, the caller's among them: a full table's pass takes under two
    // milliseconds so, and more would only share the same memory.
    static FilterWorkers workers(std::clamp(std::thread::hardware_concurrency(), 1U, 12U) - 1);
    return workers;
}

FilterWorkers::FilterWorkers(std::size_t helpers) : wanted_(helpers) {}

FilterWorkers::~FilterWorkers() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& helper : helpers_)
        helper.join();
}

void FilterWorkers::start() {
    const std::lock_guard lock(mutex_);
    if (started_)
        return;
    started_ = true;
    try {
        helpers_.reserve(wanted_);
        // A thread joins any pass begun after this point, even one begun before it runs.
        for (std::size_t i = 0; i < wanted_; ++i)
            helpers_.emplace_back([this, seen = generation_] { serve(seen); });
    } catch (const std::system_error&) {
        // Fewer threads than asked for: the passes share out among those there are.
    } catch (const std::bad_alloc&) {
    }
}

std::size_t FilterWorkers::startedHelpers() {
    start();
    const std::lock_guard lock(mutex_);
    return helpers_.size();
}

void FilterWorkers::serve(std::size_t seen) {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_)
            return;
        seen = generation_;
        const std::shared_ptr<Pass> pass = pass_;
        lock.unlock();
        work(*pass);
        // The last chunk's thread tells the caller; the lock orders it after the caller's look.
        lock.lock();
        if (pass->done.load() == pass->chunks)
            finished_.notify_all();
    }
}

void FilterWorkers::work(Pass& pass) noexcept {
    for (;;) {
        const std::size_t taken = pass.next.fetch_add(1);
        if (taken >= pass.chunks)
            return;
        const std::size_t first = taken * pass.chunk;
        (*pass.part)(first, std::min(pass.count, first + pass.chunk));
        pass.done.fetch_add(1);
    }
}

void FilterWorkers::run(std::size_t count, std::size_t chunk,
                        const std::function<void(std::size_t, std::size_t)>& part) {
    if (count == 0)
        return;
    chunk = std::max<std::size_t>(chunk, 1);
    const std::lock_guard runLock(runMutex_);
    start();
    std::shared_ptr<Pass> pass;
    try {
        pass = std::make_shared<Pass>();
    } catch (const std::bad_alloc&) {
        part(0, count);
        return;
    }
    pass->count = count;
    pass->chunk = chunk;
    pass->chunks = count / chunk + (count % chunk != 0 ? 1 : 0);
    pass->part = &part;
    {
        const std::lock_guard lock(mutex_);
        pass_ = pass;
        ++generation_;
    }
    wake_.notify_all();
    work(*pass);
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return pass->done.load() == pass->chunks; });
}

} // namespace parley::editor
