#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace parley::app {

// Where the settings are kept: $XDG_CONFIG_HOME/parleybook/parleybook.conf, or below
// $HOME/.config where XDG_CONFIG_HOME is unset, empty or not an absolute path (as the XDG base
// directories have it). Never beside the program nor in the working folder: nothing when
// neither names an absolute folder.
[[nodiscard]] std::optional<std::string> settingsFilePath(std::string_view xdgConfigHome,
                                                          std::string_view home);

} // namespace parley::app
