// Replays the committed corpora of tlktool's fuzzers through the same checks in every build.
#include "fuzz/tlktool_checks.h"
#include "tests/talktable/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace parley::fuzz {
namespace {

TEST(TlktoolFuzzCorpora, EveryFileKeepsTheImportersRules) {
    struct Corpus {
        const char* folder;
        // A check gets the file's raw contents and hands back a description of the broken rule, or
        // an empty string when all held.
        std::string (*check)(std::string_view);
    };
    const Corpus corpora[] = {
        {"corpus-tlktool-json", checkJsonImportOn},
        {"corpus-tlktool-csv", checkCsvImportOn},
        {"corpus-tlktool-po", checkPoImportOn},
        {"corpus-tlktool-round-trip", checkJsonRoundTripOn},
    };
    for (const Corpus& corpus : corpora) {
        const std::filesystem::path folder = std::filesystem::path(PARLEY_FUZZ_DIR) / corpus.folder;
        std::size_t replayed = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (!entry.is_regular_file())
                continue;
            // Names the current file in a failure message, which otherwise would show only the
            // line inside this loop.
            SCOPED_TRACE(entry.path().string());
            EXPECT_EQ(corpus.check(testing::readFile(entry.path().string())), "");
            ++replayed;
        }
        // Without this count, a folder with no regular files would pass with nothing checked. A
        // missing folder fails sooner, because directory_iterator throws on it.
        EXPECT_GT(replayed, 0u) << "no corpus in " << folder;
    }
}

} // namespace
} // namespace parley::fuzz
