// SPDX-License-Identifier: MIT
// sphere_reference.cpp - see sphere_reference.h. Each row is drawn from its
// centre outwards, a pixel to the right and then one to the left for every
// column distance k; a write past the screen frame's end is dropped, and
// rows below the frame are not drawn, as the mapper promises.
#include "tests/sphere_reference.h"

std::vector<uint8_t> reference_frame(const SphereMap& map, const std::string& texture, int phase)
{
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
