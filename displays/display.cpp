// display.cpp - the colour conversion the window and the terminal share.
#include "display.h"

#include <globe/seam.h>

#include <cstring>

void display_rgba(const uint8_t* frame, const uint8_t* palette, uint32_t* out)
{
    uint32_t colour[256];
    for (int i = 0; i < 256; ++i) {
        const uint8_t* c = palette + i * 3;
        uint8_t rgba[4] = {dac_widen(c[0]), dac_widen(c[1]), dac_widen(c[2]), 0xFF};
        std::memcpy(&colour[i], rgba, 4);
    }
    for (int i = 0; i < 64000; ++i) out[i] = colour[frame[i]];
}
