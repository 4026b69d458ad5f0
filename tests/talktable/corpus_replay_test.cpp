// Replays the fuzzer's committed corpus through the same checks in every ordinary build.

#include "fuzz/reader_check.h"
#include "tests/talktable/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace parley::fuzz {
namespace {

TEST(FuzzCorpus, EveryFileKeepsTheReaderRules) {
    std::size_t replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(PARLEY_FUZZ_CORPUS)) {
        if (!entry.is_regular_file())
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(checkReaderOn(testing::readFile(entry.path().string())), "");
        ++replayed;
    }
    EXPECT_GT(replayed, 0u) << "no corpus in " << PARLEY_FUZZ_CORPUS;
}

} // namespace
} // namespace parley::fuzz
