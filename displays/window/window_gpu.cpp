// SPDX-License-Identifier: MIT
// window_gpu.cpp - the window's picture drawn by a GPU: the frame, through
// the DAC, uploaded to a 320 x 200 texture when it changed, then scaled
// "sharp bilinear" in two steps: nearest-neighbour into a texture of the
// largest whole multiple that fits, then that stretched smoothly to the
// picture's size.
#include "window.h"

#include <globe/facts.h>

#include "display.h"

#include <algorithm>
#include <cstring>

namespace {
SDL_Renderer* renderer;
SDL_Texture* frame_texture;    // 320 x 200, the frame through the DAC
SDL_Texture* scaled_texture;   // whole multiple of it, as a render target
int scaled_x, scaled_y;        // its multiples
int out_w, out_h;              // the output's size last drawn at
bool send_whole;               // the desktop lost the window's content
uint8_t drawn_dac[pc_dac_bytes];
uint32_t colour[256];          // the DAC's colours as the texture's pixels

// The 320 x 200 streaming texture, nearest-neighbour scaled (SDL's default
// too, so a refusal of the mode changes nothing); null on failure.
SDL_Texture* make_frame_texture()
{
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, pc_screen_width,
                                       pc_screen_height);
    if (t) SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    return t;
}

void drop_textures()
{
    if (scaled_texture) SDL_DestroyTexture(scaled_texture);
    if (frame_texture) SDL_DestroyTexture(frame_texture);
    scaled_texture = frame_texture = nullptr;
}
}

bool window_gpu_open(SDL_Renderer* r)
{
    renderer = r;
    frame_texture = make_frame_texture();
    out_w = out_h = 0;
    send_whole = false;
    return frame_texture;
}

void window_gpu_lost()
{
    drop_textures();
    frame_texture = make_frame_texture();
}

void window_gpu_close()
{
    drop_textures();
    renderer = nullptr;
}

bool window_gpu_draw(const uint8_t* frame, const uint8_t* dac, const uint8_t* was, bool whole)
{
    static uint32_t pixels[pc_frame_bytes];
    send_whole = send_whole || whole;
    if (!frame_texture && !(frame_texture = make_frame_texture())) return false;
    bool new_colours = !was || std::memcmp(dac, drawn_dac, sizeof drawn_dac) != 0;
    if (new_colours) {
        display_colours(dac, colour);   // RGBA32's bytes
        std::memcpy(drawn_dac, dac, sizeof drawn_dac);
    }
    int w, h;
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0) return false;
    bool same = was && !new_colours && w == out_w && h == out_h && !send_whole &&
                std::memcmp(frame, was, pc_frame_bytes) == 0;
    if (same) return true;
    for (int i = 0; i < pc_frame_bytes; ++i) pixels[i] = colour[frame[i]];
    if (SDL_UpdateTexture(frame_texture, nullptr, pixels, pc_screen_width * 4) != 0) return false;

    ScaleRect p = sharp_picture_rect(w, h);
    SDL_Rect dest{p.x, p.y, p.w, p.h};
    int mx = std::max(1, dest.w / pc_screen_width), my = std::max(1, dest.h / pc_screen_height);
    if (!scaled_texture || mx != scaled_x || my != scaled_y) {
        if (scaled_texture) SDL_DestroyTexture(scaled_texture);
        scaled_texture =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, pc_screen_width * mx,
                              pc_screen_height * my);
        // Were linear filtering refused, the stretch would be sharp instead.
        if (scaled_texture) SDL_SetTextureScaleMode(scaled_texture, SDL_ScaleModeLinear);
        scaled_x = mx;
        scaled_y = my;
    }
    // Without the scaled texture (none could be made) the frame is stretched
    // in one step, sharp but with uneven rows.
    bool drawn = SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255) == 0;
    if (scaled_texture) {
        drawn = drawn && SDL_SetRenderTarget(renderer, scaled_texture) == 0 &&
                SDL_RenderCopy(renderer, frame_texture, nullptr, nullptr) == 0;
        drawn = SDL_SetRenderTarget(renderer, nullptr) == 0 && drawn && SDL_RenderClear(renderer) == 0 &&
                SDL_RenderCopy(renderer, scaled_texture, nullptr, &dest) == 0;
    } else {
        drawn = drawn && SDL_RenderClear(renderer) == 0 && SDL_RenderCopy(renderer, frame_texture, nullptr, &dest) == 0;
    }
    if (!drawn) return false;
    SDL_RenderPresent(renderer);
    out_w = w;
    out_h = h;
    send_whole = false;
    return true;
}
