#pragma once

#include <string_view>

namespace parley::editor {

// What the editor says when memory runs out. They allocate nothing, so that they can be shown
// when nothing else could be.
inline constexpr std::string_view OutOfMemoryText =
    "There is not enough memory for this change; the table is as it was before it.";
inline constexpr std::string_view NotKeptForUndoText =
    "The change was made, but there is not enough memory to keep it for Undo.";

} // namespace parley::editor
