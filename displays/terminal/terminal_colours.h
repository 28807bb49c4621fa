// SPDX-License-Identifier: MIT
// terminal_colours.h - the DAC's 256 colours as a terminal of 256 or 16
// colours can show them (terminal_colours.cpp), worked out once for each
// palette rather than for every cell of every frame: each colour's nearest
// terminal colour by eye, and the second one mixed in by ordered dithering
// where the two together come nearer. A colour whose nearest is black is
// black, and none is mixed with black, so that black stays plain black
// cells and no grain of a dark colour shows on it. With true colour, each
// colour is itself.
//
// Order: terminal_colours_make whenever the DAC changes; then
// terminal_colour_at for each pixel handed to libchafa.
#pragma once

#include <chafa.h>

#include <cstdint>

struct TerminalColours {
    uint32_t near[256], far[256];   // RGBA bytes, as the terminal's palette has them
    uint8_t share[256];             // of each 4 x 4 pixels, how many show `far`
};

// The colours of `dac` (256 red, green, blue triples of 6-bit intensities)
// for a canvas in `mode`.
void terminal_colours_make(const uint8_t* dac, ChafaCanvasMode mode, TerminalColours* out);

// The colour that pixel `x`, `y` of the picture shows of DAC colour `c`.
inline uint32_t terminal_colour_at(const TerminalColours& t, uint8_t c, unsigned x, unsigned y)
{
    static constexpr uint8_t order[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return order[y & 3][x & 3] < t.share[c] ? t.far[c] : t.near[c];
}

// libchafa made ready for the terminal's canvases; before any is made.
void terminal_chafa_ready();

// The index of `mode`'s palette that libchafa makes of a cell all of
// `colour`.
int terminal_chafa_index(ChafaCanvasMode mode, uint32_t colour);

// The RGBA bytes of the terminal's colour `index` in `mode`'s palette (for
// the 256-colour modes, 16 to 255).
uint32_t terminal_palette_colour(ChafaCanvasMode mode, int index);
