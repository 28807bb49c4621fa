// SPDX-License-Identifier: MIT
// terminal_layout.h - the picture's place in the terminal at its size
// (terminal_layout.cpp): scaled to fit with the 4:3 shape kept, centred;
// with graphics where the terminal has them and its size is one a screen
// can have (terminal_graphics.h), else in symbols, at most
// terminal_symbols_at_most cells (terminal_cells.h). The whole screen is
// painted black at every layout, so that the next frame draws everything.
//
// Order: terminal_size before each frame; terminal_lay_out whenever it is
// not the size laid out for, or the screen is anew.
#pragma once

#include "terminal_graphics.h"
#include "terminal_kind.h"

#include <sys/ioctl.h>

#include <string>

struct TerminalLayout {
    winsize size{};                                        // the size it was made for
    ChafaPixelMode drawn_mode = CHAFA_PIXEL_MODE_SYMBOLS;   // symbols where graphics cannot be believed
    GraphicsLayout graphics;                               // the picture's place and pixels, with graphics
};

// The terminal's size in cells (and pixels, where it tells them): 80 x 24
// where it tells none.
winsize terminal_size();
bool terminal_same_size(const winsize& a, const winsize& b);

// The layout of `picture` for the size `ws`; where it draws symbols, the
// cells are laid out too (terminal_cells_layout).
TerminalLayout terminal_lay_out(const TerminalPicture& picture, const winsize& ws);
// Appends to `out` what paints the whole screen black, whatever the
// terminal's own colours.
void terminal_paint_black(const TerminalPicture& picture, std::string& out);
