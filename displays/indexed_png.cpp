// SPDX-License-Identifier: MIT
// indexed_png.cpp - see indexed_png.h. The picture is coded in memory with
// no row filter, with the left or the upper neighbour's filter for every
// row, and with libpng's own choice row by row, at zlib's best compression;
// the smallest is written. On 64 000 pixels that takes about 10 ms. libpng reports errors by a
// long jump, so the encoding function keeps no state of its own across it.
#include "indexed_png.h"

#include <globe/seam.h>

#include <png.h>

#include <csetjmp>
#include <vector>

namespace {
using Bytes = std::vector<uint8_t>;

// libpng's own messages stay unprinted: a failure is the caller's to report,
// in its own one line.
[[noreturn]] void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quiet_warning(png_structp, png_const_charp) {}

void to_memory(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    try {
        out->insert(out->end(), data, data + length);
    } catch (...) {
        png_error(png, "out of memory");
    }
}
void no_flush(png_structp) {}

// The whole PNG into `out`, every row filtered by `filters` (one filter, or
// several for libpng to choose among row by row); false if libpng failed.
bool encode(Bytes* out, int filters, int width, int height, const uint8_t* pixels, const png_color* colours,
            bool vga_pixels)
{
    out->clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, to_memory, no_flush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, 256);
    // Pixels per unit across and down: the fewer, the wider each pixel.
    if (vga_pixels) png_set_pHYs(png, info, vga_pixel_height, vga_pixel_width, PNG_RESOLUTION_UNKNOWN);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_set_compression_level(png, 9);
    png_set_compression_mem_level(png, 9);
    // libpng's usual strategy for filtered rows (zlib's "filtered") codes
    // these pictures larger than the one it keeps for unfiltered ones.
    png_set_compression_strategy(png, PNG_Z_DEFAULT_NOFILTER_STRATEGY);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(pixels + size_t(y) * size_t(width)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}
}

bool indexed_png_write(FILE* out, int width, int height, const uint8_t* pixels, const uint8_t* palette,
                       bool vga_pixels)
{
    png_color colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {dac_widen(palette[i * 3] & 0x3F), dac_widen(palette[i * 3 + 1] & 0x3F),
                      dac_widen(palette[i * 3 + 2] & 0x3F)};
    // Average and Paeth, which predict from several neighbours, suit
    // photographs; for colour indices they are never the smallest alone.
    static const int choices[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_ALL_FILTERS};
    Bytes smallest, coded;
    for (int filters : choices) {
        if (!encode(&coded, filters, width, height, pixels, colours, vga_pixels)) return false;
        if (smallest.empty() || coded.size() < smallest.size()) std::swap(smallest, coded);
    }
    return std::fwrite(smallest.data(), 1, smallest.size(), out) == smallest.size();
}
