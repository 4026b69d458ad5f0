/*
 * Makes memory run out on demand: operator new and mmap are replaced for the whole binary, and
 * each asks a predicate whether to fail before it does the real work. The guard classes only write
 * the settings that the predicates read. Those are shared by the process, so they serve one guard
 * of each kind at a time. A guard arms last, after its settings are written, and its destructor
 * only disarms, so the count stays readable until the next guard resets it.
 */
#include "tests/support/allocation_failure.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace parley::testing {
namespace {

std::atomic<bool> armed{false};
std::thread::id armedThread;
std::size_t minimum = 0;
int toSkip = 0;
int refusedCount = 0;

bool refuse(std::size_t size) noexcept {
    // The flag is tested first and starts as a constant, so allocations made by static
    // initialisers pass without the other settings being read.
    if (!armed.load(std::memory_order_acquire) || size < minimum ||
        std::this_thread::get_id() != armedThread)
        return false;
    // Only the arming thread gets this far, so the plain counters need no lock.
    if (toSkip > 0) {
        --toSkip;
        return false;
    }
    ++refusedCount;
    return true;
}

std::atomic<bool> mappingArmed{false};
std::thread::id mappingThread;
std::size_t mappingMinimum = 0;
int mappingRefusedCount = 0;

bool refuseMapping(std::size_t length, int flags) noexcept {
    if (!mappingArmed.load(std::memory_order_acquire) || (flags & MAP_ANONYMOUS) == 0 ||
        length < mappingMinimum || std::this_thread::get_id() != mappingThread)
        return false;
    ++mappingRefusedCount;
    return true;
}

} // namespace

PageMappingFailure::PageMappingFailure(std::size_t minimumSize) {
    mappingMinimum = minimumSize;
    mappingRefusedCount = 0;
    mappingThread = std::this_thread::get_id();
    mappingArmed.store(true, std::memory_order_release);
}

PageMappingFailure::~PageMappingFailure() {
    mappingArmed.store(false, std::memory_order_release);
}

int PageMappingFailure::refused() noexcept {
    return mappingRefusedCount;
}

AllocationFailure::AllocationFailure(std::size_t minimumSize, int skip) {
    minimum = minimumSize;
    toSkip = skip;
    refusedCount = 0;
    armedThread = std::this_thread::get_id();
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
    // malloc(0) may return null, which would look like exhausted memory, so an empty request takes
    // one byte.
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

// The program's own calls reach this one; the C library's allocator maps through its own.
extern "C" void* mmap(void* address, std::size_t length, int protection, int flags, int fd,
                      off_t offset) {
    if (parley::testing::refuseMapping(length, flags)) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    // Calling mmap here would come back to this function. A failed syscall sets errno and returns
    // -1, which the cast turns into MAP_FAILED.
    const long mapped = ::syscall(SYS_mmap, address, length, protection, flags, fd, offset);
    return reinterpret_cast<void*>(mapped);
}
