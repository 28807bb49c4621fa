// SPDX-License-Identifier: MIT
// indexed_png.h - writes an 8-bit palette PNG of a picture of colour
// indices whose palette holds 256 red, green, blue triples of 6-bit VGA
// intensities, each widened to 8 bits as the displays show it (dac_widen).
// The file shows those colours at every pixel, coded as small as zopfli
// makes it: its palette ends at the highest index it uses, and it keeps the
// picture's own indices or numbers the colours anew (each colour once),
// whichever codes smaller. Used by the screenshots and by rawconv; it
// needs zopfli and zlib. A 320 x 200 screen takes about 1.5 s.
//
//   if (!indexed_png_write(file, 320, 200, pixels, dac, true)) ...  // failed
#pragma once

#include <cstdint>
#include <cstdio>

// `vga_pixels` adds a pHYs chunk giving each pixel the 5:6 shape it had on a
// VGA monitor. False when the file could not be written.
bool indexed_png_write(FILE* out, int width, int height, const uint8_t* pixels, const uint8_t* palette,
                       bool vga_pixels);
