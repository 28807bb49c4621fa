// SPDX-License-Identifier: MIT
// display.cpp - the DAC's colours as the terminal's pictures take them.
#include "display.h"

#include <globe/seam.h>

#include <cstring>

void display_colours(const uint8_t* palette, uint32_t* colour)
{
    for (int i = 0; i < 256; ++i) {
        const uint8_t* c = palette + i * 3;
        uint8_t rgba[4] = {dac_widen(c[0]), dac_widen(c[1]), dac_widen(c[2]), 0xFF};
        std::memcpy(&colour[i], rgba, 4);
    }
}
