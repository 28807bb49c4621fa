// SPDX-License-Identifier: MIT
// terminal_graphics.h - the picture for a terminal with graphics, sixel or
// kitty (terminal_graphics.cpp): where it goes in the terminal's cells, and
// which frame pixel each of its pixels shows. Each VGA pixel is a block of
// whole terminal pixels, the same for all, 1.2 times as tall as wide as
// nearly as whole numbers allow, the largest that fits; the rest of the
// cells it covers black. No smoothing.
//
// Order: terminal_graphics_lay_out whenever the terminal's size changes,
// where terminal_graphics_believable says its size is one a screen can
// have; the encoders (terminal_sixel.h, terminal_kitty.h) read the layout
// for every image.
#pragma once

#include "sharp_scale.h"

#include <cstdint>
#include <vector>

struct GraphicsLayout {
    int left = 0, top = 0, cols = 0, rows = 0;   // the cells the image covers (0-based)
    int width = 0, height = 0;                   // the image: those cells, in pixels
    int block_w = 0, block_h = 0;                // a VGA pixel in terminal pixels; 0: smaller than one
    ScaleRect picture;                           // the 320 x 200 picture inside the image
    // For each of the image's columns and rows, the frame's column or row
    // it shows, or `black` outside the picture.
    std::vector<uint16_t> source_x, source_y;
    static constexpr uint16_t black = 0xFFFF;
};

// The most pixels a terminal's cell, and the most the terminal across or
// down (its cells times their pixels), that any screen has. A terminal
// that tells more (a wrong answer, a strange link) is not believed: it
// gets symbols, and no image's size can overflow or run away with memory.
constexpr int terminal_cell_px_at_most = 256;
constexpr int terminal_px_at_most = 16384;

// Whether `cell_w` x `cell_h` pixels is a cell a screen can have.
bool terminal_cell_believable(int cell_w, int cell_h);
// Whether `cols` x `rows` cells of `cell_w` x `cell_h` pixels fit a screen.
bool terminal_graphics_believable(int cols, int rows, int cell_w, int cell_h);

// The rows of a terminal's `rows` the picture may take: all of them, or
// all but the last where a sixel image ending there would scroll the
// screen (a terminal that leaves the cursor below an image:
// `keep_last_free`).
int terminal_graphics_rows(int rows, bool keep_last_free);

// The picture centred in a terminal of `cols` x `rows` cells of `cell_w` x
// `cell_h` pixels. Where not even one terminal pixel a VGA pixel fits, the
// picture is the largest 4:3 that does, each pixel showing the frame pixel
// under its centre. Empty (no cells) where the size is not believable.
GraphicsLayout terminal_graphics_lay_out(int cols, int rows, int cell_w, int cell_h);

// The cells (relative to the layout's `left`, `top`) whose pixels show any
// of the frame's rectangle `changed`.
ScaleRect terminal_graphics_cells(const GraphicsLayout& at, ScaleRect changed);
