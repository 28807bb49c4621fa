// SPDX-License-Identifier: MIT
// terminal_kitty.h - the picture in kitty's graphics protocol
// (terminal_kitty.cpp): the image of any rectangle of the cells the layout
// covers, at the terminal's own pixels, compressed; the whole picture as
// one image, and what changes of it as a second one laid over it.
#pragma once

#include "terminal_graphics.h"

#include <cstdint>
#include <string>

// Appends to `out` image `id` (1: the whole picture, 2: laid over it): the
// cells `cells` of the layout `at` (relative to its top left cell), to be
// shown from the cursor placed at that rectangle's top left cell,
// replacing the image of that id sent before; `frame` through `colour` (its
// 256 colours as RGBA bytes), black outside the picture. False when it
// cannot be compressed.
bool terminal_kitty_image(const GraphicsLayout& at, ScaleRect cells, int id, const uint8_t* frame,
                          const uint32_t* colour, std::string& out);
// Appends to `out` what shows the frame's rectangle `changed`, which
// changed since the last frame drawn: image 2 laid over the whole, over
// the cells terminal_kitty_cells gives, or image 1, the whole, again.
// `over` holds the cells image 2 covers (w == 0: none). Returns the cells
// the image sent covers, to be shown from their top left cell.
ScaleRect terminal_kitty_changes(const GraphicsLayout& at, ScaleRect changed, ScaleRect* over, const uint8_t* frame,
                                 const uint32_t* colour, std::string& out);
// Appends to `out` what takes image `id` away.
void terminal_kitty_delete(int id, std::string& out);
// The cells the next image covers, of a picture of `cols` x `rows` cells:
// those `changed` since the last frame, grown to take in `over`, what the
// image laid over the whole covers now (w == 0: none), as what it covered,
// left out, would show the older whole; all of them, with `*whole` set,
// once that is more than half the picture (the whole is then sent again).
ScaleRect terminal_kitty_cells(ScaleRect over, ScaleRect changed, int cols, int rows, bool* whole);
