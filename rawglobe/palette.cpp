// SPDX-License-Identifier: MIT
// palette.cpp - the .pal file and the two whole-palette transfers between
// memory and the DAC.
#include <globe/palette.h>

#include "open_file.h"

#include <globe/vga.h>

#include <cstdio>
#include <new>

Rgb* load_pal(const char* name)
{
    FILE* f = open_regular_file(name);
    if (!f) return nullptr;
    Rgb* palette = new (std::nothrow) Rgb[256];
    if (!palette) {   // no memory left: a failure like any other, without a word
        std::fclose(f);
        return nullptr;
    }
    for (int i = 0; i < 256; ++i) {
        if (std::feof(f)) break;
        uint8_t entry[3];
        if (std::fread(entry, 1, 3, f) != 3) {
            std::fclose(f);
            delete[] palette;
            return nullptr;
        }
        palette[i] = {entry[0], entry[1], entry[2]};
    }
    std::fclose(f);
    return palette;
}

void pal_set(const Rgb* palette)
{
    vga_wait_retrace();
    for (int i = 0; i < 256; ++i) vga_set_dac(uint8_t(i), palette[i].red, palette[i].green, palette[i].blue);
}

void pal_save(Rgb* palette_out)
{
    for (int i = 0; i < 256; ++i) vga_get_dac(uint8_t(i), &palette_out[i].red, &palette_out[i].green, &palette_out[i].blue);
}
