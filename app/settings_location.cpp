/*
 * Builds the path from the two strings alone, neither looking at the disk nor creating a folder.
 */
#include "app/settings_location.h"

namespace parley::app {

std::optional<std::string> settingsFilePath(std::string_view xdgConfigHome, std::string_view home) {
    std::string folder;
    if (xdgConfigHome.starts_with('/'))
        folder = xdgConfigHome;
    else if (home.starts_with('/'))
        folder = std::string(home) + (home.ends_with('/') ? "" : "/") + ".config";
    else
        return std::nullopt;
    // Both "/cfg" and "/cfg/" give "/cfg/parleybook/parleybook.conf".
    if (!folder.ends_with('/'))
        folder += '/';
    return folder + "parleybook/parleybook.conf";
}

} // namespace parley::app
