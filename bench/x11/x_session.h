#pragma once

// A private X server (Xvfb) with, where the machine has one, a window manager, and a connection
// to it that sees every top-level window: when it is mapped, what its title is, and each time
// its owner draws into it (the DAMAGE extension). Every moment is taken when the event reaches
// this process, on the steady clock, so that a driver can time what a user sees from outside.

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>

namespace parley::bench::x11 {

using Clock = std::chrono::steady_clock;

struct TopWindow {
    pid_t pid = 0; // _NET_WM_PID, 0 until the owner sets it
    std::string title;
    bool mapped = false;
    std::optional<Clock::time_point> mappedAt;
    std::optional<Clock::time_point> titledAt; // when `title` was last set
    std::optional<Clock::time_point> firstDamage;
    std::optional<Clock::time_point> lastDamage;
    int damageCount = 0;
    Damage damage = 0;
};

class XSession {
public:
    // Starts Xvfb on a free display; `windowManager` also starts openbox when it is installed.
    explicit XSession(bool windowManager);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    [[nodiscard]] bool ok() const { return display_ != nullptr; }
    [[nodiscard]] const std::string& displayName() const { return name_; }
    [[nodiscard]] bool hasWindowManager() const { return wmPid_ > 0; }

    // Takes the events that have arrived, and waits for more until `deadline` or until `done`
    // answers true (it is asked after every event and at the start). Answers whether `done`
    // held.
    bool pumpUntil(const std::function<bool()>& done, Clock::time_point deadline);
    // Waits until no window of `pid` has been drawn into for `quiet`, or until `deadline`.
    bool waitQuiet(pid_t pid, std::chrono::milliseconds quiet, Clock::time_point deadline);

    // The top-level windows seen so far (client windows, not the window manager's frames).
    [[nodiscard]] const std::map<Window, TopWindow>& windows() const { return windows_; }
    [[nodiscard]] std::optional<Window> findWindow(pid_t pid, const std::string& titlePrefix,
                                                   bool mappedOnly = true) const;
    void forget(pid_t pid);

    // Keys through XTEST, as a keyboard would send them. `modifiers` are keysyms held around
    // the key. Answers the moment just before the key went down.
    Clock::time_point pressKey(unsigned long keysym,
                               std::initializer_list<unsigned long> modifiers = {});
    void typeText(const std::string& text);
    void focus(Window window);

private:
    void handle(const XEvent& event, Clock::time_point at);
    void track(Window window, Clock::time_point at);
    void readTitle(Window window, TopWindow& info, Clock::time_point at);
    void readPid(Window window, TopWindow& info);

    Display* display_ = nullptr;
    std::string name_;
    pid_t xvfbPid_ = 0;
    pid_t wmPid_ = 0;
    int damageEvent_ = 0;
    int damageError_ = 0;
    Atom netWmName_ = 0;
    Atom netWmPid_ = 0;
    Atom utf8_ = 0;
    std::map<Window, TopWindow> windows_;
};

} // namespace parley::bench::x11
