#pragma once

#include "resources/dialog_layout.h"

#include <QStringView>

#include <cstddef>
#include <vector>

class QWidget;

namespace parley::shell::qt {

// A run of characters of a box's text, in UTF-16 units.
struct TextRange {
    qsizetype start;
    qsizetype length;
};

// The characters of a box's text that the table's code page cannot hold (each one would be
// stored as '?'), a surrogate pair counted once. multiLine: the text of a multi-line box, whose
// line breaks and stand-ins for lone CR and LF are held whatever the code page.
[[nodiscard]] std::vector<TextRange> unholdableRanges(QStringView text, bool multiLine);
[[nodiscard]] std::size_t unholdableCount(QStringView text, bool multiLine);

// Makes a text box of the table's texts mark, as they are typed, the characters the code page
// cannot hold: underlined, and the box's tooltip naming the code page while there are any.
// Other controls are left alone.
void markUnholdableCharacters(QWidget& control, resources::ControlKind kind);

} // namespace parley::shell::qt
