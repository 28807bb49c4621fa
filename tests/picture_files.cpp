// SPDX-License-Identifier: MIT
// picture_files.cpp - see picture_files.h. The encoders write to memory
// through their callbacks.
#include "tests/picture_files.h"

#include <gif_lib.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <jpeglib.h>
#include <stdexcept>
#include <vector>

// Builds whole picture files as byte strings from a function that gives each pixel's colour. tga
// and bmp pass fixed settings to tga_form and bmp_form, which lay out headers and pixels by hand
// with le16 and le32 and share palette_of for indexed pictures. png and png_of_zeros go through
// png_rows, while jpeg and gif drive their libraries directly. Libpng and giflib append to a
// std::string through a callback; libjpeg fills a buffer that is copied out at the end. No state
// is kept between calls.
std::string le16(uint32_t v) { return {char(v), char(v >> 8)}; }
std::string le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

namespace {
// The picture's colours in the order they first appear, row by row, and
// each pixel's index among them.
std::vector<Colour> palette_of(int w, int h, const ColourAt& at, std::vector<uint8_t>* indices)
{
    std::vector<Colour> colours;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Colour c = at(x, y);
            auto found = std::find(colours.begin(), colours.end(), c);
            // push_back may move the storage, so the iterator is taken afresh from the new end.
            // Colours red, blue, red give the indices 0, 1, 0.
            if (found == colours.end()) colours.push_back(c), found = colours.end() - 1;
            indices->push_back(uint8_t(found - colours.begin()));
        }
    // Indices are stored in one byte, so those past 255 have wrapped by now; throwing keeps them
    // from ever being used.
    if (colours.size() > 256) throw std::runtime_error("more than 256 colours for a palette");
    return colours;
}
}

std::string tga_form(int w, int h, const ColourAt& at, int type, int bits, bool bottom_first, const ClearAt& clear)
{
    std::vector<uint8_t> indices;
    std::vector<Colour> colours;
    // The low three bits are the pixel kind and bit 3 asks for run-length packets: type 10 is kind
    // 2, packed.
    const int kind = type & 7;
    if (kind == 1) colours = palette_of(w, h, at, &indices);
    std::string s{0, char(kind == 1), char(type)};
    // Together with the three bytes above this makes the 18-byte header. In the last byte 0x20
    // marks the top row as first, and the low bits count the alpha bits, 8 only at 32 bits a
    // pixel.
    s += le16(0) + le16(uint32_t(colours.size())) + char(kind == 1 ? 24 : 0) + le16(0) + le16(0) + le16(uint32_t(w)) +
         le16(uint32_t(h)) + char(bits) + char((bottom_first ? 0 : 0x20) | (bits == 32 ? 8 : 0));
    for (const Colour& c : colours) s += {char(c[2]), char(c[1]), char(c[0])};
    // Each pixel's bytes, in the file's order.
    std::vector<std::string> pixels;
    for (int row = 0; row < h; ++row) {
        int y = bottom_first ? h - 1 - row : row;
        for (int x = 0; x < w; ++x) {
            Colour c = at(x, y);
            // An empty std::function throws when called, so it is tested first; without one, no
            // pixel is clear.
            bool gone = clear && clear(x, y);
            // The indices were gathered top row first, so they are looked up by y, the picture's
            // row, and not by the row's place in the file.
            if (kind == 1) pixels.push_back(std::string(1, char(indices[size_t(y * w + x)])));
            else if (kind == 3) pixels.push_back(std::string(1, char(c[0])));
            else if (bits == 16)
                pixels.push_back(le16(uint32_t((c[0] >> 3) << 10 | (c[1] >> 3) << 5 | c[2] >> 3)));
            else if (bits == 24) pixels.push_back({char(c[2]), char(c[1]), char(c[0])});
            else pixels.push_back({char(c[2]), char(c[1]), char(c[0]), char(gone ? 0 : 255)});
        }
    }
    if (!(type & 8)) {
        for (const std::string& p : pixels) s += p;
        return s;
    }
    // Runs of equal pixels as run packets, the rest as raw packets; both
    // may go on from one row to the next.
    for (size_t i = 0; i < pixels.size();) {
        // A packet's head byte holds its length less one in seven bits, hence the limit of 128;
        // the high bit marks a run, so three equal pixels start with 0x82.
        size_t run = 1;
        while (i + run < pixels.size() && run < 128 && pixels[i + run] == pixels[i]) ++run;
        if (run > 1) {
            s += char(0x80 | (run - 1)) + pixels[i];
            i += run;
            continue;
        }
        // The raw packet stops only once a pixel equals the one before it, so it takes the first
        // pixel of a following run. A B C C C becomes a raw packet of A B C, then a run of two C.
        size_t raw = 1;
        while (i + raw < pixels.size() && raw < 128 && pixels[i + raw] != pixels[i + raw - 1]) ++raw;
        s += char(raw - 1);
        for (size_t k = 0; k < raw; ++k) s += pixels[i + k];
        i += raw;
    }
    return s;
}

std::string bmp_form(int w, int h, const ColourAt& at, int bits, bool top_first, const ClearAt& clear)
{
    std::vector<uint8_t> indices;
    std::vector<Colour> colours;
    if (bits <= 8) colours = palette_of(w, h, at, &indices);
    // Rounds the row's bits up to whole 32-bit words: five pixels at 24 bits are 15 bytes, padded
    // to 16.
    const int row_bytes = (w * bits + 31) / 32 * 4;
    // A palette has 1 << bits entries of four bytes, 1024 bytes at 8 bits; the last factor makes
    // it 0 for the deeper forms.
    const uint32_t info = bits == 32 ? 108 : 40, palette = uint32_t(4 << (bits <= 8 ? bits : 0)) * (bits <= 8);
    // The pixels follow the 14-byte file header, the info header and the palette: offset 54 at 24
    // bits, 1078 at 8 bits, 122 at 32 bits.
    const uint32_t start = 14 + info + palette;
    std::string s = "BM" + le32(start + uint32_t(row_bytes * h)) + le32(0) + le32(start);
    // A negative height, written as its two's complement, tells the reader that the top row comes
    // first. Compression 3 announces the colour masks used at 32 bits.
    s += le32(info) + le32(uint32_t(w)) + le32(uint32_t(top_first ? -h : h)) + le16(1) + le16(uint32_t(bits)) +
         le32(bits == 32 ? 3 : 0) + le32(uint32_t(row_bytes * h)) + le32(2835) + le32(2835) +
         le32(bits <= 8 ? 1u << bits : 0) + le32(0);
    // The 40 bytes of fields and four masks make 56; zeros fill the header up to the 108 bytes it
    // declares.
    if (bits == 32) s += le32(0xFF0000) + le32(0xFF00) + le32(0xFF) + le32(0xFF000000) + std::string(info - 56, '\0');
    // The header promises the full palette, so entries beyond the picture's own colours are
    // written as black.
    for (uint32_t i = 0; i < palette / 4; ++i) {
        Colour c = i < colours.size() ? colours[i] : Colour{};
        s += {char(c[2]), char(c[1]), char(c[0]), 0};
    }
    for (int row = 0; row < h; ++row) {
        int y = top_first ? row : h - 1 - row;
        std::string line(size_t(row_bytes), '\0');
        for (int x = 0; x < w; ++x) {
            Colour c = at(x, y);
            if (bits <= 8) {
                int bit = x * bits;
                // Pixels fill each byte from its high bits down. At 4 bits, x = 2 goes to byte 1
                // shifted by 4, and x = 3 to the same byte shifted by 0.
                line[size_t(bit / 8)] = char(line[size_t(bit / 8)] | indices[size_t(y * w + x)] << (8 - bits - bit % 8));
            } else {
                std::string px{char(c[2]), char(c[1]), char(c[0])};
                if (bits == 32) px += char(clear && clear(x, y) ? 0 : 255);
                line.replace(size_t(x * bits / 8), px.size(), px);
            }
        }
        s += line;
    }
    return s;
}

std::string tga(int w, int h, const ColourAt& at) { return tga_form(w, h, at, 2, 24, false); }

std::string bmp(int w, int h, const ColourAt& at) { return bmp_form(w, h, at, 24, false); }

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
    // Libpng reports an error by jumping back here, where both structs are released before the
    // exception leaves.
    if (setjmp(png_jmpbuf(p))) {
        png_destroy_write_struct(&p, &info);
        throw std::runtime_error("the PNG could not be written");
    }
    png_set_write_fn(p, &out, append_to_string, nullptr);
    png_set_IHDR(p, info, png_uint_32(w), png_uint_32(h), depth, type, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(p, info);
    // Adam7 takes seven passes; each is handed full rows, and libpng picks out the pixels that
    // belong to it.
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
    // Rounded up to whole bytes: ten one-bit samples need two. This one buffer serves as every
    // row.
    std::vector<uint8_t> zeros((size_t(w) * channels * bit_depth + 7) / 8, 0);
    return png_rows(w, h, bit_depth, colour_type, interlaced, [&](int) { return zeros.data(); });
}

std::string png_chunk(const std::string& type, const std::string& data)
{
    // The CRC covers the type and the data but not the length, and the length counts the data
    // alone.
    std::string body = type + data;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    return be32(uint32_t(data.size())) + body + be32(uint32_t(crc));
}

namespace {
// The APP1 segment of a camera's EXIF data holding only the orientation: a
// little-endian TIFF header, then one directory of one SHORT entry (tag
// 0x0112), then no next directory.
std::string exif_orientation_segment(int orientation)
{
    auto le = [](uint32_t v, int bytes) {
        std::string s;
        for (int i = 0; i < bytes; ++i) s += char(v >> (8 * i));
        return s;
    };
    // The explicit 6 keeps the two NULs, which would otherwise end the string. The 8 is the
    // directory's offset from "II", just past the TIFF header; the orientation fills two bytes of
    // a four-byte value field, so two zeros follow.
    return std::string("Exif\0\0", 6) + "II" + le(42, 2) + le(8, 4) + le(1, 2) + le(0x0112, 2) + le(3, 2) + le(1, 4) +
           le(uint32_t(orientation), 2) + le(0, 2) + le(0, 4);
}
}

std::string jpeg(int w, int h, const ColourAt& at, bool progressive, int exif_orientation)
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
    // Needs the input colour space set above, and overwrites the sampling factors, so those are
    // changed only afterwards.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    if (progressive || exif_orientation)
        for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&c, TRUE);
    // Libjpeg accepts extra markers only between the start of compression and the first scanline.
    if (exif_orientation) {
        std::string exif = exif_orientation_segment(exif_orientation);
        jpeg_write_marker(&c, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.data()), unsigned(exif.size()));
    }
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
    // jpeg_mem_dest allocated this buffer with malloc and leaves it to the caller, even after the
    // compressor is destroyed.
    std::free(buffer);
    return out;
}

namespace {
int append_gif(GifFileType* g, const GifByteType* data, int n)
{
    static_cast<std::string*>(g->UserData)->append(reinterpret_cast<const char*>(data), size_t(n));
    // Giflib takes a count other than n as a failed write.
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
        // Blocks of 4 x 4 pixels in diagonal bands: (12, 8) gives 3 + 2 = 5, so entry 1.
        for (int x = 0; x < w; ++x) line[size_t(x)] = GifPixelType((x / 4 + y / 4) % 4);
        ok = EGifPutLine(g, line.data(), w) == GIF_OK;
    }
    GifFreeMapObject(map);
    // Closing writes the file's end and frees the encoder, so it is tried before `ok` is looked
    // at, even when an earlier step failed.
    if (!g || EGifCloseFile(g, &error) != GIF_OK || !ok) throw std::runtime_error("the GIF could not be written");
    return out;
}
