// picture_files.cpp - see picture_files.h. The encoders write to memory
// through their callbacks.
#include "tests/picture_files.h"

#include <gif_lib.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <jpeglib.h>
#include <stdexcept>
#include <vector>

std::string le16(uint32_t v) { return {char(v), char(v >> 8)}; }
std::string le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

std::string tga(int w, int h, const ColourAt& at)
{
    std::string s(18, '\0');
    s[2] = 2;
    s[12] = char(w & 0xFF), s[13] = char(w >> 8), s[14] = char(h & 0xFF), s[15] = char(h >> 8);
    s[16] = 24, s[17] = 0x20;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Colour c = at(x, y);
            s += {char(c[2]), char(c[1]), char(c[0])};
        }
    return s;
}

std::string bmp(int w, int h, const ColourAt& at)
{
    int row = (w * 3 + 3) / 4 * 4;
    std::string s = "BM" + le32(54 + row * h) + le32(0) + le32(54) + le32(40) + le32(w) + le32(h) +
                    std::string{1, 0, 24, 0} + le32(0) + le32(row * h) + le32(2835) + le32(2835) + le32(0) + le32(0);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            Colour c = at(x, y);
            s += {char(c[2]), char(c[1]), char(c[0])};
        }
        s.append(row - w * 3, '\0');
    }
    return s;
}

namespace {
void append_to_string(png_structp p, png_bytep data, png_size_t n)
{
    static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
}

// Writes a PNG whose rows `row(y)` gives.
std::string png_rows(int w, int h, int depth, int type, bool interlaced, const std::function<const uint8_t*(int y)>& row)
{
    std::string out;
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    if (setjmp(png_jmpbuf(p))) {
        png_destroy_write_struct(&p, &info);
        throw std::runtime_error("the PNG could not be written");
    }
    png_set_write_fn(p, &out, append_to_string, nullptr);
    png_set_IHDR(p, info, png_uint_32(w), png_uint_32(h), depth, type, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(p, info);
    int passes = interlaced ? png_set_interlace_handling(p) : 1;
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < h; ++y) png_write_row(p, const_cast<png_bytep>(row(y)));
    png_write_end(p, info);
    png_destroy_write_struct(&p, &info);
    return out;
}
}

std::string png(int w, int h, const ColourAt& at)
{
    std::vector<uint8_t> line(size_t(w) * 3);
    return png_rows(w, h, 8, PNG_COLOR_TYPE_RGB, false, [&](int y) {
        for (int x = 0; x < w; ++x) {
            Colour c = at(x, y);
            std::copy(c.begin(), c.end(), line.begin() + x * 3);
        }
        return line.data();
    });
}

std::string png_of_zeros(int w, int h, int bit_depth, int colour_type, bool interlaced)
{
    int channels = colour_type == PNG_COLOR_TYPE_RGB ? 3 : colour_type == PNG_COLOR_TYPE_RGBA ? 4 : 1;
    std::vector<uint8_t> zeros((size_t(w) * channels * bit_depth + 7) / 8, 0);
    return png_rows(w, h, bit_depth, colour_type, interlaced, [&](int) { return zeros.data(); });
}

std::string png_chunk(const std::string& type, const std::string& data)
{
    std::string body = type + data;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    return be32(uint32_t(data.size())) + body + be32(uint32_t(crc));
}

std::string jpeg(int w, int h, const ColourAt& at, bool progressive)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    if (progressive) {
        jpeg_simple_progression(&c);
        for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    }
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> line(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Colour col = at(x, y);
            std::copy(col.begin(), col.end(), line.begin() + x * 3);
        }
        JSAMPROW row = line.data();
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

namespace {
int append_gif(GifFileType* g, const GifByteType* data, int n)
{
    static_cast<std::string*>(g->UserData)->append(reinterpret_cast<const char*>(data), size_t(n));
    return n;
}
}

std::string gif(int w, int h, const std::array<Colour, 4>& colours)
{
    std::string out;
    int error = 0;
    GifFileType* g = EGifOpen(&out, append_gif, &error);
    GifColorType entries[4];
    for (int i = 0; i < 4; ++i) entries[i] = {colours[i][0], colours[i][1], colours[i][2]};
    ColorMapObject* map = GifMakeMapObject(4, entries);
    std::vector<GifPixelType> line(static_cast<size_t>(w));
    bool ok = g && map && EGifPutScreenDesc(g, w, h, 2, 0, map) == GIF_OK &&
              EGifPutImageDesc(g, 0, 0, w, h, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < h; ++y) {
        for (int x = 0; x < w; ++x) line[size_t(x)] = GifPixelType((x / 4 + y / 4) % 4);
        ok = EGifPutLine(g, line.data(), w) == GIF_OK;
    }
    GifFreeMapObject(map);
    if (!g || EGifCloseFile(g, &error) != GIF_OK || !ok) throw std::runtime_error("the GIF could not be written");
    return out;
}
