#pragma once

#include <string>
#include <string_view>

namespace parley::app {

// Where the windows were to be shown: the toolkit's platform as chosen by -platform or
// QT_QPA_PLATFORM (empty: the toolkit's default), and the display variables.
struct DisplayRequest {
    std::string_view platform;
    std::string_view display;        // DISPLAY
    std::string_view waylandDisplay; // WAYLAND_DISPLAY
};

// The one line (with its line feed) that says the toolkit could not open a display, and why
// as far as the request tells.
[[nodiscard]] std::string noDisplayText(const DisplayRequest& request);

} // namespace parley::app
