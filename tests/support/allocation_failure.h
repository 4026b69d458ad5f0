#pragma once

#include <cstddef>

namespace parley::testing {

// Replaces the global operator new of the test binary that links allocation_failure.cpp.
// While armed, the `skip + 1`-th allocation of at least `minimumSize` bytes made on the arming
// thread, and every such one after it, throws std::bad_alloc, as when memory runs out for
// large blocks. Small allocations keep working, so that the program can still show a message.
class AllocationFailure {
public:
    AllocationFailure(std::size_t minimumSize, int skip);
    ~AllocationFailure();
    AllocationFailure(const AllocationFailure&) = delete;
    AllocationFailure& operator=(const AllocationFailure&) = delete;

    // How many allocations were refused while armed.
    [[nodiscard]] static int refused() noexcept;
};

// Replaces mmap in the test binary that links allocation_failure.cpp. While armed, every
// anonymous mapping of at least `minimumSize` bytes asked for on the arming thread fails with
// ENOMEM, as when the system has no pages to give: what the table's page buffers (the steps of
// the history, loaded files) meet when memory runs out. File mappings and the allocator's own
// mappings are left alone.
class PageMappingFailure {
public:
    explicit PageMappingFailure(std::size_t minimumSize);
    ~PageMappingFailure();
    PageMappingFailure(const PageMappingFailure&) = delete;
    PageMappingFailure& operator=(const PageMappingFailure&) = delete;

    // How many mappings were refused while armed.
    [[nodiscard]] static int refused() noexcept;
};

} // namespace parley::testing
