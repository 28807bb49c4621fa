// SPDX-License-Identifier: MIT
// terminal_kind.h - the kind of picture the terminal gets (terminal_kind.cpp):
// none where it cannot place the cursor (TERM unset or dumb, or a terminfo
// entry without cursor addressing); else kitty or sixel graphics, or
// coloured symbols. GLOBE_TERMINAL chooses; by default it is what the
// terminal's TERM names, else what the terminal answers when asked
// (terminal_query.h), else symbols; in tmux what tmux draws itself, else
// what the terminal outside has, sent through tmux's passthrough; in
// screen symbols (terminal_multiplexer.h).
//
// Order: terminal_unfit first; terminal_choose_picture once the screen is
// entered (terminal_screen_enter), where what the terminal makes of the
// questions is cleared; terminal_picture_end when the terminal is left.
#pragma once

#include <chafa.h>

// How the terminal shows the picture, as chosen when it was opened.
struct TerminalPicture {
    ChafaTermInfo* info = nullptr;   // libchafa's knowledge of the terminal, by its TERM; owned
    ChafaPixelMode pixel_mode = CHAFA_PIXEL_MODE_SYMBOLS;     // what the terminal has
    ChafaCanvasMode canvas_mode = CHAFA_CANVAS_MODE_INDEXED_16;   // its colours, for symbols
    int told_cell_w = 0, told_cell_h = 0;   // the cell's pixels as the terminal answered; 0: not told
    bool last_row_drawn = false;            // a sixel image may end on the last row: the cursor stays beside it
    // Graphics sent through tmux's passthrough to the terminal it runs in,
    // placed there from the pane's top left cell, which that terminal told
    // at `outside_left`, `outside_top` (0-based).
    bool through_tmux = false;
    int outside_left = 0, outside_top = 0;
    // tmux draws the sixel images itself: it keeps the last few, drawing them
    // all again in turn whenever it redraws the pane, so that parts of older
    // pictures would show where the last covers less: each image is the whole.
    bool tmux_draws_sixel = false;
};

// Why the terminal cannot have the picture, or null when it can.
const char* terminal_unfit();
// The picture for this run's terminal, asking it where its TERM does not
// tell (always in tmux, never in screen) and GLOBE_TERMINAL leaves it open;
// its cell size is asked too where graphics need it and the terminal's
// size does not give it. Where sixel images may leave the cursor beside
// them, that is set (terminal_screen_mode).
TerminalPicture terminal_choose_picture();
void terminal_picture_end(TerminalPicture& picture);
