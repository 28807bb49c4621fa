// SPDX-License-Identifier: MIT
// terminal_graphics.cpp - see terminal_graphics.h. A VGA pixel n terminal
// pixels wide is m = 1.2 n rounded tall: 1 x 1, 2 x 2, 3 x 4, 4 x 5, 5 x 6
// (exact from there on every fifth), the largest n whose picture fits.
#include "terminal_graphics.h"

#include <globe/facts.h>

#include <algorithm>

namespace {
int tall_for(int n) { return (12 * n + 5) / 10; }

// The map of `out` image pixels onto `n` frame pixels, the picture's `size`
// pixels starting at `at`, each showing the frame pixel under its centre.
std::vector<uint16_t> source_map(int out, int at, int size, int n)
{
    std::vector<uint16_t> map(size_t(out), GraphicsLayout::black);
    for (int i = 0; i < size; ++i) map[size_t(at + i)] = uint16_t((2 * int64_t(i) + 1) * n / (2 * int64_t(size)));
    return map;
}

// The first and last entries of `map` showing lo ... hi, or -1.
void reaching(const std::vector<uint16_t>& map, int lo, int hi, int* first, int* last)
{
    *first = *last = -1;
    for (int i = 0; i < int(map.size()); ++i)
        if (map[size_t(i)] != GraphicsLayout::black && map[size_t(i)] >= lo && map[size_t(i)] <= hi) {
            if (*first < 0) *first = i;
            *last = i;
        }
}
}

bool terminal_cell_believable(int cell_w, int cell_h)
{
    return cell_w >= 1 && cell_h >= 1 && cell_w <= terminal_cell_px_at_most && cell_h <= terminal_cell_px_at_most;
}

bool terminal_graphics_believable(int cols, int rows, int cell_w, int cell_h)
{
    return terminal_cell_believable(cell_w, cell_h) && cols >= 1 && rows >= 1 &&
           int64_t(cols) * cell_w <= terminal_px_at_most && int64_t(rows) * cell_h <= terminal_px_at_most;
}

int terminal_graphics_rows(int rows, bool keep_last_free) { return rows - (keep_last_free && rows > 1 ? 1 : 0); }

GraphicsLayout terminal_graphics_lay_out(int cols, int rows, int cell_w, int cell_h)
{
    GraphicsLayout g;
    cell_w = std::max(cell_w, 1);
    cell_h = std::max(cell_h, 1);
    if (!terminal_graphics_believable(std::max(cols, 1), std::max(rows, 1), cell_w, cell_h)) return g;
    const int area_w = std::max(cols, 1) * cell_w, area_h = std::max(rows, 1) * cell_h;
    int n = 0;
    while (pc_screen_width * (n + 1) <= area_w && pc_screen_height * tall_for(n + 1) <= area_h) ++n;
    int w, h;
    if (n > 0) {
        g.block_w = n;
        g.block_h = tall_for(n);
        w = pc_screen_width * n;
        h = pc_screen_height * g.block_h;
    } else if (int64_t(area_w) * 3 > int64_t(area_h) * 4) {
        h = std::max(area_h, 3);
        w = h * 4 / 3;
    } else {
        w = std::max(area_w, 4);
        h = w * 3 / 4;
    }
    const int x = (area_w - w) / 2, y = (area_h - h) / 2;
    g.left = std::max(x, 0) / cell_w;
    g.top = std::max(y, 0) / cell_h;
    g.cols = (x + w + cell_w - 1) / cell_w - g.left;
    g.rows = (y + h + cell_h - 1) / cell_h - g.top;
    g.width = g.cols * cell_w;
    g.height = g.rows * cell_h;
    g.picture = {x - g.left * cell_w, y - g.top * cell_h, w, h};
    g.source_x = source_map(g.width, g.picture.x, w, pc_screen_width);
    g.source_y = source_map(g.height, g.picture.y, h, pc_screen_height);
    return g;
}

ScaleRect terminal_graphics_cells(const GraphicsLayout& at, ScaleRect changed)
{
    if (changed.w <= 0 || changed.h <= 0 || at.cols <= 0 || at.rows <= 0) return {};
    int x0, x1, y0, y1;
    reaching(at.source_x, changed.x, changed.x + changed.w - 1, &x0, &x1);
    reaching(at.source_y, changed.y, changed.y + changed.h - 1, &y0, &y1);
    if (x0 < 0 || y0 < 0) return {};
    const int cell_w = at.width / at.cols, cell_h = at.height / at.rows;
    ScaleRect cells;
    cells.x = x0 / cell_w;
    cells.y = y0 / cell_h;
    cells.w = x1 / cell_w - cells.x + 1;
    cells.h = y1 / cell_h - cells.y + 1;
    return cells;
}
