// SPDX-License-Identifier: MIT
// window_fullscreen.cpp - full screen, with a window manager or without one.
// A window manager that follows the desktop's conventions names a window of
// its own in _NET_SUPPORTING_WM_CHECK, on the root and on that window, and
// makes the window full screen when SDL asks. Without one SDL's request
// goes unanswered while SDL takes the window to be the desktop's size, so
// the window makes itself the desktop's size instead, and puts itself back
// after.
#include "window.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>

namespace {
SDL_Rect windowed;   // where the window was before full screen without a window manager

int ignore_error(Display*, XErrorEvent*) { return 0; }

// The window that property `check` of window `w` names, or None: no such
// property, or no window `w` (the error that says so is let be).
Window named_window(Display* d, Window w, Atom check)
{
    Atom type;
    int format;
    unsigned long count, left;
    unsigned char* value = nullptr;
    Window named = None;
    if (XGetWindowProperty(d, w, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &left, &value) == Success &&
        type == XA_WINDOW && count == 1)
        named = *reinterpret_cast<Window*>(value);
    if (value) XFree(value);
    return named;
}

// False only on an X display that no window manager has claimed. The
// window the root names must name itself too: a window manager that ended
// (killed, or crashed) leaves its claim on the root, naming a window gone.
bool window_manager_present(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display* d = info.info.x11.display;
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    XSync(d, False);
    XErrorHandler before = XSetErrorHandler(ignore_error);
    Window claimed = named_window(d, DefaultRootWindow(d), check);
    bool present = claimed != None && named_window(d, claimed, check) == claimed;
    XSync(d, False);
    XSetErrorHandler(before);
    return present;
}
}

bool window_set_fullscreen(SDL_Window* window, bool on)
{
    if (window_manager_present(window)) {
        int x, y;
        SDL_GetGlobalMouseState(&x, &y);
        bool warped = SDL_GetMouseFocus() == window;   // as SDL does, only a pointer over the window
        bool changed = SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
        if (warped) SDL_WarpMouseGlobal(x, y);
        return changed;
    }
    SDL_Rect to = windowed;
    if (on) {
        SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
        SDL_GetWindowSize(window, &windowed.w, &windowed.h);
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &to) != 0) return false;
    }
    SDL_SetWindowPosition(window, to.x, to.y);
    SDL_SetWindowSize(window, to.w, to.h);
    if (on) SDL_RaiseWindow(window);
    return true;
}
