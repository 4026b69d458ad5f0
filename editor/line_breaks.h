#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace parley::editor {

// A talk-table text holds a line break as one line feed; a multi-line edit box gives and
// takes it as carriage return + line feed. These convert between the two forms, byte by byte.

// Every line feed becomes CR LF; every other byte (a carriage return too) is kept.
[[nodiscard]] std::string expandLineFeeds(std::string_view text);

// The length expandLineFeeds gives for `text`, without building it.
[[nodiscard]] std::size_t expandedLength(std::string_view text) noexcept;

// Every carriage return becomes a line feed and every line feed is dropped, so CR LF from the
// box becomes one line feed; other bytes are kept. Never longer than its input.
[[nodiscard]] std::string collapseLineBreaks(std::string_view boxText);

} // namespace parley::editor
