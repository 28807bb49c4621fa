// SPDX-License-Identifier: MIT
// sphere.cpp - the sphere's projection tables, and the draw handed to the
// loops of the processor's vector set. All floating point is here in
// sphere_build, carried in extended precision and rounded to single or
// double exactly where the tables need it; the draws are table look-ups and
// additions only.
#include <globe/sphere.h>

#include "sphere_draw.h"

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

    // The vector draws' rows, as the screen and the tables above give them.
    for (int i = 0; i < sphere_visible_rows(map); ++i) {
        const std::vector<int16_t>& o = map.offset[i];
        const int n = map.half_width[i];
        if (n <= 0) continue;
        const SphereRowPixels pixels = sphere_row_pixels(i, n);
        const int at = static_cast<int>(map.across.size());
        map.spans.push_back({static_cast<int16_t>(i), static_cast<int16_t>(pixels.count), pixels.start, at,
                             static_cast<int16_t>(-o[n - 1])});
        for (int k = n - 1; k >= 0; --k) map.across.push_back(static_cast<int16_t>(-o[k]));
        for (int k = 1; k < n; ++k) map.across.push_back(o[k]);
        map.across.resize(at + pixels.count);
        for (int j = at; j < at + pixels.count; ++j)
            map.across_low.push_back(static_cast<uint8_t>(map.across[j] + o[n - 1]));
        for (int j = 0, taken = 0; j < pixels.count; j += taken) {
            const int16_t* from = map.across.data() + at + j;
            SpherePieceLanes lanes{};
            for (taken = 1; taken < sphere_piece_pixels && j + taken < pixels.count; ++taken) {
                if (from[taken] - from[0] >= sphere_piece_texels) break;
                lanes.distance[taken] = static_cast<uint8_t>(from[taken] - from[0]);
            }
            map.pieces.push_back({pixels.start + j, static_cast<uint16_t>(map.row_start[i] + from[0]),
                                  static_cast<int16_t>(taken)});
            map.piece_lanes.push_back(lanes);
        }
    }
    map.across.resize(map.across.size() + sphere_across_spare);
    map.across_low.resize(map.across.size());
    return map;
}

void sphere_draw(const SphereMap& map, const uint8_t* texture, int16_t phase)
{
#ifdef __wasm_simd128__
    if (sphere_draw_wasm128(map, texture, phase)) return;   // the same bytes, 16 pixels a step
#endif
#if defined(__x86_64__)
    // A map not made by sphere_build may lack what the vector loops read.
    if (!map.across.empty()) switch (pc_vector()) {
        case PcVector::avx512vbmi: return sphere_draw_avx512vbmi(map, texture, phase);
        case PcVector::avx2: return sphere_draw_avx2(map, texture, phase);
        default: break;
        }
#endif
    sphere_draw_plain(map, texture, phase);
}
