// SPDX-License-Identifier: MIT
// terminal_cells.h - the picture as coloured character cells (libchafa's
// block symbols), sending the terminal only the cells that changed since
// the last frame drawn (terminal_cells.cpp), in the terminal's colours
// worked out once per palette (terminal_colours.h).
//
// Order: terminal_cells_layout whenever the picture's place or the terminal
// changes (the next draw sends every cell), then terminal_cells_draw for
// each frame drawn; terminal_cells_end frees what the layout made.
#pragma once

#include "sharp_scale.h"
#include "terminal_colours.h"

#include <chafa.h>

#include <cstdint>
#include <string>

// The most cells the picture takes, whatever the terminal's size: more
// than a screen shows of it, and what bounds the memory the cells take
// (about 800 bytes a cell).
struct TerminalCellCount {
    int w, h;
};
constexpr TerminalCellCount terminal_symbols_at_most = {800, 300};

// The picture `cols` x `rows` cells large, its top left cell at `left`,
// `top` (0-based), drawn in `mode` for the terminal `info` (borrowed, kept
// until the next layout or the end).
void terminal_cells_layout(ChafaTermInfo* info, ChafaCanvasMode mode, int cols, int rows, int left, int top);
void terminal_cells_end();

// Appends to `out` what shows `frame` through `colours` (made for the
// layout's mode), where the rectangle `changed` of the frame changed since
// the last draw (everything after a layout).
void terminal_cells_draw(const uint8_t* frame, const TerminalColours& colours, ScaleRect changed, std::string& out);
