#pragma once

#include "shell/dialog.h"

namespace parley::shell {

// The base of the program's one application object. Its constructor makes it the instance
// that the windowing layer starts; the layer calls startUp() once after its own set-up and
// runs no event loop of its own when that answers false.
class Application {
public:
    Application() noexcept;
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    [[nodiscard]] static Application* instance() noexcept;

    [[nodiscard]] virtual bool startUp() = 0;
    // The application's command table lookup; true when handled.
    virtual bool onCommand(unsigned command);

    // The running main window, which owns every other dialog.
    [[nodiscard]] Dialog* mainWindow() const noexcept { return mainWindow_; }
    void setMainWindow(Dialog* dialog) noexcept { mainWindow_ = dialog; }

private:
    Dialog* mainWindow_ = nullptr;
};

// Kept for the start-up sequence; the toolkit draws its own controls, so it changes nothing.
bool enable3dControls() noexcept;

} // namespace parley::shell
