// window_icon_pointer.cpp - the window's icon and its pointer. The icon is
// the globe, taken from the program's own frames once it has turned for a
// second: the box in which the frames changed meanwhile, drawn upright and
// round. The pointer hides in full screen, and over the picture once it has
// been still for a moment; any movement shows it again.
#include "window.h"

#include <globe/pc.h>
#include <globe/seam.h>

#include <algorithm>
#include <cstring>

namespace {
constexpr uint64_t pointer_rest_ns = 2000000000;   // still this long over the picture, the pointer hides
constexpr int icon_after_frames = 70;              // the globe has turned for a second

ScaleRect globe;               // where the frames changed in their first second
int frames_seen;
uint64_t pointer_moved_ns;
bool pointer_hidden;

// The window's icon: the globe as the frame shows it in `box`, upright (a
// pixel is 1.2 times as tall as wide) and round, clear around it.
void set_icon(SDL_Window* window, const uint8_t* frame, const uint8_t* dac, ScaleRect box)
{
    int side = std::max(box.w, box.h * 6 / 5);
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            double dx = (x + 0.5) / side * 2 - 1, dy = (y + 0.5) / side * 2 - 1;
            uint8_t rgba[4] = {0, 0, 0, 0};
            if (dx * dx + dy * dy <= 1) {
                const uint8_t* c = dac + 3 * frame[320 * (box.y + y * box.h / side) + box.x + x * box.w / side];
                rgba[0] = dac_widen(c[0]);
                rgba[1] = dac_widen(c[1]);
                rgba[2] = dac_widen(c[2]);
                rgba[3] = 0xFF;
            }
            std::memcpy(static_cast<uint8_t*>(icon->pixels) + y * icon->pitch + 4 * x, rgba, 4);
        }
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}
}

void window_icon_start()
{
    frames_seen = 0;
    globe = {};
}

void window_icon_watch(SDL_Window* window, const uint8_t* frame, const uint8_t* dac, const uint8_t* was)
{
    if (frames_seen > icon_after_frames) return;
    if (++frames_seen == icon_after_frames) {
        if (globe.w >= 8 && globe.h >= 8) set_icon(window, frame, dac, globe);
        return;
    }
    if (!was) return;
    ScaleRect c = frame_changed_rect(frame, was, nullptr);
    if (!c.w) return;
    if (!globe.w) {
        globe = c;
        return;
    }
    int x1 = std::max(globe.x + globe.w, c.x + c.w), y1 = std::max(globe.y + globe.h, c.y + c.h);
    globe.x = std::min(globe.x, c.x);
    globe.y = std::min(globe.y, c.y);
    globe.w = x1 - globe.x;
    globe.h = y1 - globe.y;
}

void window_pointer_start()
{
    SDL_ShowCursor(SDL_ENABLE);
    pointer_hidden = false;
    pointer_moved_ns = pc_clock_ns();
}

void window_pointer_moved()
{
    pointer_moved_ns = pc_clock_ns();
    if (!pointer_hidden) return;
    SDL_ShowCursor(SDL_ENABLE);
    pointer_hidden = false;
}

void window_pointer_settle(SDL_Window* window, bool fullscreen)
{
    if (pointer_hidden || pc_clock_ns() - pointer_moved_ns < pointer_rest_ns) return;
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
    if (on) pointer_moved_ns = pc_clock_ns() - pointer_rest_ns;   // hides at once
    else window_pointer_moved();
}
