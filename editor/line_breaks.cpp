/*
 * Converts between line feeds alone and the CR LF pairs of a text box. Text without carriage
 * returns survives the round trip: "a\nb" grows from 3 bytes to 4 and comes back the same.
 */
#include "editor/line_breaks.h"

#include <algorithm>

namespace parley::editor {

namespace {
constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';
} // namespace

std::size_t expandedLength(std::string_view text) noexcept {
    return text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), LineFeed));
}

std::string expandLineFeeds(std::string_view text) {
    std::string expanded;
    expanded.reserve(expandedLength(text));
    for (const char byte : text) {
        if (byte == LineFeed)
            expanded.push_back(CarriageReturn);
        expanded.push_back(byte);
    }
    return expanded;
}

std::string collapseLineBreaks(std::string_view boxText) {
    std::string collapsed;
    collapsed.reserve(boxText.size());
    for (const char byte : boxText) {
        // The carriage return alone yields the line feed, so the pair's own line feed is dropped,
        // or each break would double.
        if (byte == CarriageReturn)
            collapsed.push_back(LineFeed);
        else if (byte != LineFeed)
            collapsed.push_back(byte);
    }
    return collapsed;
}

} // namespace parley::editor
