// The lock keys' state, read from the window system: Qt tells only the modifiers.

#include "gui/app/keys.h"

#include <QGuiApplication>

#if defined(FW_HAS_X11)
#include <X11/XKBlib.h>
#endif

bool ScrollLockOn() {
#if defined(FW_HAS_X11)
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return false;
    static const Atom scrollLock = XInternAtom(display, "Scroll Lock", False);
    Bool on = False;
    if (!XkbGetNamedIndicator(display, scrollLock, nullptr, &on, nullptr, nullptr)) return false;
    return on;
#else
    return false;
#endif
}
