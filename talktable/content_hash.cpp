#include "talktable/content_hash.h"

#include <xxhash.h>

#include <new>

namespace parley::talktable {
namespace {

// Stored hashes were taken with this seed: it never changes.
constexpr XXH64_hash_t Seed = 0;

XXH64_state_t* stateOf(void* state) noexcept {
    return static_cast<XXH64_state_t*>(state);
}

} // namespace

std::uint64_t contentHash(std::string_view bytes) noexcept {
    return XXH64(bytes.data(), bytes.size(), Seed);
}

void ContentHasher::Free::operator()(void* state) const noexcept {
    (void)XXH64_freeState(stateOf(state));
}

// The library's state is opaque to programs linked to it: made and freed by it.
ContentHasher::ContentHasher() : state_(XXH64_createState()) {
    if (!state_)
        throw std::bad_alloc();
    (void)XXH64_reset(stateOf(state_.get()), Seed);
}

ContentHasher::~ContentHasher() = default;

void ContentHasher::add(std::string_view piece) noexcept {
    (void)XXH64_update(stateOf(state_.get()), piece.data(), piece.size());
}

std::uint64_t ContentHasher::hash() const noexcept {
    return XXH64_digest(stateOf(state_.get()));
}

} // namespace parley::talktable
