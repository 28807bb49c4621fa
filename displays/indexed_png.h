// SPDX-License-Identifier: MIT
// indexed_png.h - writes an 8-bit palette PNG of colour indices whose palette
// holds 256 red, green, blue triples of 6-bit VGA intensities, each widened
// to 8 bits as the displays show it (dac_widen), coded as small as the row
// filters allow. Used by the screenshots and by rawconv; it needs nothing
// but libpng.
//
//   if (!indexed_png_write(file, 320, 200, pixels, dac, true)) ...  // failed
#pragma once

#include <cstdint>
#include <cstdio>

// `vga_pixels` adds a pHYs chunk giving each pixel the 5:6 shape it had on a
// VGA monitor. False when the file could not be written.
bool indexed_png_write(FILE* out, int width, int height, const uint8_t* pixels, const uint8_t* palette,
                       bool vga_pixels);
