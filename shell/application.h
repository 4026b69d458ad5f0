#pragma once

namespace parley::shell {

class Dialog;

// How the run is being ended from outside the program's windows.
enum class RunEnding {
    Signal,     // SIGTERM, SIGINT or SIGHUP: the process ends right after
    SessionEnd, // the desktop's session is ending; what comes next is the session's
};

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

    // The running main window, which owns every other dialog (the windowing layer's
    // reference).
    [[nodiscard]] Dialog* mainWindow() const noexcept;
    void setMainWindow(Dialog* dialog) noexcept;

    // Shows the program's About box; the base has none.
    virtual void showAboutBox() {}

    // The run is being ended from outside: keep what must be kept, now. Called on the event
    // loop, also while a nested dialog runs. The base keeps nothing.
    virtual void onRunEnding(RunEnding why);
};

// Kept for the start-up sequence; the toolkit draws its own controls, so it changes nothing.
bool enable3dControls() noexcept;

} // namespace parley::shell
