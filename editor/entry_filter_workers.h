#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace parley::editor {

// A few threads kept for the filter's passes over a whole table, so that a keystroke neither
// pays for starting threads nor waits on a large share held by a thread the system runs late:
// the entries are handed out in small chunks to whichever thread asks next, the caller's own
// among them, and a pass ends when every chunk is done, whether or not every thread woke for
// it.
class FilterWorkers {
public:
    // The program's one set, its threads started on first use.
    [[nodiscard]] static FilterWorkers& shared();

    explicit FilterWorkers(std::size_t helpers);
    ~FilterWorkers();
    FilterWorkers(const FilterWorkers&) = delete;
    FilterWorkers& operator=(const FilterWorkers&) = delete;

    // Starts the threads now (a pass does it too), so that the first pass finds them up.
    void start();
    // Calls part(first, last) for ranges that together cover [0, count) once each, `chunk`
    // entries at most, on the helpers and on the caller's thread; returns when all are done.
    // part must not throw, and may run on several threads at once. One pass at a time:
    // passes asked from several threads run one after another.
    void run(std::size_t count, std::size_t chunk,
             const std::function<void(std::size_t, std::size_t)>& part);

    // Threads started, for tests: 0 when none could be had (a pass then runs on the caller).
    [[nodiscard]] std::size_t startedHelpers();

private:
    struct Pass;

    // seen: the passes begun when the thread was made, which it leaves to others.
    void serve(std::size_t seen);
    static void work(Pass& pass) noexcept;

    std::size_t wanted_;
    std::mutex runMutex_; // one pass at a time
    std::mutex mutex_;
    std::condition_variable wake_;     // a new pass, or the end
    std::condition_variable finished_; // the last chunk of a pass is done
    std::shared_ptr<Pass> pass_;       // the pass under way, or the last one
    std::size_t generation_ = 0;       // passes begun
    bool started_ = false;
    bool stopping_ = false;
    std::vector<std::thread> helpers_;
};

} // namespace parley::editor
