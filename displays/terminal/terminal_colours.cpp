// SPDX-License-Identifier: MIT
// terminal_colours.cpp - see terminal_colours.h. Distances are taken in
// DIN99d, a colour space in which they follow the eye (plain RGB distance
// took the Earth's muted land to greys). The palettes are the ones libchafa
// matches against: for 256 colours the 6 x 6 x 6 cube and the 24 greys,
// for 16 the usual terminal colours; of them only those that libchafa, once
// asked, gives back as themselves are used (it takes one of the greys for
// its neighbour), so that every pixel handed over comes back as the index
// meant. A mix of two colours is weighed by how near its average comes and
// how far apart the two are (the grain it shows).
#include "terminal_colours.h"

#include <globe/seam.h>

#include <cmath>
#include <cstring>

namespace {
struct Lab {
    double l, a, b;
};

const uint32_t sixteen[16] = {0x000000, 0x800000, 0x007000, 0x707000, 0x000070, 0x700070, 0x007070, 0xc0c0c0,
                              0x404040, 0xff0000, 0x00ff00, 0xffff00, 0x0000ff, 0xff00ff, 0x00ffff, 0xffffff};
constexpr double grain_weight = 0.25;   // a mix's grain against its average's distance

uint32_t rgba(int r, int g, int b)
{
    uint8_t bytes[4] = {uint8_t(r), uint8_t(g), uint8_t(b), 0xFF};
    uint32_t v;
    std::memcpy(&v, bytes, 4);
    return v;
}

double linear(int v)
{
    double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// An sRGB colour (RGBA bytes) in DIN99d.
Lab din99d(uint32_t colour)
{
    uint8_t c[4];
    std::memcpy(c, &colour, 4);
    double r = linear(c[0]), g = linear(c[1]), b = linear(c[2]);
    double x = 0.4124 * r + 0.3576 * g + 0.1805 * b, y = 0.2126 * r + 0.7152 * g + 0.0722 * b,
           z = 0.0193 * r + 0.1192 * g + 0.9505 * b;
    const double xn = 0.95047, yn = 1.0, zn = 1.08883;
    x = 1.12 * x - 0.12 * z;   // DIN99d's own correction of X, also for the white
    double xw = 1.12 * xn - 0.12 * zn;
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    double fx = f(x / xw), fy = f(y / yn), fz = f(z / zn);
    double L = 116 * fy - 16, A = 500 * (fx - fy), B = 200 * (fy - fz);
    const double k = 50 * M_PI / 180;
    double e = A * std::cos(k) + B * std::sin(k), ff = 1.14 * (-A * std::sin(k) + B * std::cos(k));
    double chroma = 22.5 * std::log(1 + 0.06 * std::hypot(e, ff)), hue = std::atan2(ff, e) + k;
    return {325.22 * std::log(1 + 0.0036 * L), chroma * std::cos(hue), chroma * std::sin(hue)};
}

double distance2(const Lab& p, const Lab& q)
{
    return (p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b);
}
}

int terminal_chafa_index(ChafaCanvasMode mode, uint32_t colour)
{
    terminal_chafa_ready();
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, 1, 1);
    chafa_canvas_config_set_canvas_mode(config, mode);
    chafa_canvas_config_set_color_space(config, CHAFA_COLOR_SPACE_RGB);
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    ChafaCanvas* canvas = chafa_canvas_new(config);
    uint32_t pixels[64];
    for (uint32_t& p : pixels) p = colour;
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, reinterpret_cast<const guint8*>(pixels), 8, 8,
                                 32);
    gint fg, bg;
    chafa_canvas_get_raw_colors_at(canvas, 0, 0, &fg, &bg);
    bool full = chafa_canvas_get_char_at(canvas, 0, 0) == 0x2588;
    chafa_canvas_unref(canvas);
    chafa_canvas_config_unref(config);
    return full ? fg : bg;
}

// A frame's changed cells are too little work to share out: libchafa's
// threads, one a core, cost more in waking than they save.
void terminal_chafa_ready() { chafa_set_n_threads(1); }

uint32_t terminal_palette_colour(ChafaCanvasMode mode, int index)
{
    if (mode == CHAFA_CANVAS_MODE_INDEXED_16) {
        uint32_t v = sixteen[index & 15];
        return rgba(int(v >> 16), int((v >> 8) & 0xFF), int(v & 0xFF));
    }
    if (index >= 232) return rgba(8 + 10 * (index - 232), 8 + 10 * (index - 232), 8 + 10 * (index - 232));
    const int level[6] = {0, 95, 135, 175, 215, 255};
    int i = index - 16;
    return rgba(level[i / 36 % 6], level[i / 6 % 6], level[i % 6]);
}

void terminal_colours_make(const uint8_t* dac, ChafaCanvasMode mode, TerminalColours* out)
{
    uint32_t exact[256];
    for (int i = 0; i < 256; ++i)
        exact[i] = rgba(dac_widen(dac[3 * i] & 0x3F), dac_widen(dac[3 * i + 1] & 0x3F), dac_widen(dac[3 * i + 2] & 0x3F));
    if (mode != CHAFA_CANVAS_MODE_INDEXED_16 && mode != CHAFA_CANVAS_MODE_INDEXED_240 &&
        mode != CHAFA_CANVAS_MODE_INDEXED_256) {
        std::memcpy(out->near, exact, sizeof exact);
        std::memcpy(out->far, exact, sizeof exact);
        std::memset(out->share, 0, sizeof out->share);
        return;
    }
    // The palette libchafa gives back, in DIN99d: asked once for each mode.
    struct Palette {
        int count = -1;
        uint32_t colour[240];
        Lab seen[240];
    };
    static Palette palettes[2];
    Palette& pal = palettes[mode == CHAFA_CANVAS_MODE_INDEXED_16 ? 0 : 1];
    if (pal.count < 0) {
        pal.count = 0;
        const int first = mode == CHAFA_CANVAS_MODE_INDEXED_16 ? 0 : 16, last = mode == CHAFA_CANVAS_MODE_INDEXED_16 ? 15 : 255;
        for (int i = first; i <= last; ++i) {
            uint32_t c = terminal_palette_colour(mode, i);
            if (terminal_chafa_index(mode, c) != i) continue;
            pal.colour[pal.count] = c;
            pal.seen[pal.count++] = din99d(c);
        }
    }
    const int count = pal.count;
    const uint32_t* palette = pal.colour;
    const Lab* seen = pal.seen;
    const uint32_t black = rgba(0, 0, 0);
    for (int c = 0; c < 256; ++c) {
        Lab want = din99d(exact[c]);
        int near = 0;
        for (int i = 1; i < count; ++i)
            if (distance2(want, seen[i]) < distance2(want, seen[near])) near = i;
        out->near[c] = out->far[c] = palette[near];
        out->share[c] = 0;
        if (palette[near] == black) continue;
        // The mix of `near` and another that comes nearest, grain weighed in.
        double best = distance2(want, seen[near]);
        const Lab& p = seen[near];
        for (int i = 0; i < count; ++i) {
            if (i == near || palette[i] == black) continue;   // no grain of a colour on black
            const Lab& q = seen[i];
            Lab d{q.l - p.l, q.a - p.a, q.b - p.b};
            double span = d.l * d.l + d.a * d.a + d.b * d.b;
            if (span == 0) continue;
            double t = ((want.l - p.l) * d.l + (want.a - p.a) * d.a + (want.b - p.b) * d.b) / span;
            int share = int(std::lround(std::fmin(std::fmax(t, 0.0), 1.0) * 16));
            if (share == 0 || share == 16) continue;
            double s = share / 16.0;
            Lab mix{p.l + s * d.l, p.a + s * d.a, p.b + s * d.b};
            double cost = distance2(want, mix) + grain_weight * s * (1 - s) * span;
            if (cost < best) {
                best = cost;
                out->far[c] = palette[i];
                out->share[c] = uint8_t(share);
            }
        }
    }
}
