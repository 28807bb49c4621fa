// SPDX-License-Identifier: MIT
// indexed_png.cpp - see indexed_png.h. libpng reports errors by a long jump,
// so the encoding function keeps no state of its own across it.
#include "indexed_png.h"

#include <globe/seam.h>

#include <png.h>

#include <csetjmp>

namespace {
// libpng's own messages stay unprinted: a failure is the caller's to report,
// in its own one line.
[[noreturn]] void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quiet_warning(png_structp, png_const_charp) {}
}

bool indexed_png_write(FILE* out, int width, int height, const uint8_t* pixels, const uint8_t* palette,
                       bool vga_pixels)
{
    png_color colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {dac_widen(palette[i * 3] & 0x3F), dac_widen(palette[i * 3 + 1] & 0x3F),
                      dac_widen(palette[i * 3 + 2] & 0x3F)};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, 256);
    if (vga_pixels) png_set_pHYs(png, info, 6, 5, PNG_RESOLUTION_UNKNOWN);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(pixels + size_t(y) * size_t(width)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}
