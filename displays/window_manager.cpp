// SPDX-License-Identifier: MIT
// window_manager.cpp - asks the X display whether a window manager runs: one
// that follows the desktop's conventions names its window on the root in
// _NET_SUPPORTING_WM_CHECK. Without it, SDL's full screen request goes
// unanswered while SDL takes the window to be the desktop's size.
#include "window_manager.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

bool window_manager_present(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display* d = info.info.x11.display;
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type;
    int format;
    unsigned long count, left;
    unsigned char* value = nullptr;
    bool named = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                                    &left, &value) == Success &&
                 type == XA_WINDOW && count == 1;
    if (value) XFree(value);
    return named;
}
