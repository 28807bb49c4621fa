// SPDX-License-Identifier: MIT
// png_read.cpp - see png_read.h.
#include "tests/png_read.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace {
IndexedPng read_from(FILE* f)
{
    IndexedPng result;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return IndexedPng{};
    }
    png_init_io(png, f);
    png_read_info(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8) {
        png_destroy_read_struct(&png, &info, nullptr);
        return result;
    }
    result.width = int(png_get_image_width(png, info));
    result.height = int(png_get_image_height(png, info));
    png_colorp colours;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    for (int i = 0; i < count; ++i) result.palette.insert(result.palette.end(), {colours[i].red, colours[i].green, colours[i].blue});
    png_uint_32 px = 0, py = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &px, &py, &unit)) {
        result.phys_x = px;
        result.phys_y = py;
    }
    result.pixels.resize(size_t(result.width) * size_t(result.height));
    for (int y = 0; y < result.height; ++y) png_read_row(png, result.pixels.data() + size_t(y) * result.width, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    result.ok = true;
    return result;
}
}

IndexedPng read_indexed_png(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return IndexedPng{};
    IndexedPng result = read_from(f);
    std::fclose(f);
    return result;
}

std::vector<uint32_t> widened_colours(const std::vector<uint8_t>& pixels, const std::vector<uint8_t>& dac)
{
    std::vector<uint8_t> widened(dac.size());
    for (size_t i = 0; i < dac.size(); ++i) widened[i] = uint8_t(dac[i] << 2 | dac[i] >> 4);
    return pixel_colours(pixels, widened);
}

std::vector<uint32_t> pixel_colours(const std::vector<uint8_t>& pixels, const std::vector<uint8_t>& palette)
{
    std::vector<uint32_t> out;
    out.reserve(pixels.size());
    for (uint8_t p : pixels) {
        size_t at = size_t(p) * 3;
        out.push_back(at + 3 > palette.size() ? ~0u : uint32_t(palette[at]) << 16 | uint32_t(palette[at + 1]) << 8 | palette[at + 2]);
    }
    return out;
}

RgbPng read_rgb_png(const std::string& path)
{
    RgbPng result;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return result;
    image.format = PNG_FORMAT_RGB;
    result.width = int(image.width);
    result.height = int(image.height);
    result.pixels.resize(PNG_IMAGE_SIZE(image));
    result.ok = png_image_finish_read(&image, nullptr, result.pixels.data(), 0, nullptr) != 0;
    return result;
}
