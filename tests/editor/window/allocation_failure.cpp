/*
 * Replaces the program's global operator new and delete so that a test can make chosen allocations
 * throw std::bad_alloc. Constructing an AllocationFailure arms one shared set of settings, and its
 * destructor disarms them. While armed, requests of at least the minimum size from the
 * constructing thread are refused, after the first `skip` of them.
 */
#include "tests/editor/window/allocation_failure.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace parley::testing {
namespace {

std::atomic<bool> armed{false};
std::thread::id armedThread;
std::size_t minimum = 0;
int toSkip = 0;
int refusedCount = 0;

bool refuse(std::size_t size) noexcept {
    if (!armed.load(std::memory_order_acquire) || size < minimum ||
        std::this_thread::get_id() != armedThread)
        return false;
    if (toSkip > 0) {
        --toSkip;
        return false;
    }
    ++refusedCount;
    return true;
}

} // namespace

AllocationFailure::AllocationFailure(std::size_t minimumSize, int skip) {
    minimum = minimumSize;
    toSkip = skip;
    refusedCount = 0;
    armedThread = std::this_thread::get_id();
    // Stored last, with release, so that a thread seeing it through refuse()'s acquire load also
    // sees the settings above.
    armed.store(true, std::memory_order_release);
}

AllocationFailure::~AllocationFailure() {
    armed.store(false, std::memory_order_release);
}

int AllocationFailure::refused() noexcept {
    return refusedCount;
}

} // namespace parley::testing

void* operator new(std::size_t size) {
    if (parley::testing::refuse(size))
        throw std::bad_alloc();
    // malloc(0) may return null, which would pass for a failure.
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
    return ::operator new(size);
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete[](void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
