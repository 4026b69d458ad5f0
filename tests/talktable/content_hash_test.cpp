// The hash of a file's bytes: XXH64 with seed 0, whole or in pieces.
#include "talktable/content_hash.h"

#include <gtest/gtest.h>

#include <string>

namespace parley::talktable {
namespace {

// Values that XXH64 (seed 0) gives, so that hashes kept by earlier runs still compare.
TEST(ContentHash, IsXxh64WithSeedZero) {
    EXPECT_EQ(contentHash(""), 0xef46db3751d8e999ULL);
    EXPECT_EQ(contentHash("a"), 0xd24ec4f1a98c6e5bULL);
    EXPECT_EQ(contentHash("abc"), 0x44bc2cf5ad770999ULL);
}

TEST(ContentHash, PiecesHashAsTheirWhole) {
    std::string bytes(1000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + 3);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{31},
                                    std::size_t{32}, std::size_t{33}, std::size_t{1000}}) {
        SCOPED_TRACE(piece);
        ContentHasher hasher;
        EXPECT_EQ(hasher.hash(), contentHash(""));
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            hasher.add(std::string_view(bytes).substr(at, piece));
        EXPECT_EQ(hasher.hash(), contentHash(bytes));
    }
}

} // namespace
} // namespace parley::talktable
