#include "talktable/page_buffer.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace parley::talktable {

namespace {

std::size_t pageSize() noexcept {
    static const std::size_t size = [] {
        const long reported = ::sysconf(_SC_PAGESIZE);
        return reported > 0 ? static_cast<std::size_t>(reported) : std::size_t{4096};
    }();
    return size;
}

std::size_t pagesUp(std::size_t bytes) noexcept {
    const std::size_t page = pageSize();
    return (bytes + page - 1) / page * page;
}

// No MADV_HUGEPAGE: measured on a real display from the key press, the first Open of a
// 12 MB table took 1.6x as long with it (the system zeroes and may compact 2 MiB pages
// before the read can fill them), and the start-up with the file no less without it.

} // namespace

PageBuffer::PageBuffer(std::size_t size) {
    if (size == 0)
        return;
    const std::size_t mapped = pagesUp(size);
    if (mapped < size)
        throw std::bad_alloc();
    void* bytes = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (bytes == MAP_FAILED)
        throw std::bad_alloc();
    bytes_ = static_cast<char*>(bytes);
    size_ = size;
    mapped_ = mapped;
}

void PageBuffer::grow(std::size_t size) {
    if (size <= size_)
        return;
    const std::size_t mapped = pagesUp(size);
    if (mapped < size)
        throw std::bad_alloc();
    if (mapped <= mapped_) {
        size_ = size;
        return;
    }
    if (bytes_ == nullptr) {
        *this = PageBuffer(size);
        return;
    }
#ifdef MREMAP_MAYMOVE
    // The pages move to the larger place as they are, copied by no one.
    void* moved = ::mremap(bytes_, mapped_, mapped, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED)
        throw std::bad_alloc();
    bytes_ = static_cast<char*>(moved);
    size_ = size;
    mapped_ = mapped;
#else
    PageBuffer larger(size);
    std::memcpy(larger.data(), bytes_, size_);
    *this = std::move(larger);
#endif
}

PageBuffer::~PageBuffer() {
    reset();
}

PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept {
    if (this != &other) {
        reset();
        bytes_ = std::exchange(other.bytes_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

bool PageBuffer::contains(const void* at) const noexcept {
    const auto address = reinterpret_cast<std::uintptr_t>(at);
    const auto first = reinterpret_cast<std::uintptr_t>(bytes_);
    return bytes_ != nullptr && address >= first && address - first < size_;
}

void PageBuffer::shrink(std::size_t size) noexcept {
    if (size >= size_)
        return;
    size_ = size;
    const std::size_t kept = pagesUp(size);
    if (kept < mapped_) {
        // Unmapping a mapping's tail cannot fail for a range that lies inside it.
        (void)::munmap(bytes_ + kept, mapped_ - kept);
        mapped_ = kept;
        if (kept == 0)
            bytes_ = nullptr;
    }
}

void PageBuffer::discardFrom(std::size_t from) noexcept {
    const std::size_t first = pagesUp(from);
    if (first >= mapped_)
        return;
    // Private anonymous pages given back read as zero on their next touch.
    (void)::madvise(bytes_ + first, mapped_ - first, MADV_DONTNEED);
}

void PageBuffer::reset() noexcept {
    if (bytes_ != nullptr)
        (void)::munmap(bytes_, mapped_);
    bytes_ = nullptr;
    size_ = 0;
    mapped_ = 0;
}

} // namespace parley::talktable
