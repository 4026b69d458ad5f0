#pragma once

#include <cstddef>

namespace parley::talktable {

// Memory taken from the system in whole pages and given back to it whole: zero until written,
// costing nothing until first touched, and returned the moment it is released, however the
// allocator's heap stands. For the table's fixed slots and for the bytes of a loaded file.
class PageBuffer {
public:
    PageBuffer() noexcept = default;
    // Throws std::bad_alloc when the system has no room.
    explicit PageBuffer(std::size_t size);
    ~PageBuffer();
    PageBuffer(PageBuffer&& other) noexcept;
    PageBuffer& operator=(PageBuffer&& other) noexcept;
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;

    [[nodiscard]] char* data() const noexcept { return bytes_; }
    [[nodiscard]] std::size_t size() const noexcept { return size_; }
    [[nodiscard]] bool contains(const void* at) const noexcept;

    // size() becomes `size` (no less than it was), the bytes so far kept where the system can
    // move its pages rather than copy them. Throws std::bad_alloc, the buffer as it was.
    void grow(std::size_t size);
    // size() becomes `size` (no more than it was); the pages wholly past it go back.
    void shrink(std::size_t size) noexcept;
    // The pages wholly past byte `from` go back; they read as zero when next touched.
    void discardFrom(std::size_t from) noexcept;
    void reset() noexcept;

private:
    char* bytes_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0; // whole pages
};

} // namespace parley::talktable
