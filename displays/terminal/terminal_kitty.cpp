// SPDX-License-Identifier: MIT
// terminal_kitty.cpp - one kitty graphics image a frame: its red, green and
// blue bytes deflated (o=z), in base64 chunks of at most 4096 bytes as the
// protocol asks, shown at its own size, one image pixel a screen pixel, so
// the terminal scales nothing. An image keeps its id and placement, so each
// replaces the last of its id in place; the second lies above the first
// (z=1). The cursor stays where it was (C=1). The image is made a VGA pixel
// at a time, each image row that shows the same frame row as the one above
// the same row again, and deflated as it is made.
#include "terminal_kitty.h"

#include <globe/facts.h>

#include <glib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// A row of the image and the image deflated. Made before the program
// starts, so destroyed at exit only after the drawing thread that fills
// them is joined (buffers first made by that thread would be destroyed
// before).
std::vector<uint8_t> row;
std::vector<Bytef> packed;
}

bool terminal_kitty_image(const GraphicsLayout& at, ScaleRect cells, int id, const uint8_t* frame,
                          const uint32_t* colour, std::string& out)
{
    if (cells.w <= 0 || cells.h <= 0 || at.cols <= 0 || at.rows <= 0) return true;
    const int cell_w = at.width / at.cols, cell_h = at.height / at.rows;
    const int x0 = cells.x * cell_w, y0 = cells.y * cell_h, w = cells.w * cell_w, h = cells.h * cell_h;
    // Deflated a row at a time, so that what is held is one row and the
    // image deflated, however large the image.
    z_stream z{};
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) return false;
    row.resize(size_t(w) * 3);
    packed.resize(std::max<size_t>(packed.size(), 65536));
    size_t packed_size = 0;
    bool ok = true;
    for (int y = 0; y < h && ok; ++y) {
        uint16_t sy = at.source_y[size_t(y0 + y)];
        if (y == 0 || sy != at.source_y[size_t(y0 + y - 1)]) {
            std::fill(row.begin(), row.end(), uint8_t(0));
            for (int x = 0; x < w && sy != GraphicsLayout::black; ++x) {
                uint16_t sx = at.source_x[size_t(x0 + x)];
                if (sx != GraphicsLayout::black) std::memcpy(&row[size_t(3 * x)], &colour[frame[pc_screen_width * sy + sx]], 3);
            }
        }
        z.next_in = row.data();
        z.avail_in = uInt(row.size());
        const int flush = y + 1 == h ? Z_FINISH : Z_NO_FLUSH;
        for (;;) {
            if (packed.size() - packed_size < 16384) packed.resize(packed.size() * 2);
            z.next_out = packed.data() + packed_size;
            z.avail_out = uInt(packed.size() - packed_size);
            int status = deflate(&z, flush);
            packed_size = size_t(z.next_out - packed.data());
            if (status == Z_STREAM_END) break;
            if (status != Z_OK && status != Z_BUF_ERROR) ok = false;
            if (!ok || (flush == Z_NO_FLUSH && z.avail_in == 0 && z.avail_out > 0)) break;
        }
    }
    deflateEnd(&z);
    if (!ok) return false;
    gchar* text = g_base64_encode(packed.data(), packed_size);
    const size_t length = std::strlen(text), chunk = 4096;
    for (size_t from = 0; from < length; from += chunk) {
        bool more = from + chunk < length;
        char head[112];
        if (from == 0)
            std::snprintf(head, sizeof head, "\x1b_Ga=T,f=24,s=%d,v=%d,o=z,i=%d,p=1,z=%d,C=1,q=2,m=%d;", w, h, id, id - 1,
                          more ? 1 : 0);
        else
            std::snprintf(head, sizeof head, "\x1b_Gm=%d;", more ? 1 : 0);
        out += head;
        out.append(text + from, std::min(chunk, length - from));
        out += "\x1b\\";
    }
    g_free(text);
    return true;
}

void terminal_kitty_delete(int id, std::string& out)
{
    char command[48];
    std::snprintf(command, sizeof command, "\x1b_Ga=d,d=I,i=%d,q=2\x1b\\", id);
    out += command;
}

ScaleRect terminal_kitty_cells(ScaleRect over, ScaleRect changed, int cols, int rows, bool* whole)
{
    ScaleRect cells = changed;
    if (over.w) {
        int right = std::max(over.x + over.w, cells.x + cells.w), bottom = std::max(over.y + over.h, cells.y + cells.h);
        cells.x = std::min(over.x, cells.x);
        cells.y = std::min(over.y, cells.y);
        cells.w = right - cells.x;
        cells.h = bottom - cells.y;
    }
    *whole = 2 * cells.w * cells.h > cols * rows;
    return *whole ? ScaleRect{0, 0, cols, rows} : cells;
}

ScaleRect terminal_kitty_changes(const GraphicsLayout& at, ScaleRect changed, ScaleRect* over, const uint8_t* frame,
                                 const uint32_t* colour, std::string& out)
{
    const ScaleRect was = *over;
    bool whole = false;
    const ScaleRect cells = terminal_kitty_cells(was, terminal_graphics_cells(at, changed), at.cols, at.rows, &whole);
    terminal_kitty_image(at, cells, whole ? 1 : 2, frame, colour, out);
    if (whole && was.w) terminal_kitty_delete(2, out);
    *over = whole ? ScaleRect{} : cells;
    return cells;
}
