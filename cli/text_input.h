#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace parley::tlktool {

// Where the UTF-8 text of a document begins: after a byte-order mark, which spreadsheets and
// editors put first, else at 0. A document in UTF-16 or UTF-32 (with a byte-order mark or
// recognised by its zero bytes) or one holding a zero byte (a binary file) is refused with a
// Failure that names `source`, what it is and `format`, since the readers take UTF-8 only.
[[nodiscard]] std::size_t utf8TextStart(std::string_view document, const std::string& source,
                                        std::string_view format);

} // namespace parley::tlktool
