#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace parley::talktable {

// A fast 64-bit hash of bytes, for telling contents apart (not against an adversary): XXH64
// with seed 0, so that other tools can check what it was taken of.
[[nodiscard]] std::uint64_t contentHash(std::string_view bytes) noexcept;

// The same hash of bytes that come in pieces: contentHash of the pieces put together.
class ContentHasher {
public:
    // Throws std::bad_alloc.
    ContentHasher();
    ~ContentHasher();
    ContentHasher(const ContentHasher&) = delete;
    ContentHasher& operator=(const ContentHasher&) = delete;

    void add(std::string_view piece) noexcept;
    // The hash of what was added so far; more may be added after.
    [[nodiscard]] std::uint64_t hash() const noexcept;

private:
    struct Free {
        void operator()(void* state) const noexcept;
    };
    std::unique_ptr<void, Free> state_;
};

} // namespace parley::talktable
