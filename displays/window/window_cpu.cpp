// SPDX-License-Identifier: MIT
// window_cpu.cpp - the window's picture drawn on the CPU, for desktops
// without a GPU: what changed since the last frame is scaled by
// sharp_scale.cpp straight into the window's own pixels (or, when those
// are not 32 bits of whole bytes, into a canvas copied onto them), and only
// that rectangle is sent to the desktop.
#include "window.h"

#include <globe/seam.h>
#include <globe/facts.h>

#include <cstring>

namespace {
SDL_Window* window;
SDL_Surface* surface;          // the window's, as last laid out for
SDL_Surface* canvas;           // drawn on when the surface's pixels cannot be
int out_w, out_h;
bool send_whole;               // the desktop lost the window's content
uint8_t drawn_dac[pc_dac_bytes];
uint32_t colour[256];          // the DAC's colours as the output's pixels

// The DAC's colours as pixels of `format`, made again only when the DAC
// changed (or `anew`); `recoloured` marks the colours that did. False when
// none did.
bool update_colours(const uint8_t* dac, const SDL_PixelFormat* format, bool anew, bool* recoloured)
{
    if (!anew && std::memcmp(dac, drawn_dac, sizeof drawn_dac) == 0) return false;
    for (int i = 0; i < 256; ++i) {
        const uint8_t* c = dac + 3 * i;
        uint32_t p = SDL_MapRGB(format, dac_widen(c[0]), dac_widen(c[1]), dac_widen(c[2]));
        recoloured[i] = p != colour[i] || anew;
        colour[i] = p;
    }
    std::memcpy(drawn_dac, dac, sizeof drawn_dac);
    return true;
}

// Whether pixels of `f` are 32 bits with each colour a whole byte, as the
// CPU's scaler blends them.
bool whole_bytes(const SDL_PixelFormat* f)
{
    auto byte = [](uint32_t m) { return m == 0xFFu || m == 0xFF00u || m == 0xFF0000u || m == 0xFF000000u; };
    return f->BytesPerPixel == 4 && byte(f->Rmask) && byte(f->Gmask) && byte(f->Bmask);
}

// The window's surface as it is now, the layout made anew (and `*anew`
// set) when it changed.
bool surface_ready(bool* anew)
{
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (!s) return false;
    if (s == surface && s->w == out_w && s->h == out_h) return true;
    surface = s;
    if (canvas) SDL_FreeSurface(canvas);
    canvas = whole_bytes(s->format) ? nullptr : SDL_CreateRGBSurfaceWithFormat(0, s->w, s->h, 32, SDL_PIXELFORMAT_RGB888);
    if (!whole_bytes(s->format) && !canvas) return false;
    const SDL_PixelFormat* f = canvas ? canvas->format : s->format;
    sharp_scale_resize(s->w, s->h, SDL_MapRGB(f, 0, 0, 0));
    out_w = s->w;
    out_h = s->h;
    *anew = true;
    return true;
}
}

bool window_cpu_open(SDL_Window* w)
{
    window = w;
    surface = canvas = nullptr;
    out_w = out_h = 0;
    send_whole = false;
    // X11's own shared-memory pixels; SDL would otherwise take them through
    // a renderer, the very cost this path is there to save.
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_GetWindowSurface(window);
}

void window_cpu_close()
{
    if (canvas) SDL_FreeSurface(canvas);
    surface = canvas = nullptr;   // the window frees its surface
    window = nullptr;
}

bool window_cpu_draw(const uint8_t* frame, const uint8_t* dac, const uint8_t* was, bool whole)
{
    if (whole) {
        sharp_scale_redraw_all();
        send_whole = true;
    }
    bool anew = !was;
    if (!surface_ready(&anew)) return false;
    SDL_Surface* target = canvas ? canvas : surface;
    bool recoloured[256];
    bool new_colours = update_colours(dac, target->format, anew, recoloured);
    ScaleRect changed = anew ? ScaleRect{0, 0, pc_screen_width, pc_screen_height}
                             : frame_changed_rect(frame, was, new_colours ? recoloured : nullptr);
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
    ScaleRect out = sharp_scale_draw(frame, colour, changed, static_cast<uint32_t*>(target->pixels), target->pitch / 4);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    SDL_Rect r{out.x, out.y, out.w, out.h};
    if (canvas && out.w) SDL_BlitSurface(canvas, &r, surface, &r);
    bool sent = send_whole ? SDL_UpdateWindowSurface(window) == 0
                           : !out.w || SDL_UpdateWindowSurfaceRects(window, &r, 1) == 0;
    if (!sent) {   // the next frame sends everything again
        sharp_scale_redraw_all();
        send_whole = true;
        return false;
    }
    send_whole = false;
    return true;
}
