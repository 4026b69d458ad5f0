/*
 * Trims a control's text, then builds the number digit by digit, with 0 as the answer to any text
 * it refuses.
 */
#include "shell/control_number.h"

namespace parley::shell {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

std::uint32_t parseControlNumber(std::string_view text) noexcept {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return 0;

    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Tested after each digit, so value never exceeds 4294967295 * 10 + 9, which 64 bits hold
        // easily.
        if (value > 0xFFFFFFFFu)
            return 0;
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace parley::shell
