/*
 * Finds windows by asking the X server afresh on each call, so nothing is cached between calls.
 * TopLevelWindows gathers the candidates; the title functions compare their names through
 * FindTitled, and the program count compares their class and process. All of them borrow the
 * connection Qt has open, so it is not closed here. Without X11 at build time or at run time, no
 * title is found, a close request does nothing and the count is 1.
 */
#include "gui/app/toplevels.h"

#include <QGuiApplication>

#include <set>
#include <vector>

#if defined(FW_HAS_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace toplevels {

#if defined(FW_HAS_X11)

namespace {

// Null before the application object exists or when Qt runs on another platform than X11; each
// public function tests for it.
Display* X11Display() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// A window property of 32-bit items (XLib hands them over as longs).
std::vector<unsigned long> LongProperty(Display* display, Window window, Atom property, Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    // The length counts 32-bit units, but each item arrives in a whole long, 8 bytes on 64-bit
    // Linux, hence the cast. A missing property or one of another type gives an empty list.
    if (XGetWindowProperty(display, window, property, 0, 1 << 16, False, type, &actualType, &format, &count, &after,
                           &data) == Success &&
        data && format == 32)
        items.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
    if (data) XFree(data);
    return items;
}

// The managed clients and the root's own children: a window manager lists the first, a
// window without one (or one withdrawn, as in the tray) is found among the second.
std::vector<Window> TopLevelWindows(Display* display) {
    Window root = DefaultRootWindow(display);
    std::set<Window> seen;
    std::vector<Window> windows;
    // A window that is both a listed client and a child of the root is kept once, at its place in
    // the client list.
    for (unsigned long w : LongProperty(display, root, XInternAtom(display, "_NET_CLIENT_LIST", False), XA_WINDOW))
        if (seen.insert(w).second) windows.push_back(w);
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i)
            if (seen.insert(children[i]).second) windows.push_back(children[i]);
        if (children) XFree(children);
    }
    return windows;
}

std::string TitleOf(Display* display, Window window) {
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // At most 1024 units of 4 bytes are read, so a title is compared by its first 4096 bytes.
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False, utf8, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 8)
        title.assign(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    if (!title.empty()) return title;
    char* name = nullptr;
    // Windows that set no UTF-8 name, or an empty one, are known by the older WM_NAME.
    if (XFetchName(display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

Window FindTitled(Display* display, const std::string& title) {
    for (Window w : TopLevelWindows(display))
        if (TitleOf(display, w) == title) return w;
    return 0;
}

} // namespace

bool WindowTitled(const std::string& title) {
    Display* display = X11Display();
    return display && FindTitled(display, title);
}

void PostClose(const std::string& title) {
    Display* display = X11Display();
    Window window = display ? FindTitled(display, title) : 0;
    if (!window) return;
    // This is a request under WM_PROTOCOLS: the window's own program decides what to do with it,
    // and nothing here waits for the outcome.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    // Without the flush the request could sit in Xlib's output buffer until some later call sends
    // it.
    XFlush(display);
}

int CountProgramsWithClass(const std::string& windowClass, int stopAt) {
    Display* display = X11Display();
    if (!display) return 1;
    // Every window of a program carries its class, so programs are told apart by process. This
    // program counts even when its windows are gone already, as they are while it ends.
    Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    std::set<unsigned long> programs{static_cast<unsigned long>(QCoreApplication::applicationPid())};
    for (Window w : TopLevelWindows(display)) {
        XClassHint hint{};
        if (!XGetClassHint(display, w, &hint)) continue;
        bool match = hint.res_class && windowClass == hint.res_class;
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        if (!match) continue;
        std::vector<unsigned long> pid = LongProperty(display, w, pidAtom, XA_CARDINAL);
        // A window that gives no process id counts as a program of its own. With this process 500,
        // two matching windows of process 700 and one without an id, the count is 3; with stopAt 2
        // the search ends at the first of them.
        programs.insert(pid.empty() ? w : pid.front());
        if (static_cast<int>(programs.size()) >= stopAt) break;
    }
    return static_cast<int>(programs.size());
}

#else

bool WindowTitled(const std::string&) { return false; }
void PostClose(const std::string&) {}
int CountProgramsWithClass(const std::string&, int) { return 1; }

#endif

} // namespace toplevels
