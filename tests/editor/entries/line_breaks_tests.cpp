/*
 * Checks the two line break conversions as byte strings, without a window. Each parameterized
 * suite feeds named input and expected pairs to one direction: expanding puts a carriage return
 * before every line feed, collapsing turns carriage returns into line feeds and drops the line
 * feeds. A last test chains both and expects the starting text back.
 */
#include "editor/line_breaks.h"

#include <gtest/gtest.h>

#include <string>

namespace parley::editor {
namespace {

using namespace std::string_literals;

struct Conversion {
    const char* name;
    std::string input;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so a failure prints the case's name instead
// of a dump of the struct.
void PrintTo(const Conversion& c, std::ostream* os) {
    *os << c.name;
}

// GoogleTest accepts only letters, digits and underscores here, and each name must be unique
// within its suite.
std::string caseName(const ::testing::TestParamInfo<Conversion>& info) {
    return info.param.name;
}

std::string repeated(std::string_view piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

class ExpandLineFeeds : public ::testing::TestWithParam<Conversion> {};

TEST_P(ExpandLineFeeds, WritesEachLineFeedAsCarriageReturnLineFeed) {
    const Conversion& c = GetParam();
    EXPECT_EQ(expandLineFeeds(c.input), c.expected);
    // The length is computed apart from the text and must agree with it: "A\nB" has 3 bytes and
    // expands to 4.
    EXPECT_EQ(expandedLength(c.input), c.expected.size());
}

// The s suffix keeps the zero byte; a plain literal would end the string at "A". The long case
// grows from 70000 to 140000 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpandLineFeeds,
    ::testing::Values(Conversion{"empty", "", ""}, Conversion{"no_break", "abc", "abc"},
                      Conversion{"line_feed", "A\nB", "A\r\nB"},
                      Conversion{"carriage_return_kept", "A\r\nB", "A\r\r\nB"},
                      Conversion{"lone_carriage_return", "A\rB", "A\rB"},
                      Conversion{"breaks_at_both_ends", "\nA\n", "\r\nA\r\n"},
                      Conversion{"only_breaks", "\n\n\n", "\r\n\r\n\r\n"},
                      Conversion{"high_bytes_unchanged", "\x81\xe9\xff\n\x9d",
                                 "\x81\xe9\xff\r\n\x9d"},
                      Conversion{"zero_byte_copied", "A\0\nB"s, "A\0\r\nB"s},
                      Conversion{"long_breaks", std::string(70000, '\n'), repeated("\r\n", 70000)}),
    caseName);

class CollapseLineBreaks : public ::testing::TestWithParam<Conversion> {};

TEST_P(CollapseLineBreaks, TurnsCarriageReturnsIntoLineFeedsAndDropsLineFeeds) {
    const Conversion& c = GetParam();
    EXPECT_EQ(collapseLineBreaks(c.input), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CollapseLineBreaks,
    ::testing::Values(Conversion{"empty", "", ""}, Conversion{"no_break", "abc", "abc"},
                      Conversion{"box_break", "A\r\nB", "A\nB"},
                      Conversion{"doubled_carriage_return", "A\r\r\nB", "A\n\nB"},
                      Conversion{"lone_line_feed_dropped", "A\nB", "AB"},
                      Conversion{"lone_carriage_return", "A\rB", "A\nB"},
                      Conversion{"line_feed_before_carriage_return", "A\n\rB", "A\nB"},
                      Conversion{"high_bytes_unchanged", "\x81\xe9\r\n\xff", "\x81\xe9\n\xff"},
                      Conversion{"long_text",
                                 std::string(40000, 'x') + "\r\n" + std::string(40000, 'y'),
                                 std::string(40000, 'x') + "\n" + std::string(40000, 'y')}),
    caseName);

// What the editor shows and reads back unchanged must be the text it was given, for every text
// without carriage returns (the only kind the editor itself makes).
TEST(LineBreakRoundTrip, CollapseUndoesExpandForTextsWithoutCarriageReturns) {
    // Carriage returns are left out because they do not survive: "\r\n" expands to "\r\r\n", which
    // collapses to "\n\n".
    std::string everyByteButCr;
    // An int counter can reach 256 and end the loop; an unsigned char would wrap to 0.
    for (int b = 0; b < 256; ++b)
        if (b != '\r')
            everyByteButCr.push_back(static_cast<char>(b));
    const std::string texts[] = {"", "A\nB", "\n\nx\n", everyByteButCr,
                                 std::string(65535, '\n') + std::string(100000, 'z')};
    for (const std::string& text : texts)
        EXPECT_EQ(collapseLineBreaks(expandLineFeeds(text)), text) << "length " << text.size();
}

} // namespace
} // namespace parley::editor
