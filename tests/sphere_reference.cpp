// SPDX-License-Identifier: MIT
// sphere_reference.cpp - see sphere_reference.h. The tables: rows and
// radius W over the double constants pi and 2 pi, truncated; each row's
// half-width the square root of radius^2 - (radius - i)^2 taken in 16-bit
// arithmetic; each offset trunc(a b) of the single-precision a = asin(k /
// half-width) / (pi / 2), the quotient and the arcsine in double, and b =
// W / 4; each row_start W trunc(i r), kept to 16 bits, with r = H / rows
// in single precision. Each row is drawn from its centre outwards, a pixel
// to the right and then one to the left for every column distance k; a
// write past the screen frame's end is dropped, and rows below the frame
// are not drawn, as the mapper promises.
#include "tests/sphere_reference.h"

#include <algorithm>
#include <cmath>

SphereMap reference_tables(int w, int h)
{
    SphereMap t;
    t.rows = int16_t(int(w / 3.141592653589793));
    t.radius = int16_t(int(w / 6.283185307179586));
    const int rows = std::max<int>(t.rows, 0);
    const float b = float(w) / 4.0f, r = rows ? float(h) / float(rows) : 0.0f;
    for (int i = 0; i < rows; ++i) {
        const int16_t d = int16_t(t.radius - i), v = int16_t(t.radius * t.radius - d * d);
        const int half_width = int(std::sqrt(double(v)));
        t.half_width.push_back(int16_t(half_width));
        std::vector<int16_t> offset;
        for (int k = 0; k < half_width; ++k) {
            const float a = float(std::asin(double(k) / half_width) / 1.5707963267948966);
            offset.push_back(int16_t(int(double(a) * double(b))));   // the product of two floats is exact in double
        }
        t.offset.push_back(offset);
        t.row_start.push_back(uint16_t(w * int(double(i) * double(r))));
    }
    return t;
}

std::vector<uint8_t> reference_frame(int w, int h, const std::string& texture, int phase)
{
    const SphereMap map = reference_tables(w, h);
    std::vector<uint8_t> block(65536, 0);
    for (size_t i = 0; i < texture.size() && i < block.size(); ++i) block[i] = uint8_t(texture[i]);
    std::vector<uint8_t> screen(64000, 0);
    for (int row = 0; row < map.rows && row < 200; ++row) {
        int base = map.row_start[row] + phase;
        for (int k = 0; k < map.half_width[row]; ++k) {
            int v = map.offset[row][k];
            int right = 320 * row + 160 + k, left = 320 * row + 160 - k;
            if (right < 64000) screen[right] = block[(base + v) & 0xFFFF];
            if (left >= 0) screen[left] = block[(base - v) & 0xFFFF];
        }
    }
    return screen;
}
