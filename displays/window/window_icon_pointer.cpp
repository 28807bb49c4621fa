// SPDX-License-Identifier: MIT
// window_icon_pointer.cpp - the window's icon and its pointer. The icon is
// the globe, taken from the program's own frames once it has turned for a
// second (globe_icon.h), as its installed icons are. The pointer hides in
// full screen, and over the picture once it has been still for a moment;
// any movement shows it again.
#include "window.h"

#include "display.h"
#include "globe_icon.h"

#include <globe/facts.h>

#include <iterator>

namespace {
constexpr uint64_t pointer_rest_ns = 2000000000;   // still this long over the picture, the pointer hides

IconWatch watch;               // the frames of the first second
bool icon_set;
uint64_t pointer_moved_ns;
bool pointer_restart;   // the pointer's rest starts at the time the next settle is given
bool pointer_hide_now;  // hidden at the next settle, rest or not
bool pointer_hidden;

// The window's icon: the globe (globe_icon.h) at the largest installed size.
void set_icon(SDL_Window* window, const uint32_t* rgba)
{
    const int side = icon_sizes[std::size(icon_sizes) - 1];
    std::vector<uint32_t> picture = icon_picture(rgba, watch.box, side);
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormatFrom(picture.data(), side, side, 32, side * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}
}

void window_icon_start()
{
    watch = {};
    icon_set = false;
}

void window_icon_watch(SDL_Window* window, const uint8_t* frame, const uint8_t* dac)
{
    if (icon_set) return;
    static uint32_t colour[256], rgba[pc_frame_bytes];
    display_colours(dac, colour);
    for (int i = 0; i < pc_frame_bytes; ++i) rgba[i] = colour[frame[i]];
    icon_watch(&watch, rgba);
    if (!icon_ready(watch)) {
        icon_set = watch.frames >= icon_after_frames;   // no globe turned: no icon
        return;
    }
    set_icon(window, rgba);
    icon_set = true;
}

void window_pointer_start()
{
    SDL_ShowCursor(SDL_ENABLE);
    pointer_hidden = pointer_hide_now = false;
    pointer_restart = true;
}

void window_pointer_moved()
{
    pointer_restart = true;
    pointer_hide_now = false;
    if (!pointer_hidden) return;
    SDL_ShowCursor(SDL_ENABLE);
    pointer_hidden = false;
}

void window_pointer_settle(SDL_Window* window, bool fullscreen, uint64_t ns)
{
    if (pointer_restart) pointer_moved_ns = ns;
    pointer_restart = false;
    if (pointer_hidden || (!pointer_hide_now && ns - pointer_moved_ns < pointer_rest_ns)) return;
    int x, y, w, h;
    SDL_GetMouseState(&x, &y);
    SDL_GetWindowSize(window, &w, &h);
    ScaleRect p = sharp_picture_rect(w, h);
    bool over = SDL_GetMouseFocus() == window && x >= p.x && x < p.x + p.w && y >= p.y && y < p.y + p.h;
    if (!fullscreen && !over) return;
    SDL_ShowCursor(SDL_DISABLE);
    pointer_hidden = true;
}

void window_pointer_fullscreen(bool on)
{
    if (on) pointer_hide_now = true;
    else window_pointer_moved();
}
