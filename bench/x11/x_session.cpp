/*
 * Starts a private X server, optionally with a window manager, and drives programs on it while
 * timing what their windows do. The constructor connects and asks the root window for events.
 * After that, pumpUntil is the one place where events are read, and it passes each to handle,
 * which keeps the shared windows_ table up to date. waitQuiet and findWindow answer from that
 * table, so it is only as fresh as the last pump. Keys go out through the XTest extension and are
 * stamped with the same clock as the events.
 */
#include "x_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace parley::bench::x11 {
namespace {

// Windows come and go while they are looked at: an error about one that has just gone is no
// fault of the driver's.
int ignoreXError(Display*, XErrorEvent*) {
    // Xlib's default handler would end the process here. With this one, a failed request shows
    // only in what its own call returns.
    return 0;
}

// Starts a program found through PATH with its output silenced, and returns its pid, or 0 if it
// could not be started.
pid_t spawn(const std::vector<std::string>& command, const std::vector<std::string>& extraEnv) {
    std::vector<char*> argv;
    for (const std::string& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        env.emplace_back(*e);
    for (const std::string& extra : extraEnv)
        env.push_back(extra);
    std::vector<char*> envp;
    // Pointers are taken only once env is complete, because a later push_back could move the
    // strings and leave them dangling.
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The close-on-exec flag covers this descriptor only. The copies that dup2 makes as stdout and
    // stderr in the child do not inherit it.
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devNull >= 0) {
        posix_spawn_file_actions_adddup2(&actions, devNull, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, devNull, STDERR_FILENO);
    }
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (devNull >= 0)
        ::close(devNull);
    return failed == 0 ? pid : 0;
}

// Asks politely first: 50 checks 20 ms apart give the program about a second before SIGKILL. The
// waitpid calls also reap the child, so no zombie is left.
void stop(pid_t pid) {
    // kill with pid 0 would signal the driver's own process group, and a negative pid a whole
    // group or more.
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Walks PATH folder by folder. For "/usr/bin:/bin" the colon is at 8, so "/usr/bin" is tried,
// start becomes 9, and "/bin" is the last folder because no further colon is found.
bool installed(const char* program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return false;
    std::string folders = path;
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = folders.find(':', start);
        const std::string folder =
            folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

} // namespace

XSession::XSession(bool windowManager) {
    // Xvfb names the display it took on a pipe once it accepts connections.
    int ends[2];
    if (::pipe(ends) != 0)
        return;
    // The write end is made without close-on-exec because Xvfb must inherit it under this very
    // number. The driver then closes its own copy, so the read below sees end of file if Xvfb
    // dies.
    const std::string fd = std::to_string(ends[1]);
    std::vector<std::string> command{"Xvfb",         "-displayfd", fd,    "-screen", "0",
                                     "1280x1024x24", "-nolisten",  "tcp", "-noreset"};
    xvfbPid_ = spawn(command, {});
    ::close(ends[1]);
    std::string number;
    pollfd wait{ends[0], POLLIN, 0};
    // Reads byte by byte up to the newline, waiting at most 10 seconds for each one. The bytes
    // "9", "9", newline give the display name ":99".
    while (::poll(&wait, 1, 10000) > 0) {
        char c = 0;
        if (::read(ends[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    ::close(ends[0]);
    if (number.empty())
        return;
    name_ = ":" + number;
    display_ = XOpenDisplay(name_.c_str());
    if (display_ == nullptr)
        return;
    XSetErrorHandler(ignoreXError);
    int major = 0;
    int minor = 0;
    // damageEvent_ is filled in here, and handle needs it to recognise damage events. The XTest
    // numbers are not used, so the same two variables take all four.
    if (!XDamageQueryExtension(display_, &damageEvent_, &damageError_) ||
        !XTestQueryExtension(display_, &major, &minor, &major, &minor)) {
        XCloseDisplay(display_);
        display_ = nullptr;
        return;
    }
    netWmName_ = XInternAtom(display_, "_NET_WM_NAME", False);
    netWmPid_ = XInternAtom(display_, "_NET_WM_PID", False);
    utf8_ = XInternAtom(display_, "UTF8_STRING", False);
    // Selected before any program starts, so that no window's creation is missed. XSync makes sure
    // the server has acted on it.
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);

    if (windowManager && installed("openbox")) {
        wmPid_ = spawn({"openbox", "--sm-disable"}, {"DISPLAY=" + name_});
        // A window manager sets this property on the root window once it is running, so its
        // presence marks readiness. After 10 seconds the session goes on without it.
        const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False,
                                   XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                data != nullptr) {
                XFree(data);
                if (count == 1)
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The window manager's own windows are no program's.
        pumpUntil([] { return false; }, Clock::now() + std::chrono::milliseconds(200));
        windows_.clear();
    }
}

XSession::~XSession() {
    // The connection is closed while the server still runs, since closing it talks to the server
    // and Xlib ends the process when a connection breaks. The window manager goes before its
    // server.
    if (display_ != nullptr)
        XCloseDisplay(display_);
    stop(wmPid_);
    stop(xvfbPid_);
}

// Handles events until done holds or the deadline passes. The condition is tested after each
// single event, so on success later events stay queued for the next call.
bool XSession::pumpUntil(const std::function<bool()>& done, Clock::time_point deadline) {
    for (;;) {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            handle(event, Clock::now());
            if (done())
                return true;
        }
        if (done())
            return true;
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero())
            return false;
        pollfd wait{ConnectionNumber(display_), POLLIN, 0};
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
        // The cast rounds down, so 0.4 ms left would become a zero timeout and a busy loop. Adding
        // one makes it 1 ms.
        static_cast<void>(::poll(&wait, 1, static_cast<int>(ms) + 1));
    }
}

// Waits until the program's windows have gone undrawn for the quiet span. With damage at 100 ms
// and a quiet span of 50, it pumps until 150; new damage at 130 moves the target to 180. A program
// that has drawn nothing yet does not count as quiet.
bool XSession::waitQuiet(pid_t pid, std::chrono::milliseconds quiet, Clock::time_point deadline) {
    for (;;) {
        std::optional<Clock::time_point> last;
        for (const auto& [window, info] : windows_)
            if (info.pid == pid && info.lastDamage && (!last || *info.lastDamage > *last))
                last = info.lastDamage;
        const auto until = (last ? *last : Clock::now()) + quiet;
        // Gives up at once when the quiet span can no longer fit before the deadline, instead of
        // waiting it out.
        if (until > deadline)
            return false;
        if (Clock::now() >= until)
            return true;
        pumpUntil([] { return false; }, until);
        std::optional<Clock::time_point> after;
        for (const auto& [window, info] : windows_)
            if (info.pid == pid && info.lastDamage && (!after || *info.lastDamage > *after))
                after = info.lastDamage;
        if (after == last && last)
            return true;
    }
}

std::optional<Window> XSession::findWindow(pid_t pid, const std::string& titlePrefix,
                                           bool mappedOnly) const {
    // A title shorter than the prefix simply fails to match, and an empty prefix matches every
    // title.
    for (const auto& [window, info] : windows_)
        if (info.pid == pid && (!mappedOnly || info.mapped) &&
            info.title.compare(0, titlePrefix.size(), titlePrefix) == 0)
            return window;
    return std::nullopt;
}

// Drops a program's windows from the table and ends their damage reports. Windows that live on are
// not tracked again, as that happens only on creation.
void XSession::forget(pid_t pid) {
    for (auto it = windows_.begin(); it != windows_.end();) {
        if (it->second.pid == pid) {
            if (it->second.damage != 0)
                XDamageDestroy(display_, it->second.damage);
            it = windows_.erase(it);
        } else {
            ++it;
        }
    }
}

void XSession::handle(const XEvent& event, Clock::time_point at) {
    if (event.type == damageEvent_ + XDamageNotify) {
        const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
        // Reports come only when the damaged area goes from empty to non-empty. Without emptying
        // it here, the window would send no further ones.
        XDamageSubtract(display_, damage.damage, None, None);
        auto found = windows_.find(damage.drawable);
        if (found != windows_.end()) {
            if (!found->second.firstDamage)
                found->second.firstDamage = at;
            found->second.lastDamage = at;
            ++found->second.damageCount;
        }
        return;
    }
    switch (event.type) {
    case CreateNotify:
        // Override-redirect windows, such as menus and tooltips, are left out of the table.
        if (event.xcreatewindow.parent == DefaultRootWindow(display_) &&
            !event.xcreatewindow.override_redirect)
            track(event.xcreatewindow.window, at);
        break;
    case MapNotify: {
        auto found = windows_.find(event.xmap.window);
        if (found != windows_.end()) {
            found->second.mapped = true;
            found->second.mappedAt = at;
        }
        break;
    }
    case UnmapNotify: {
        auto found = windows_.find(event.xunmap.window);
        if (found != windows_.end())
            found->second.mapped = false;
        break;
    }
    case DestroyNotify:
        windows_.erase(event.xdestroywindow.window);
        break;
    case PropertyNotify: {
        auto found = windows_.find(event.xproperty.window);
        if (found == windows_.end())
            break;
        if (event.xproperty.atom == netWmName_ || event.xproperty.atom == XA_WM_NAME)
            readTitle(event.xproperty.window, found->second, at);
        else if (event.xproperty.atom == netWmPid_)
            readPid(event.xproperty.window, found->second);
        break;
    }
    default:
        break;
    }
}

void XSession::track(Window window, Clock::time_point at) {
    TopWindow& info = windows_[window];
    // Events are selected before the properties are read, so a change made in between still
    // arrives as a PropertyNotify. Selecting on the window itself also keeps its map events coming
    // after a window manager has moved it into a frame.
    XSelectInput(display_, window, StructureNotifyMask | PropertyChangeMask);
    info.damage = XDamageCreate(display_, window, XDamageReportNonEmpty);
    readPid(window, info);
    readTitle(window, info, at);
}

void XSession::readTitle(Window window, TopWindow& info, Clock::time_point at) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The length counts 32-bit units, so 4096 allows 16384 bytes of title. If the property is
    // absent, data stays null and the older window name is used.
    if (XGetWindowProperty(display_, window, netWmName_, 0, 4096, False, utf8_, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
        title.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    } else {
        char* name = nullptr;
        if (XFetchName(display_, window, &name) && name != nullptr) {
            title = name;
            XFree(name);
        }
    }
    // titledAt moves only when the text differs, so setting the same title again keeps the earlier
    // time.
    if (title != info.title) {
        info.title = title;
        info.titledAt = at;
    }
}

void XSession::readPid(Window window, TopWindow& info) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, netWmPid_, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
        // Xlib hands over 32-bit properties as an array of longs, even where a long has 64 bits,
        // hence the unsigned long.
        if (count == 1)
            info.pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
}

// Presses the modifiers, taps the key, and releases the modifiers in reverse order. The returned
// time is taken just before the key itself is queued, after its code has been looked up, so the
// lookup does not count towards a measured delay.
Clock::time_point XSession::pressKey(unsigned long keysym,
                                     std::initializer_list<unsigned long> modifiers) {
    for (unsigned long modifier : modifiers)
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, modifier), True, 0);
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    const auto at = Clock::now();
    XTestFakeKeyEvent(display_, code, True, 0);
    XTestFakeKeyEvent(display_, code, False, 0);
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it)
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, *it), False, 0);
    XFlush(display_);
    return at;
}

void XSession::typeText(const std::string& text) {
    for (const char c : text) {
        const char name[2] = {c, 0};
        // Letters and digits are their own keysym names, but punctuation goes by words such as
        // "slash", so those characters are set by hand below.
        KeySym keysym = XStringToKeysym(name);
        switch (c) {
        case '/':
            keysym = XK_slash;
            break;
        case '.':
            keysym = XK_period;
            break;
        case '-':
            keysym = XK_minus;
            break;
        case '_':
            keysym = XK_underscore;
            break;
        case ' ':
            keysym = XK_space;
            break;
        default:
            break;
        }
        // These share a key with the lowercase letter or the minus sign, and a keycode alone
        // carries no shift state.
        if (c == '_' || (c >= 'A' && c <= 'Z'))
            pressKey(keysym, {XK_Shift_L});
        else
            pressKey(keysym);
    }
    XSync(display_, False);
}

// The window must already be viewable, or the server refuses and the error handler swallows the
// error. XSync makes the server process the change before any key is sent.
void XSession::focus(Window window) {
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
}

} // namespace parley::bench::x11
