// Replays the fuzzer's committed corpus through the same checks in every ordinary build.

#include "fuzz/edit_save_check.h"
#include "fuzz/reader_check.h"
#include "tests/talktable/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace parley::fuzz {
namespace {

// Each corpus with the check its fuzzer runs.
struct Corpus {
    const char* folder;
    std::string (*check)(std::string_view);
};

TEST(FuzzCorpus, EveryFileKeepsItsFuzzersRules) {
    const Corpus corpora[] = {{PARLEY_FUZZ_CORPUS, checkReaderOn},
                              {PARLEY_EDIT_SAVE_CORPUS, checkEditSaveOn}};
    for (const Corpus& corpus : corpora) {
        std::size_t replayed = 0;
        for (const auto& entry : std::filesystem::directory_iterator(corpus.folder)) {
            if (!entry.is_regular_file())
                continue;
            SCOPED_TRACE(entry.path().string());
            EXPECT_EQ(corpus.check(testing::readFile(entry.path().string())), "");
            ++replayed;
        }
        EXPECT_GT(replayed, 0u) << "no corpus in " << corpus.folder;
    }
}

} // namespace
} // namespace parley::fuzz
