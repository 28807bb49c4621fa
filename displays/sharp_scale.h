// SPDX-License-Identifier: MIT
// sharp_scale.h - the 320 x 200 frame scaled on the CPU the way the window
// shows it (sharp_scale.cpp): the 4:3 picture centred on the output with
// black borders, scaled "sharp bilinear" (each pixel repeated a whole
// number of times, then the rest stretched smoothly, sampled at pixel
// centres as a GPU's linear filter samples). Only what changed since the
// last draw is drawn again, so a globe turning on a still screen costs its
// own area, not the window's.
//
// Order: sharp_scale_resize whenever the output's size changes (the next
// draw draws everything), then for every frame sharp_scale_draw with the
// rectangle frame_changed_rect found changed since the last.
#pragma once

#include <cstdint>

struct ScaleRect {
    int x = 0, y = 0, w = 0, h = 0;   // w == 0: nothing
};

// The largest 4:3 rectangle centred in a `w` x `h` output.
ScaleRect sharp_picture_rect(int w, int h);

// A 32-bit output of `w` x `h` pixels whose red, green and blue are whole
// bytes (any order), so pixels blend byte by byte; `black` fills the
// borders.
void sharp_scale_resize(int w, int h, uint32_t black);
// The next draw draws everything, as after a resize.
void sharp_scale_redraw_all();

// The rectangle of 320 x 200 in which frame `now` differs from `was`: in
// pixel values, or in the colours shown where `recoloured` (256 flags, or
// null for none) marks a colour that changed.
ScaleRect frame_changed_rect(const uint8_t* now, const uint8_t* was, const bool* recoloured);

// Draws the rectangle `changed` of `frame` (all of it after a resize)
// through `colour` (its 256 colours as output pixels) into `pixels`
// (`pitch` pixels a row); returns the rectangle of the output written.
ScaleRect sharp_scale_draw(const uint8_t* frame, const uint32_t* colour, ScaleRect changed, uint32_t* pixels,
                           int pitch);
