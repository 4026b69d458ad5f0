// The run of bytes written as they are, found sixteen at a time: every byte value, at every
// place in and around a block of sixteen, ends it or not as the byte-by-byte rule says.
#include "cli/plain_run.h"

#include <gtest/gtest.h>

#include <string>

namespace parley::tlktool {
namespace {

TEST(PlainRun, EndsAtTheFirstByteThatIsEscapedWhereverItLies) {
    for (const bool quote : {false, true})
        for (int value = 0; value < 256; ++value) {
            const char c = static_cast<char>(value);
            const bool plain = value >= 0x20 && value < 0x7F && c != '\\' && (!quote || c != '"');
            for (std::size_t at = 0; at < 40; ++at) {
                std::string bytes(40, 'a');
                bytes[at] = c;
                SCOPED_TRACE(testing::Message()
                             << "byte " << value << " at " << at << " quote " << quote);
                EXPECT_EQ(plainRunEnd(bytes, 0, quote), plain ? bytes.size() : at);
                // From a later place on, the byte behind it no longer counts.
                EXPECT_EQ(plainRunEnd(bytes, at + 1, quote), bytes.size());
            }
        }
    EXPECT_EQ(plainRunEnd("", 0, true), 0u);
    EXPECT_EQ(plainRunEnd("abc", 3, false), 3u);
}

} // namespace
} // namespace parley::tlktool
