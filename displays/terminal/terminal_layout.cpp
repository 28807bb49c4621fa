// SPDX-License-Identifier: MIT
// terminal_layout.cpp - see terminal_layout.h. A cell's size in pixels is
// the terminal's size in pixels by its cells, else what it answered, else
// a common size; symbols keep the shape by the cell's where it is one a
// screen has, else take a cell to be twice as tall as wide.
#include "terminal_layout.h"

#include "terminal_cells.h"

#include <globe/facts.h>

#include <unistd.h>

#include <algorithm>

namespace {
// A cell's pixels where the terminal tells them neither way: a common size.
constexpr int guessed_cell_w = 10, guessed_cell_h = 20;
}

winsize terminal_size()
{
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) {
        ws.ws_col = 80;
        ws.ws_row = 24;
    }
    return ws;
}

bool terminal_same_size(const winsize& a, const winsize& b)
{
    return a.ws_col == b.ws_col && a.ws_row == b.ws_row && a.ws_xpixel == b.ws_xpixel && a.ws_ypixel == b.ws_ypixel;
}

TerminalLayout terminal_lay_out(const TerminalPicture& picture, const winsize& ws)
{
    TerminalLayout layout;
    layout.size = ws;
    const ChafaPixelMode mode = picture.pixel_mode;
    int cell_w = ws.ws_xpixel ? ws.ws_xpixel / ws.ws_col : picture.told_cell_w;
    int cell_h = ws.ws_ypixel ? ws.ws_ypixel / ws.ws_row : picture.told_cell_h;
    int rows = terminal_graphics_rows(ws.ws_row, mode == CHAFA_PIXEL_MODE_SIXELS && !picture.last_row_drawn);
    const int graphics_cell_w = cell_w ? cell_w : guessed_cell_w, graphics_cell_h = cell_h ? cell_h : guessed_cell_h;
    layout.drawn_mode = mode;
    if (mode != CHAFA_PIXEL_MODE_SYMBOLS && !terminal_graphics_believable(ws.ws_col, rows, graphics_cell_w, graphics_cell_h))
        layout.drawn_mode = CHAFA_PIXEL_MODE_SYMBOLS;
    if (layout.drawn_mode == CHAFA_PIXEL_MODE_SYMBOLS) {
        float font_ratio = terminal_cell_believable(cell_w, cell_h) ? float(cell_w) / float(cell_h) : 0.5f;
        gint w = std::min<int>(ws.ws_col, terminal_symbols_at_most.w), h = std::min<int>(ws.ws_row, terminal_symbols_at_most.h);
        chafa_calc_canvas_geometry(pc_screen_width, pc_screen_width * 3 / 4, &w, &h, font_ratio, TRUE, FALSE);
        terminal_cells_layout(picture.info, picture.canvas_mode, w, h, (ws.ws_col - w) / 2, (ws.ws_row - h) / 2);
    } else {
        layout.graphics = terminal_graphics_lay_out(ws.ws_col, rows, graphics_cell_w, graphics_cell_h);
    }
    return layout;
}

void terminal_paint_black(const TerminalPicture& picture, std::string& out)
{
    switch (picture.canvas_mode) {
    case CHAFA_CANVAS_MODE_TRUECOLOR: out += "\x1b[0;48;2;0;0;0m"; break;
    case CHAFA_CANVAS_MODE_INDEXED_16: out += "\x1b[0;40m"; break;
    default: out += "\x1b[0;48;5;16m"; break;
    }
    out += "\x1b[2J\x1b[0m";
}
