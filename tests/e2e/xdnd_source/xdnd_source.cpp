// Drops one local file on a window, as a file manager does it through XDND: enter, position
// until the window says it takes the drop, drop, hand over the file's URI (text/uri-list) when
// the window asks for it, and wait for the window to say it has finished. No pointer and no
// mouse button take part, so that no window manager, grab or pointer position can get in the
// way. Every wait is bounded.
//
//   xdnd_source WINDOW X Y PATH
//
// WINDOW is the window's id (as xdotool prints it), X Y a point in it. The exit status is 0
// when the window accepted the drop and asked for the URI, 1 when it refused it or a step
// timed out (what happened goes to stderr), 2 for wrong arguments or no X display.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr long OurXdndVersion = 5;
constexpr auto StatusTimeout = 10s;
constexpr auto FinishTimeout = 10s;
constexpr auto PositionRepeat = 200ms;

struct Atoms {
    Atom aware, selection, enter, position, status, leave, drop, finished, actionCopy, uriList,
        targets, timestamp;
};

Atoms internAtoms(Display* display) {
    auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
    return {atom("XdndAware"),     atom("XdndSelection"), atom("XdndEnter"),
            atom("XdndPosition"),  atom("XdndStatus"),    atom("XdndLeave"),
            atom("XdndDrop"),      atom("XdndFinished"),  atom("XdndActionCopy"),
            atom("text/uri-list"), atom("TARGETS"),       atom("PARLEY_XDND_TIMESTAMP")};
}

// A file URI with every byte outside the unreserved set (and '/') written as %XX.
std::string fileUri(std::string_view path) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') || std::strchr("-._~/", c) != nullptr) {
            uri.push_back(c);
        } else {
            uri.push_back('%');
            uri.push_back(Hex[byte >> 4]);
            uri.push_back(Hex[byte & 0xF]);
        }
    }
    return uri;
}

// The XDND version the window speaks, or 0 when it takes no drops.
long awareVersion(Display* display, Window window, const Atoms& atoms) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long version = 0;
    if (XGetWindowProperty(display, window, atoms.aware, 0, 1, False, XA_ATOM, &type, &format,
                           &count, &after, &data) == Success &&
        type == XA_ATOM && format == 32 && count == 1)
        version = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data != nullptr)
        XFree(data);
    return version;
}

class Source {
public:
    Source(Display* display, Window target, std::string uri)
        : display_(display), target_(target), atoms_(internAtoms(display)),
          uriList_(std::move(uri) + "\r\n") {
        const Window root = DefaultRootWindow(display_);
        window_ = XCreateSimpleWindow(display_, root, 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(display_, window_, PropertyChangeMask);
    }
    ~Source() { XDestroyWindow(display_, window_); }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    int run(int x, int y) {
        version_ = std::min(awareVersion(display_, target_, atoms_), OurXdndVersion);
        if (version_ < 2) {
            std::fprintf(stderr, "xdnd_source: window 0x%lx takes no XDND drops\n", target_);
            return 1;
        }
        if (!takeSelection())
            return 1;
        Window child = None;
        const Window root = DefaultRootWindow(display_);
        if (!XTranslateCoordinates(display_, target_, root, x, y, &rootX_, &rootY_, &child)) {
            std::fprintf(stderr, "xdnd_source: window 0x%lx is not on this screen\n", target_);
            return 1;
        }

        send(atoms_.enter, static_cast<long>(window_), version_ << 24,
             static_cast<long>(atoms_.uriList), 0, 0);
        if (!waitForAccept()) {
            send(atoms_.leave, static_cast<long>(window_), 0, 0, 0, 0);
            XSync(display_, False);
            return 1;
        }
        send(atoms_.drop, static_cast<long>(window_), 0, static_cast<long>(time_), 0, 0);
        return waitForFinish() ? 0 : 1;
    }

private:
    // Owns XdndSelection from a real server time, which the window's request will carry.
    bool takeSelection() {
        XChangeProperty(display_, window_, atoms_.timestamp, XA_STRING, 8, PropModeReplace, nullptr,
                        0);
        const Clock::time_point deadline = Clock::now() + 5s;
        XEvent event;
        while (nextEvent(event, deadline)) {
            if (event.type == PropertyNotify && event.xproperty.window == window_) {
                time_ = event.xproperty.time;
                break;
            }
        }
        if (time_ == CurrentTime) {
            std::fputs("xdnd_source: no time stamp from the X server\n", stderr);
            return false;
        }
        XSetSelectionOwner(display_, atoms_.selection, window_, time_);
        if (XGetSelectionOwner(display_, atoms_.selection) != window_) {
            std::fputs("xdnd_source: cannot own XdndSelection\n", stderr);
            return false;
        }
        return true;
    }

    bool waitForAccept() {
        const Clock::time_point deadline = Clock::now() + StatusTimeout;
        while (Clock::now() < deadline) {
            send(atoms_.position, static_cast<long>(window_), 0, (rootX_ << 16) | rootY_,
                 static_cast<long>(time_), static_cast<long>(atoms_.actionCopy));
            const Clock::time_point repeat = std::min(deadline, Clock::now() + PositionRepeat);
            XEvent event;
            while (nextEvent(event, repeat)) {
                // A refusal may come from a window not ready yet: asked again after a while.
                if (isMessage(event, atoms_.status) && (event.xclient.data.l[1] & 1) != 0)
                    return true;
                handle(event);
            }
        }
        std::fprintf(stderr, "xdnd_source: window 0x%lx did not accept the drop within %llds\n",
                     target_, static_cast<long long>(StatusTimeout.count()));
        return false;
    }

    bool waitForFinish() {
        const Clock::time_point deadline = Clock::now() + FinishTimeout;
        XEvent event;
        while (nextEvent(event, deadline)) {
            if (isMessage(event, atoms_.finished)) {
                // Before version 5 the message says nothing about the outcome.
                const bool accepted = version_ < 5 || (event.xclient.data.l[1] & 1) != 0;
                if (!accepted)
                    std::fputs("xdnd_source: the window refused the drop\n", stderr);
                else if (handedOver_ == 0)
                    std::fputs("xdnd_source: the window never asked for the URI\n", stderr);
                return accepted && handedOver_ > 0;
            }
            handle(event);
        }
        std::fprintf(stderr, "xdnd_source: no XdndFinished within %llds\n",
                     static_cast<long long>(FinishTimeout.count()));
        return false;
    }

    // Answers a request for the dragged data: the URI list, or the list of what it can be.
    void handle(const XEvent& event) {
        if (event.type != SelectionRequest || event.xselectionrequest.selection != atoms_.selection)
            return;
        const XSelectionRequestEvent& request = event.xselectionrequest;
        Atom property = request.property != None ? request.property : request.target;
        if (request.target == atoms_.uriList) {
            XChangeProperty(display_, request.requestor, property, atoms_.uriList, 8,
                            PropModeReplace,
                            reinterpret_cast<const unsigned char*>(uriList_.data()),
                            static_cast<int>(uriList_.size()));
            ++handedOver_;
        } else if (request.target == atoms_.targets) {
            const Atom offered[] = {atoms_.targets, atoms_.uriList};
            XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered), 2);
        } else {
            property = None;
        }
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = display_;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.property = property;
        reply.xselection.time = request.time;
        XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
        XFlush(display_);
    }

    [[nodiscard]] bool isMessage(const XEvent& event, Atom type) const {
        return event.type == ClientMessage && event.xclient.window == window_ &&
               event.xclient.message_type == type;
    }

    void send(Atom type, long l0, long l1, long l2, long l3, long l4) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.display = display_;
        event.xclient.window = target_;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        event.xclient.data.l[0] = l0;
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        event.xclient.data.l[3] = l3;
        event.xclient.data.l[4] = l4;
        XSendEvent(display_, target_, False, NoEventMask, &event);
        XFlush(display_);
    }

    // The next event, waiting for it until `deadline`; false when none came in time.
    bool nextEvent(XEvent& event, Clock::time_point deadline) {
        while (XPending(display_) == 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left <= 0ms)
                return false;
            pollfd connection{ConnectionNumber(display_), POLLIN, 0};
            poll(&connection, 1, static_cast<int>(left.count()));
        }
        XNextEvent(display_, &event);
        return true;
    }

    Display* display_;
    Window target_;
    Atoms atoms_;
    std::string uriList_;
    Window window_ = None;
    Time time_ = CurrentTime;
    long version_ = 0;
    int rootX_ = 0;
    int rootY_ = 0;
    int handedOver_ = 0;
};

// A whole number from `text`, or false.
bool parseNumber(const char* text, unsigned long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtoul(text, &end, 0);
    return errno == 0 && end != text && *end == '\0';
}

} // namespace

int main(int argc, char** argv) {
    unsigned long window = 0;
    unsigned long x = 0;
    unsigned long y = 0;
    if (argc != 5 || !parseNumber(argv[1], window) || !parseNumber(argv[2], x) ||
        !parseNumber(argv[3], y) || argv[4][0] != '/' || x > 0x7FFF || y > 0x7FFF) {
        std::fputs("usage: xdnd_source WINDOW X Y /ABSOLUTE/PATH\n", stderr);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("xdnd_source: cannot open the X display\n", stderr);
        return 2;
    }
    int status = 0;
    {
        Source source(display, window, fileUri(argv[4]));
        status = source.run(static_cast<int>(x), static_cast<int>(y));
    }
    XCloseDisplay(display);
    return status;
}
