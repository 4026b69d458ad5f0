#include "app/toolkit_options.h"

#include <array>

namespace parley::app {
namespace {

// What Qt 6 takes from argv in QGuiApplication and QApplication, and what its X11 platform
// takes besides (left in argv on the other platforms, where nothing reads them).
constexpr std::array Options{
    ToolkitOption{"-platform", true},
    ToolkitOption{"-platformpluginpath", true},
    ToolkitOption{"-platformtheme", true},
    ToolkitOption{"-plugin", true},
    ToolkitOption{"-qwindowgeometry", true},
    ToolkitOption{"-qwindowtitle", true},
    ToolkitOption{"-qwindowicon", true},
    ToolkitOption{"-session", true},
    ToolkitOption{"-style", true},
    ToolkitOption{"-stylesheet", true},
    ToolkitOption{"-reverse", false},
    ToolkitOption{"-testability", false},
    ToolkitOption{"-widgetcount", false},
    // X11
    ToolkitOption{"-display", true},
    ToolkitOption{"-geometry", true},
    ToolkitOption{"-title", true},
    ToolkitOption{"-icon", true},
    ToolkitOption{"-name", true},
    ToolkitOption{"-visual", true},
    ToolkitOption{"-nograb", false},
    ToolkitOption{"-dograb", false},
};

// Taken as "-name=value" in one argument.
constexpr std::array JoinedOptions{
    std::string_view{"-style="},
    std::string_view{"-stylesheet="},
    std::string_view{"-qmljsdebugger="},
};

} // namespace

std::optional<ToolkitOption> findToolkitOption(std::string_view argument) noexcept {
    if (argument.starts_with("--"))
        argument.remove_prefix(1);
    if (!argument.starts_with('-'))
        return std::nullopt;
    for (const ToolkitOption& option : Options)
        if (argument == option.name)
            return option;
    for (const std::string_view prefix : JoinedOptions)
        if (argument.starts_with(prefix))
            return ToolkitOption{prefix.substr(0, prefix.size() - 1), false};
    return std::nullopt;
}

} // namespace parley::app
