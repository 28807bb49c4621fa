// SPDX-License-Identifier: MIT
// window_given.cpp - a window someone else made, taken as the window
// display's own (GLOBE_WINDOW): a screensaver's, or the root window. SDL
// takes it over without changing it, and it is asked for the two events
// that lay the picture out and show it again, its size changing and its
// being exposed; no key, pointer or focus event is asked for, so no key of
// its reaches the program. The window taken away ends the run, as SIGTERM
// does. The rest of the window display leaves it as it was: no title, icon
// or pointer of its own (window.cpp).
#include "window.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {
unsigned long given_xwindow;
XErrorHandler sdl_handler;   // SDL's own, for every other error

int not_there(Display*, XErrorEvent*) { return 0; }

// An error about the given window means its owner took it away, as a
// screensaver does as it ends its hack: the run ends as on SIGTERM, which
// the window display catches (window.cpp), instead of on Xlib's message.
int on_error(Display* d, XErrorEvent* e)
{
    if (e->resourceid == given_xwindow) {
        raise(SIGTERM);
        return 0;
    }
    return sdl_handler ? sdl_handler(d, e) : 0;
}

// The window `id` (0: the root) as the X display has it, or 0 when it has
// no such window.
unsigned long find_window(unsigned long id)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 0;
    if (!id) id = DefaultRootWindow(d);
    auto old = XSetErrorHandler(not_there);
    XWindowAttributes a;
    bool there = XGetWindowAttributes(d, id, &a) != 0;
    XSetErrorHandler(old);
    XCloseDisplay(d);
    return there ? id : 0;
}
}

SDL_Window* window_given_open(unsigned long id, const char** why)
{
    static char reason[96];
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0) {
        *why = "GLOBE_WINDOW names an X window, and the desktop is no X display";
        return nullptr;
    }
    unsigned long found = find_window(id);
    if (!found) {
        std::snprintf(reason, sizeof reason, "the X display has no window 0x%lx (GLOBE_WINDOW)", id);
        *why = reason;
        return nullptr;
    }
    SDL_Window* window = SDL_CreateWindowFrom(reinterpret_cast<void*>(found));
    if (!window) {
        *why = SDL_GetError();
        return nullptr;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        // Added to what SDL asks of the window (of the root, say) already.
        Display* d = info.info.x11.display;
        XWindowAttributes a;
        long asked = XGetWindowAttributes(d, found, &a) ? a.your_event_mask : 0;
        XSelectInput(d, found, asked | ExposureMask | StructureNotifyMask);
        XFlush(d);
    }
    given_xwindow = found;
    sdl_handler = XSetErrorHandler(on_error);
    return window;
}

void window_given_close()
{
    XSetErrorHandler(sdl_handler);
    given_xwindow = 0;
}
