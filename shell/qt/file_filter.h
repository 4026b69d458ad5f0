#pragma once

#include <QString>

#include <string_view>
#include <vector>

namespace parley::shell::qt {

// One type of a file dialog: the name the dialog shows for it, and the Qt name filter that
// does the matching.
struct FileType {
    QString shown;
    QString nameFilter;
};

// Turns a "|"-separated filter ("Name (*.a)|*.a|All Files (*.*)|*.*||": pairs of display name
// and ';'-separated patterns, ended by an empty name) into file types, in order. The name is
// shown as given. Qt reads the patterns from the parentheses of a name filter, so the filter
// is rebuilt as "Name (patterns)", with "*.*" as "*": Qt would take "*.*" literally and hide
// files without an extension, and a save dialog switched to that type would turn a typed
// "name.tlk" into "name.*".
[[nodiscard]] std::vector<FileType> qtFileTypes(std::string_view filter);

} // namespace parley::shell::qt
