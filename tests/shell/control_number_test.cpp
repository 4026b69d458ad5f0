/*
 * Checks how parseControlNumber reads a control's text as an unsigned 32-bit number, by running a
 * table of texts against expected values. Text that is no number gives 0, as a real zero does, so
 * the value alone can't tell the two apart.
 */
#include "shell/control_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace parley::shell {
namespace {

struct NumberCase {
    std::string_view text;
    std::uint32_t value;
};

TEST(ControlNumber, ReadsEachCaseAsDocumented) {
    // The text with a zero byte needs its length of 3 spelled out, or the view would end at that
    // byte and read as 1.
    const NumberCase cases[] = {
        {"0", 0},
        {"7", 7},
        {"119999", 119999},
        {"120000", 120000},
        {"000042", 42},
        {"4294967295", 4294967295u},
        {"4294967296", 0},           // just beyond 32 bits: no wrapped value
        {"99999999999999999999", 0}, // far beyond
        {"00000000004294967295", 4294967295u},
        {"", 0},
        {"   ", 0},
        {"\t", 0},
        {"  12  ", 12},
        {"\t12\t", 12},
        {"+5", 5},
        {" +5 ", 5},
        {"++5", 0},
        {"+", 0},
        {"-1", 0},
        {"-0", 0},
        {"1 2", 0},
        {"12a", 0},
        {"a12", 0},
        {"0x10", 0},
        {"1.5", 0},
        {"1,000", 0},
        {"\xB9", 0}, // superscript one in Windows-1252 is no digit
        {std::string_view("1\0"
                          "2",
                          3),
         0},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(parseControlNumber(c.text), c.value) << "text: \"" << c.text << "\"";
}

} // namespace
} // namespace parley::shell
