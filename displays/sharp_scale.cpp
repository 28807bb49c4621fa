// SPDX-License-Identifier: MIT
// sharp_scale.cpp - the window's picture drawn on the CPU, for desktops
// without a GPU, where SDL's and OpenGL's software paths cost more than the
// program itself. Each output column and row takes one or two frame pixels
// with a weight (its taps), computed once per size; each frame row is
// widened once into a cache, and each output row is a copy of one widened
// row or a blend of two. Only the rectangle of the frame that changed (its
// pixels, or the colours it shows) is widened and drawn again.
#include "sharp_scale.h"

#include <globe/facts.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
struct Tap {
    uint16_t a, b;   // the frame pixels blended, a <= b
    uint32_t w;      // b's weight out of 256; 0 when a alone shows
};

int out_w, out_h;
uint32_t black;
ScaleRect picture;
std::vector<Tap> columns, rows;      // one per output column and row of the picture
std::vector<uint32_t> widened;       // 200 frame rows, each picture.w wide
bool all = true;                     // the next draw draws everything

// `p` and `q` mixed byte by byte, q weighing w out of 256.
uint32_t blend(uint32_t p, uint32_t q, uint32_t w)
{
    uint32_t v = 256 - w;
    uint32_t even = (((p & 0x00FF00FFu) * v + (q & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    uint32_t odd = (((p >> 8) & 0x00FF00FFu) * v + ((q >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
    return even | odd;
}

// The taps of `n` frame pixels shown on `out` output pixels: repeated
// m = out / n times, then the n * m stretched linearly to `out`, sampled at
// each output pixel's centre with the edges clamped.
std::vector<Tap> make_taps(int n, int out)
{
    int m = std::max(1, out / n), mid = n * m;
    std::vector<Tap> taps(size_t(std::max(out, 0)));
    const int64_t den = 2 * int64_t(out);
    for (int x = 0; x < out; ++x) {
        int64_t num = int64_t(2 * x + 1) * mid - out;   // the sample's place times 2 * out
        int64_t i = num >= 0 ? num / den : -((-num + den - 1) / den);
        int64_t frac = num - i * den;
        auto texel = [&](int64_t t) { return uint16_t(std::clamp<int64_t>(t, 0, mid - 1) / m); };
        Tap t{texel(i), texel(i + 1), uint32_t((frac * 256 + den / 2) / den)};
        if (t.w >= 256) t.a = t.b;
        if (t.a == t.b || t.w >= 256) t.w = 0;
        if (t.w == 0) t.b = t.a;
        taps[size_t(x)] = t;
    }
    return taps;
}

// The first and last taps that read any of the frame's pixels lo ... hi.
void taps_reaching(const std::vector<Tap>& taps, int lo, int hi, int* first, int* last)
{
    int f = 0, l = int(taps.size()) - 1;
    while (f < l && taps[size_t(f)].b < lo) ++f;
    while (l > f && taps[size_t(l)].a > hi) --l;
    *first = f;
    *last = l;
}
}

ScaleRect frame_changed_rect(const uint8_t* now, const uint8_t* was, const bool* recoloured)
{
    int x0 = pc_screen_width, x1 = -1, y0 = pc_screen_height, y1 = -1;
    for (int y = 0; y < pc_screen_height; ++y) {
        const uint8_t* n = now + pc_screen_width * y;
        const uint8_t* w = was + pc_screen_width * y;
        if (!recoloured && std::memcmp(n, w, pc_screen_width) == 0) continue;
        auto same = [&](int x) { return n[x] == w[x] && !(recoloured && recoloured[n[x]]); };
        int a = 0;
        while (a < pc_screen_width && same(a)) ++a;
        if (a == pc_screen_width) continue;
        int b = 319;
        while (same(b)) --b;
        x0 = std::min(x0, a);
        x1 = std::max(x1, b);
        y0 = std::min(y0, y);
        y1 = y;
    }
    if (y1 < 0) return {};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

ScaleRect sharp_picture_rect(int w, int h)
{
    ScaleRect r;
    if (w * 3 > h * 4) {
        r.h = h;
        r.w = h * 4 / 3;
    } else {
        r.w = w;
        r.h = w * 3 / 4;
    }
    r.x = (w - r.w) / 2;
    r.y = (h - r.h) / 2;
    return r;
}

void sharp_scale_resize(int w, int h, uint32_t black_pixel)
{
    out_w = w;
    out_h = h;
    black = black_pixel;
    picture = sharp_picture_rect(w, h);
    columns = make_taps(pc_screen_width, picture.w);
    rows = make_taps(pc_screen_height, picture.h);
    widened.assign(size_t(pc_screen_height) * size_t(std::max(picture.w, 0)), 0);
    all = true;
}

void sharp_scale_redraw_all() { all = true; }

ScaleRect sharp_scale_draw(const uint8_t* frame, const uint32_t* colour, ScaleRect changed, uint32_t* pixels,
                           int pitch)
{
    if (picture.w <= 0 || picture.h <= 0) return {};
    const ScaleRect s = all ? ScaleRect{0, 0, pc_screen_width, pc_screen_height} : changed;
    if (s.w <= 0 || s.h <= 0) return {};

    int c0, c1, r0, r1;
    taps_reaching(columns, s.x, s.x + s.w - 1, &c0, &c1);
    taps_reaching(rows, s.y, s.y + s.h - 1, &r0, &r1);
    const size_t pw = size_t(picture.w);
    for (int y = s.y; y < s.y + s.h; ++y) {
        const uint8_t* src = frame + pc_screen_width * y;
        uint32_t* out = widened.data() + size_t(y) * pw;
        for (int x = c0; x <= c1; ++x) {
            const Tap& t = columns[size_t(x)];
            uint32_t p = colour[src[t.a]];
            out[x] = t.w ? blend(p, colour[src[t.b]], t.w) : p;
        }
    }
    if (all)
        for (int y = 0; y < out_h; ++y) std::fill_n(pixels + size_t(y) * size_t(pitch), out_w, black);
    for (int j = r0; j <= r1; ++j) {
        const Tap& t = rows[size_t(j)];
        uint32_t* dst = pixels + size_t(picture.y + j) * size_t(pitch) + size_t(picture.x);
        const uint32_t* a = widened.data() + t.a * pw;
        if (!t.w) {
            std::memcpy(dst + c0, a + c0, size_t(c1 - c0 + 1) * sizeof *dst);
            continue;
        }
        const uint32_t* b = widened.data() + t.b * pw;
        for (int x = c0; x <= c1; ++x) dst[x] = blend(a[x], b[x], t.w);
    }
    ScaleRect written = all ? ScaleRect{0, 0, out_w, out_h}
                            : ScaleRect{picture.x + c0, picture.y + r0, c1 - c0 + 1, r1 - r0 + 1};
    all = false;
    return written;
}
