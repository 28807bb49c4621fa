// SPDX-License-Identifier: MIT
// terminal_kitty.cpp - one kitty graphics image a frame: its red, green and
// blue bytes deflated (o=z), in base64 chunks of at most 4096 bytes as the
// protocol asks, shown at its own size, one image pixel a screen pixel, so
// the terminal scales nothing. An image keeps its id and placement, so each
// replaces the last of its id in place; the second lies above the first
// (z=1). The cursor stays where it was (C=1). The image is made a VGA pixel
// at a time, each image row that shows the same frame row as the one above
// a copy of it.
#include "terminal_kitty.h"

#include <glib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

bool terminal_kitty_image(const GraphicsLayout& at, ScaleRect cells, int id, const uint8_t* frame,
                          const uint32_t* colour, std::string& out)
{
    if (cells.w <= 0 || cells.h <= 0 || at.cols <= 0 || at.rows <= 0) return true;
    const int cell_w = at.width / at.cols, cell_h = at.height / at.rows;
    const int x0 = cells.x * cell_w, y0 = cells.y * cell_h, w = cells.w * cell_w, h = cells.h * cell_h;
    const size_t row_bytes = size_t(w) * 3;
    static std::vector<uint8_t> rgb;
    rgb.assign(row_bytes * size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        uint16_t sy = at.source_y[size_t(y0 + y)];
        uint8_t* row = rgb.data() + size_t(y) * row_bytes;
        if (sy == GraphicsLayout::black) continue;
        if (y > 0 && sy == at.source_y[size_t(y0 + y - 1)]) {
            std::memcpy(row, row - row_bytes, row_bytes);
            continue;
        }
        for (int x = 0; x < w; ++x) {
            uint16_t sx = at.source_x[size_t(x0 + x)];
            if (sx != GraphicsLayout::black) std::memcpy(row + 3 * x, &colour[frame[320 * sy + sx]], 3);
        }
    }
    uLongf packed_size = compressBound(uLong(rgb.size()));
    std::vector<Bytef> packed(packed_size);
    if (compress2(packed.data(), &packed_size, rgb.data(), uLong(rgb.size()), Z_BEST_SPEED) != Z_OK) return false;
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
