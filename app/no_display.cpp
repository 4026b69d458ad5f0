/*
 * Picks the most specific reason the request allows: a named platform comes first, and the display
 * variables are mentioned only when no platform was chosen.
 */
#include "app/no_display.h"

namespace parley::app {

std::string noDisplayText(const DisplayRequest& request) {
    std::string text = "parleybook: cannot open a display: ";
    if (!request.platform.empty()) {
        text += "the platform '" + std::string(request.platform) + "' did not start";
    } else if (request.display.empty() && request.waylandDisplay.empty()) {
        text += "neither DISPLAY nor WAYLAND_DISPLAY is set (without a desktop: xvfb-run -a "
                "parleybook)";
    } else {
        text += "no connection to";
        if (!request.display.empty())
            text += " DISPLAY '" + std::string(request.display) + "'";
        // Joins only when both are set, as in "no connection to DISPLAY ':0' or WAYLAND_DISPLAY
        // 'wayland-0'".
        if (!request.display.empty() && !request.waylandDisplay.empty())
            text += " or";
        if (!request.waylandDisplay.empty())
            text += " WAYLAND_DISPLAY '" + std::string(request.waylandDisplay) + "'";
    }
    text += '\n';
    return text;
}

} // namespace parley::app
