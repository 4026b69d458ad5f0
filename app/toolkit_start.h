#pragma once

#include <string>

namespace parley::app {

// Watches the toolkit start, from construction to started(). The toolkit's messages meanwhile
// are held back; should it fail to start (no display: the toolkit ends the process with a fatal
// message and an abort), noDisplayLine alone goes to stderr and the process exits with 1.
// started() lets the held messages out as they would have gone, and stops watching. One at
// a time.
class ToolkitStart {
public:
    explicit ToolkitStart(std::string noDisplayLine);
    ~ToolkitStart();
    ToolkitStart(const ToolkitStart&) = delete;
    ToolkitStart& operator=(const ToolkitStart&) = delete;

    void started();
};

} // namespace parley::app
