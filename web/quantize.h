// SPDX-License-Identifier: MIT
// quantize.h - a picture reduced to a NAME.raw / NAME.pal pair's colours in
// the page, as rawconv reduces it: at most 256 colours, each of the DAC's
// 6-bit intensities, colour 0 black (the screen around the globe), and the
// picture dithered to them. The colours are chosen by k-means over the
// picture's colours in CIELAB, started from a median cut, so that they are
// the ones the eye tells apart; the dithering is Floyd-Steinberg's.
//
//   uint8_t pixels[w * h], palette[768];
//   quant_reduce(rgba, w, h, true, pixels, palette);   // palette 0 ... 63
#pragma once

#include <cstdint>

// `rgba`: w x h pixels of red, green, blue and alpha bytes, row by row; the
// alpha is not looked at (a picture is laid on black before). Writes one
// palette index a pixel to `pixels` and 256 red, green, blue triples of
// 0 ... 63 to `palette` (entries no pixel uses are black).
void quant_reduce(const uint8_t* rgba, int w, int h, bool dither, uint8_t* pixels, uint8_t* palette);
