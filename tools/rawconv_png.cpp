// rawconv_png.cpp - see rawconv_png.h. The encoder reports errors by a long
// jump, so the encoding lives in a function that keeps no state of its own
// across it.
#include "tools/rawconv_png.h"

#include "tools/rawconv_file.h"

#include <png.h>

#include <csetjmp>

namespace {
bool encode(FILE* out, const IndexedImage& image, const png_color* colours)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, image.pixels.data() + size_t(y) * size_t(image.width));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}
}

bool write_png(const std::string& path, const IndexedImage& image, std::string* error)
{
    png_color colours[256];
    for (int i = 0; i < 256; ++i) {
        auto widen = [&](int c) { int v = image.palette[i * 3 + c] & 0x3F; return png_byte(v << 2 | v >> 4); };
        colours[i] = {widen(0), widen(1), widen(2)};
    }
    TempFile temp;
    if (!temp_create(path, &temp, error)) return false;
    if (!encode(temp.stream, image, colours)) {
        *error = "cannot write " + path;
        temp_discard(&temp);
        return false;
    }
    if (!temp_finish(&temp, error) || !temp_commit(&temp, path, error)) {
        temp_discard(&temp);
        return false;
    }
    return true;
}
