#pragma once

#include <QStringList>

#include <string_view>

namespace parley::shell::qt {

// Turns a "|"-separated filter ("Name (*.a)|*.a|All Files (*.*)|*.*||": pairs of display name
// and ';'-separated patterns, ended by an empty name) into Qt name filters, in order. Qt reads
// the patterns from the parentheses of a name filter, so each is rebuilt as "Name (patterns)";
// "*.*" becomes "*" so that files without an extension show as well.
[[nodiscard]] QStringList qtNameFilters(std::string_view filter);

} // namespace parley::shell::qt
