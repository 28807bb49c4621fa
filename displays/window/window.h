// SPDX-License-Identifier: MIT
// window.h - the parts of the window display (window.cpp), one job each:
// choosing and opening the renderer (window_renderer.cpp), asking a Wayland
// compositor (window_wayland.cpp), drawing on a GPU
// (window_gpu.cpp) or on the CPU (window_cpu.cpp), the icon and the pointer
// (window_icon_pointer.cpp), full screen with or without a window manager
// (window_fullscreen.cpp), and a window someone else made (window_given.cpp). window.cpp opens the window, hands each
// frame to one of the two draws, and answers the desktop and the keys.
//
// Each draw keeps what it needs of the last frame it drew; `was` is the
// frame on show (null when nothing is, and everything is drawn anew) and
// `whole` asks for the whole window to be sent again (the desktop lost it).
// A draw that fails costs its frame: the next one draws everything.
#pragma once

#include "sharp_scale.h"

#include <SDL.h>

#include <cstdint>

// --- choosing and opening the renderer ---
// SDL's video on a desktop; false (with `why`) when there is none to open
// a window on.
bool window_open_video(const char** why);
// Whether SDL can start on the Wayland compositor WAYLAND_DISPLAY names
// (window_wayland.cpp): false (with `why`) when it cannot be reached, or
// when SDL would crash on it.
bool window_wayland_usable(const char** why);
// The window's starting scale: `asked` (0: to fit the desktop), never larger
// than the desktop takes.
int window_starting_scale(int asked);
// The GPU's renderer for `window`, or null for drawing on the CPU.
SDL_Renderer* window_gpu_renderer(SDL_Window* window);

// --- a window given (window_given.cpp) ---
// The X window `id` (0: the root) that someone else made, taken over as it
// is; null (with `why`) when there is no such window.
// The window taken away meanwhile ends the run as SIGTERM does.
SDL_Window* window_given_open(unsigned long id, const char** why);
// Before SDL's video ends.
void window_given_close();

// --- drawing on a GPU ---
bool window_gpu_open(SDL_Renderer* renderer);
bool window_gpu_draw(const uint8_t* frame, const uint8_t* dac, const uint8_t* was, bool whole);
// The renderer lost its textures (a lost device): made anew as needed.
void window_gpu_lost();
void window_gpu_close();

// --- drawing on the CPU ---
// Straight into `window`'s own pixels (sharp_scale.h); X11's shared memory
// asked for before its surface is made.
bool window_cpu_open(SDL_Window* window);
bool window_cpu_draw(const uint8_t* frame, const uint8_t* dac, const uint8_t* was, bool whole);
void window_cpu_close();

// --- the icon and the pointer ---
// The icon is drawn from where the frames change in their first second.
void window_icon_start();
void window_icon_watch(SDL_Window* window, const uint8_t* frame, const uint8_t* dac);
// The pointer shows, as if it had just moved ...
void window_pointer_start();
void window_pointer_moved();
// ... and hides once it rests over the picture, or at once in full screen:
// looked at with the machine's clock reading `ns`, its rest counted from
// the first look after it moved.
void window_pointer_settle(SDL_Window* window, bool fullscreen, uint64_t ns);
void window_pointer_fullscreen(bool on);

// --- full screen ---
// Full screen as the window manager makes it, or without one the window made
// the desktop's size and put back after; false when refused.
bool window_set_fullscreen(SDL_Window* window, bool on);
