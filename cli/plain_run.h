#pragma once

#include <cstddef>
#include <string_view>

namespace parley::tlktool {

// Where the run of bytes that a JSON string or a dump line writes as they are ends, from
// `from` on: the first byte below 0x20, from 0x7F up, a backslash, or (with `quote`) a '"';
// bytes.size() when there is none. Sixteen bytes at a time: most of a text is such a run.
[[nodiscard]] std::size_t plainRunEnd(std::string_view bytes, std::size_t from,
                                      bool quote) noexcept;

} // namespace parley::tlktool
