#pragma once

#include <optional>
#include <string_view>

namespace parley::app {

// An option the toolkit takes out of the command line itself when it starts (Qt's -platform,
// -style, ...), known here so that the command line can be read before the toolkit starts.
struct ToolkitOption {
    std::string_view name; // with one dash, as the toolkit documents it
    bool takesValue;       // the value is the next argument
};

// The toolkit option that argument is, if any. The toolkit takes each option with two dashes
// too ("--platform"), and a few as "-name=value" (ToolkitOption::takesValue is then false:
// the value is inside the argument).
[[nodiscard]] std::optional<ToolkitOption> findToolkitOption(std::string_view argument) noexcept;

} // namespace parley::app
