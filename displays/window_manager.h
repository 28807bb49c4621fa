// SPDX-License-Identifier: MIT
// window_manager.h - whether a window manager looks after the window
// (window_manager.cpp). Without one, full screen is no more than a window
// the size of the desktop, which the window makes itself.
#pragma once

#include <SDL.h>

// False only on an X display that no window manager has claimed.
bool window_manager_present(SDL_Window* window);
