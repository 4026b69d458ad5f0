#pragma once

#include "shell/events.h"

#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace parley::shell::qt {

// The open or save dialog (Qt's own, not the desktop's, so that every desktop and every test
// sees the same dialog), in start.folder if that is an existing folder, else in the working
// directory, offering start.fileName. Answers the chosen file's absolute path as file-system
// bytes.
[[nodiscard]] std::optional<std::string> runFileDialog(QWidget* owner, FileDialogMode mode,
                                                       std::string_view defaultExtension,
                                                       std::string_view filter,
                                                       FileDialogStart start = {});

} // namespace parley::shell::qt
