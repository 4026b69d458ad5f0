// The threads the filter's passes run on: every entry once, whatever the chunks, the threads
// or the passes asked at once.
#include "editor/entry_filter_workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace parley::editor {
namespace {

// Runs one pass and checks that each of `count` entries was handed out exactly once, in
// ranges of at most `chunk` entries.
void expectEachOnce(FilterWorkers& workers, std::size_t count, std::size_t chunk) {
    const auto seen = std::make_unique<std::atomic<int>[]>(count + 1);
    std::atomic<bool> tooLong{false};
    workers.run(count, chunk, [&](std::size_t first, std::size_t last) {
        if (last - first > std::max<std::size_t>(chunk, 1) || last > count || first >= last)
            tooLong = true;
        for (std::size_t i = first; i < last; ++i)
            seen[i].fetch_add(1);
    });
    EXPECT_FALSE(tooLong) << count << " in chunks of " << chunk;
    for (std::size_t i = 0; i < count; ++i)
        ASSERT_EQ(seen[i].load(), 1) << "entry " << i << " of " << count << ", chunk " << chunk;
}

TEST(FilterWorkers, HandsOutEveryEntryOnceWhateverTheChunks) {
    FilterWorkers workers(3);
    for (const auto& [count, chunk] : std::vector<std::pair<std::size_t, std::size_t>>{
             {0, 16}, {1, 16}, {15, 16}, {16, 16}, {17, 16}, {1000, 7}, {120000, 2048}, {5, 0}})
        expectEachOnce(workers, count, chunk);
    EXPECT_EQ(workers.startedHelpers(), 3u);
}

TEST(FilterWorkers, WithoutHelpersThePassRunsOnTheCaller) {
    FilterWorkers workers(0);
    const std::thread::id caller = std::this_thread::get_id();
    bool elsewhere = false;
    workers.run(100, 10, [&](std::size_t, std::size_t) {
        elsewhere |= std::this_thread::get_id() != caller;
    });
    EXPECT_FALSE(elsewhere);
    expectEachOnce(workers, 1000, 3);
}

TEST(FilterWorkers, TheHelpersTakeChunksToo) {
    FilterWorkers workers(3);
    ASSERT_EQ(workers.startedHelpers(), 3u);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    workers.run(200, 1, [&](std::size_t, std::size_t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
    });
    EXPECT_GT(threads.size(), 1u) << "200 ms of chunks all on one thread";
}

// A helper that wakes after its pass has ended must neither run the pass's part (gone with
// its caller) nor take the next pass's chunks as the last one's.
TEST(FilterWorkers, ManyPassesInARowAndFromTwoThreadsAtOnce) {
    FilterWorkers workers(4);
    for (int pass = 0; pass < 2000; ++pass)
        expectEachOnce(workers, static_cast<std::size_t>(pass % 50), 3);
    std::thread other([&] {
        for (int pass = 0; pass < 300; ++pass)
            expectEachOnce(workers, 500, 7);
    });
    for (int pass = 0; pass < 300; ++pass)
        expectEachOnce(workers, 300, 5);
    other.join();
}

} // namespace
} // namespace parley::editor
