// SPDX-License-Identifier: MIT
// terminal_sixel.cpp - one sixel image: DCS P1;P2;P3 q, the raster
// attributes "1;1;W;H (square pixels, the image's size), a colour register
// #N;2;R;G;B (in per cent) for each DAC colour shown, then the image in
// bands six pixels tall: for each colour in the band, #N and one character
// a column (63 plus the bits of the six pixels in that colour), runs of
// one character as !COUNT, then $ back to the band's start; - starts the
// next band. P2 = 1 leaves pixels no colour paints as they were. The
// terminal pixels of one VGA pixel are alike, so each band is worked out a
// VGA column at a time and each column's characters repeated. Around the
// picture the image is painted black too (some terminals show what no
// colour paints in their own background, not the cell's): in a register
// that is black already, or one the image does not use, made black. Every
// register from 0 to the highest the image uses is set, those it does not
// use to their own DAC colour: tmux, which draws sixel images itself,
// sends each on with every register below the highest, and one it was not
// given in a form that makes xterm drop the whole image.
#include "terminal_sixel.h"

#include <globe/facts.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
struct Run {
    int x, length;
    uint8_t bits;
};

// Each colour's runs in the band being made. Made before the program
// starts, so destroyed at exit only after the drawing thread that fills
// them is joined (a buffer first made by that thread would be destroyed
// before).
std::vector<Run> runs[256];

// Per cent, as a sixel colour register takes an intensity of 0 to 63.
int percent(uint8_t v) { return ((v & 0x3F) * 200 + 63) / 126; }

// `count` times the character `c`.
void repeat(char c, int count, std::string& out)
{
    if (count >= 4) {
        char n[16];
        std::snprintf(n, sizeof n, "!%d", count);
        out += n;
        out += c;
    } else {
        out.append(size_t(count), c);
    }
}

// A colour's runs in the band, from column `from`: gaps as '?' (no pixel),
// like characters side by side joined into one run.
void emit(const std::vector<Run>& runs, int from, std::string& out)
{
    int x = from, length = 0;
    char c = 0;
    for (const Run& r : runs) {
        char here = char(63 + r.bits);
        if (length && (here != c || r.x != x)) {
            repeat(c, length, out);
            length = 0;
        }
        if (r.x > x) repeat('?', r.x - x, out);
        if (!length) c = here;
        length += r.length;
        x = r.x + r.length;
    }
    if (length) repeat(c, length, out);
}
}

void terminal_sixel_image(const GraphicsLayout& at, ScaleRect cells, const uint8_t* frame, const uint8_t* dac,
                          std::string& out)
{
    if (cells.w <= 0 || cells.h <= 0 || at.cols <= 0 || at.rows <= 0) return;
    const int cell_w = at.width / at.cols, cell_h = at.height / at.rows;
    const int x0 = cells.x * cell_w, x1 = (cells.x + cells.w) * cell_w;
    const int y0 = cells.y * cell_h, y1 = (cells.y + cells.h) * cell_h;
    const uint16_t black = GraphicsLayout::black;

    char text[64];
    std::snprintf(text, sizeof text, "\x1bP0;1;0q\"1;1;%d;%d", x1 - x0, y1 - y0);
    out += text;
    bool used[256] = {}, margin = false;
    for (int y = y0; y < y1; ++y) {
        uint16_t sy = at.source_y[size_t(y)];
        if (y > y0 && sy == at.source_y[size_t(y - 1)]) continue;
        for (int x = x0; x < x1; ++x) {
            uint16_t sx = at.source_x[size_t(x)];
            if (sx == black || sy == black) margin = true;
            else used[frame[pc_screen_width * sy + sx]] = true;
        }
    }
    int black_register = -1;   // none needed, or none to be had: left unpainted
    for (int c = 0; margin && c < 256 && black_register < 0; ++c)
        if ((dac[3 * c] & 0x3F) == 0 && (dac[3 * c + 1] & 0x3F) == 0 && (dac[3 * c + 2] & 0x3F) == 0) black_register = c;
    for (int c = 0; margin && c < 256 && black_register < 0; ++c)
        if (!used[c]) black_register = c;
    int highest = black_register;
    for (int c = 0; c < 256; ++c)
        if (used[c]) highest = std::max(highest, c);
    for (int c = 0; c <= highest; ++c) {
        bool own = c != black_register || used[c];
        std::snprintf(text, sizeof text, "#%d;2;%d;%d;%d", c, own ? percent(dac[3 * c]) : 0,
                      own ? percent(dac[3 * c + 1]) : 0, own ? percent(dac[3 * c + 2]) : 0);
        out += text;
    }

    std::vector<int> present;
    for (int band = y0; band < y1; band += 6) {
        if (band > y0) out += '-';
        for (int x = x0; x < x1;) {
            uint16_t sx = at.source_x[size_t(x)];
            int length = 1;
            while (x + length < x1 && at.source_x[size_t(x + length)] == sx) ++length;
            if (sx != black || black_register >= 0) {
                int colours[6], bits[6], n = 0;
                for (int k = 0; k < 6 && band + k < y1; ++k) {
                    uint16_t sy = at.source_y[size_t(band + k)];
                    if ((sy == black || sx == black) && black_register < 0) continue;
                    int c = sy == black || sx == black ? black_register : frame[pc_screen_width * sy + sx], i = 0;
                    while (i < n && colours[i] != c) ++i;
                    if (i == n) {
                        colours[n] = c;
                        bits[n++] = 0;
                    }
                    bits[i] |= 1 << k;
                }
                for (int i = 0; i < n; ++i) {
                    if (runs[colours[i]].empty()) present.push_back(colours[i]);
                    runs[colours[i]].push_back({x, length, uint8_t(bits[i])});
                }
            }
            x += length;
        }
        for (size_t i = 0; i < present.size(); ++i) {
            std::snprintf(text, sizeof text, "#%d", present[i]);
            out += text;
            emit(runs[present[i]], x0, out);
            if (i + 1 < present.size()) out += '$';
            runs[present[i]].clear();
        }
        present.clear();
    }
    out += "\x1b\\";
}

