// sphere.cpp - the sphere's projection tables and the per-frame draw.
// All floating point is here in sphere_build, carried in extended precision
// and rounded to single or double exactly where the tables need it; the
// draw is table look-ups and additions only.
#include <globe/sphere.h>

#include <globe/pc.h>

#include "sphere_wasm128.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr long double pi = 3.141592653589793;
constexpr long double two_pi = 6.283185307179586;
constexpr long double half_pi = 1.5707963267948966;

// Truncation toward zero through a 64-bit integer, as the tables convert.
int64_t trunc64(long double x) { return static_cast<int64_t>(x); }
}

SphereMap sphere_build(int16_t w, int16_t h)
{
    SphereMap map;
    map.rows = static_cast<int16_t>(trunc64(w / pi));
    map.radius = static_cast<int16_t>(trunc64(w / two_pi));
    int rows = std::max<int>(map.rows, 0);
    map.half_width.resize(rows);
    map.offset.resize(rows);
    map.row_start.resize(rows);

    int16_t r = map.radius;
    for (int i = 0; i < rows; ++i) {
        int16_t d = static_cast<int16_t>(r - i);
        int16_t v = static_cast<int16_t>(r * r - d * d);
        map.half_width[i] = static_cast<int16_t>(trunc64(std::sqrt(static_cast<double>(v))));
    }

    float b = static_cast<float>(w / 4.0L);
    for (int i = 0; i < rows; ++i) {
        int16_t hw = map.half_width[i];
        map.offset[i].resize(std::max<int>(hw, 0));
        for (int k = 0; k < hw; ++k) {
            double q = static_cast<double>(static_cast<long double>(k) / hw);
            double s = static_cast<double>(asinl(q));
            float a = static_cast<float>(s / half_pi);
            map.offset[i][k] = static_cast<int16_t>(trunc64(static_cast<long double>(a) * b));
        }
    }

    if (rows > 0) {
        float step = static_cast<float>(static_cast<long double>(h) / rows);
        for (int i = 0; i < rows; ++i) {
            int64_t texture_row = trunc64(static_cast<long double>(i) * step);
            map.row_start[i] = static_cast<uint16_t>(w * texture_row);
        }
    }
    return map;
}

// Each row is one contiguous run of the screen, drawn left to right: the
// left half with the column distances taken from the far end in, then the
// right half outwards. The pointers are local and restrict: the screen's
// bytes alias nothing the loops read, so the tables and the phase stay in
// registers instead of being reloaded after every store.
void sphere_draw(const SphereMap& map, const uint8_t* texture, int16_t phase)
{
#ifdef __wasm_simd128__
    if (sphere_draw_wasm128(map, texture, phase)) return;   // the same bytes, 16 pixels a step
#endif
    // Rows below the 200 visible ones are not drawn, and the right half of
    // the last visible row stops at the frame's end, so no write leaves the
    // screen frame; a left half always ends inside it.
    int rows = std::min<int>(map.rows, 200);
    uint8_t* const screen = pc_vram();
    const uint8_t* __restrict tex = texture;
    for (int i = 0; i < rows; ++i) {
        const int n = map.half_width[i];
        if (n <= 0) continue;
        const uint16_t base = static_cast<uint16_t>(map.row_start[i] + phase);
        const int centre = 320 * i + 160;
        const int n_right = std::min(n, 64000 - centre);
        const uint16_t* __restrict offset = reinterpret_cast<const uint16_t*>(map.offset[i].data());
        // The centre is the left half's first pixel, written after the
        // right half's would have been, as the mapper always drew it.
        uint8_t* __restrict out = screen + centre - (n - 1);
#pragma GCC unroll 8
        for (int k = n - 1; k >= 0; --k) *out++ = tex[static_cast<uint16_t>(base - offset[k])];
#pragma GCC unroll 8
        for (int k = 1; k < n_right; ++k) *out++ = tex[static_cast<uint16_t>(base + offset[k])];
    }
}
