// SPDX-License-Identifier: MIT
// hostile_pictures.cpp - see hostile_pictures.h. Headers are written field
// by field, so each case shows the lie it tells.
#include "tests/hostile_pictures.h"

#include <png.h>
#include <zlib.h>

namespace {
std::string be16(uint32_t v) { return {char(v >> 8), char(v)}; }
std::string be32(uint32_t v) { return be16(v >> 16) + be16(v); }

// A BMP file header and 40-byte info header; the pixels are left to follow.
std::string bmp_header(int32_t w, int32_t h, int bits, int compression, uint32_t pixels_at = 54)
{
    return "BM" + le32(0) + le32(0) + le32(pixels_at) + le32(40) + le32(uint32_t(w)) + le32(uint32_t(h)) + le16(1) +
           le16(uint32_t(bits)) + le32(uint32_t(compression)) + le32(0) + le32(2835) + le32(2835) + le32(0) + le32(0);
}

// An 18-byte TGA header of the given image type, top row first.
std::string tga_header(int type, int w, int h, int bits)
{
    return std::string{0, 0, char(type)} + std::string(9, '\0') + le16(uint32_t(w)) + le16(uint32_t(h)) +
           std::string{char(bits), 0x20};
}

// A PNG whose header says what it is told to, with one small IDAT.
std::string png_header(uint32_t w, uint32_t h, int depth, int type)
{
    std::string ihdr = be32(w) + be32(h) + std::string{char(depth), char(type), 0, 0, 0};
    std::string zeros(64, '\0'), packed(128, '\0');
    uLongf size = packed.size();
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(zeros.data()), zeros.size());
    packed.resize(size);
    return "\x89PNG\r\n\x1a\n" + png_chunk("IHDR", ihdr) + png_chunk("IDAT", packed) + png_chunk("IEND", "");
}

// A GIF's screen of w x h in black and white, then `images` images as
// large, each of whose data is `lzw` in one sub-block, then the GIF's end
// or nothing. Each image may ask for the screen to be restored after it,
// which keeps a second copy of the screen in the decoder.
std::string gif_header(int w, int h, const std::string& lzw, bool ends, int images = 1, bool restore = false)
{
    std::string s = "GIF89a" + le16(uint32_t(w)) + le16(uint32_t(h)) + std::string{char(0x80), 0, 0} +
                    std::string{0, 0, 0, char(0xFF), char(0xFF), char(0xFF)};
    for (int i = 0; i < images; ++i) {
        if (restore) s += std::string{'\x21', '\xF9', 4, 3 << 2, 0, 0, 0, 0};
        s += ',';
        s += le16(0) + le16(0) + le16(uint32_t(w)) + le16(uint32_t(h)) + std::string{0, 2, char(lzw.size())} + lzw;
        if (ends || i + 1 < images) s += '\0';
    }
    return s + (ends ? ";" : "");
}

// A valid JPEG whose frame header is made to declare w x h.
std::string jpeg_declaring(int w, int h, bool progressive = false)
{
    std::string f = jpeg(16, 16, [](int x, int y) { return Colour{uint8_t(x * 16), uint8_t(y * 16), 99}; }, progressive);
    size_t sof = f.find(progressive ? "\xFF\xC2" : "\xFF\xC0");
    f.replace(sof + 5, 4, be16(uint32_t(h)) + be16(uint32_t(w)));
    return f;
}

// A 1-bit BMP of w x h (top row first when h < 0), black and white, with
// the first `white` bytes of its pixel data white and the rest black.
std::string two_colour_bmp(int32_t w, int32_t h, size_t data, size_t white)
{
    return bmp_header(w, h, 1, 0, 54 + 8) + le32(0) + le32(0xFFFFFF) + std::string(white, '\xFF') +
           std::string(data - white, '\0');
}

std::string cut(const std::string& whole, double part) { return whole.substr(0, size_t(whole.size() * part)); }

Colour ramp(int x, int y) { return {uint8_t(x * 4), uint8_t(y * 8), 128}; }

// A run-length TGA of w x h in one colour: runs of 128 pixels, the most a
// packet holds.
std::string tga_runs(int w, int h, Colour c)
{
    std::string s = tga_header(10, w, h, 24);
    const std::string packet{char(0xFF), char(c[2]), char(c[1]), char(c[0])};
    long pixels = long(w) * h;
    s.reserve(s.size() + size_t(pixels / 128 + 1) * 4);
    for (; pixels >= 128; pixels -= 128) s += packet;
    if (pixels > 0) s += {char(0x80 | (pixels - 1)), char(c[2]), char(c[1]), char(c[0])};
    return s;
}
}

std::vector<HostilePicture> hostile_pictures()
{
    return {
        {"zero-high.bmp", "a BMP of 97040 x 0 pixels", [] { return bmp_header(97040, 0, 24, 0) + std::string(64, 'x'); },
         "97040 x 0"},
        {"sixteen-bit-tall.png", "a 16-bit PNG declaring 40 x 6710886, 268 million pixels",
         [] { return png_header(40, 6710886, 16, PNG_COLOR_TYPE_RGB); }, "100 million"},
        {"huffman-257.jpg", "a 112-byte JPEG whose Huffman table declares 272 codes, more than 256 fit",
         [] {
             return "\xFF\xD8\xFF\xC4" + be16(108) + std::string(1, '\0') + std::string(16, char(17)) +
                    std::string(89, '\1');
         },
         "huffman-257.jpg"},
        {"header-only.bmp", "a BMP header promising 10000 x 10000 pixels, then 200 bytes",
         [] { return bmp_header(10000, 10000, 24, 0) + std::string(200, '\x55'); }, "cut short"},
        {"header-only.tga", "a TGA header promising 10000 x 10000 pixels, then 200 bytes",
         [] { return tga_header(2, 10000, 10000, 24) + std::string(200, '\x55'); }, "cut short"},
        {"header-only-runs.tga", "a run-length TGA promising 10000 x 10000 pixels in 50 packets",
         [] { return tga_header(10, 10000, 10000, 24) + std::string(200, '\xFF'); }, "cut short"},
        {"header-only.gif", "a GIF promising 10000 x 10000 pixels, then 200 bytes of data and no end",
         [] { return gif_header(10000, 10000, std::string(200, '\0'), false); }, "header-only.gif"},
        {"huge-screen.gif", "a GIF whose screen is 65535 x 65535, 4.3 billion pixels",
         [] { return gif_header(65535, 65535, std::string(16, '\0'), true); }, "million rawconv reads"},
        {"twenty-thousand.png", "a valid 48 KB PNG of 20000 x 20000 pixels, 400 million",
         [] { return png_of_zeros(20000, 20000, 1, PNG_COLOR_TYPE_GRAY); }, "100 million"},
        {"huge-frame.jpg", "a JPEG whose frame declares 65000 x 65000 pixels",
         [] { return jpeg_declaring(65000, 65000); }, "100 million"},
        {"frame-without-data.jpg", "a JPEG declaring 10000 x 10000 pixels with the data of 16 x 16",
         [] { return jpeg_declaring(10000, 10000); }, "frame-without-data.jpg"},
        {"text-past-the-end.png",
         "a 57-byte PNG whose text chunk claims 900 MB, which its decoder would make room for before reading it",
         [] {
             return png_header(16, 8, 8, PNG_COLOR_TYPE_RGB).substr(0, 33) + be32(900'000'000) + "tEXt" +
                    std::string("Comment\0text", 12) + be32(0);
         },
         "cut short", 0, 0, {}, 150},
        // In the image library's words: "width is zero" (libvips 8.14),
        // "invalid image width" (8.16).
        {"zero-wide.png", "a PNG of 0 x 16 pixels", [] { return png_header(0, 16, 8, PNG_COLOR_TYPE_RGB); },
         "width"},
        {"zero-wide.tga", "a TGA of 0 x 16 pixels", [] { return tga_header(2, 0, 16, 24) + std::string(48, '\0'); },
         "0 x 16"},
        {"nineteen-bytes.ppm", "a 19-byte PPM promising 30000 x 30000 pixels: not an advertised format",
         [] { return std::string("P6 30000 30000 255\n"); }, "not a PNG, JPEG, BMP, GIF or TGA"},
        {"radiance.hdr", "a Radiance HDR header: not an advertised format",
         [] { return std::string("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 30000 +X 30000\n") + std::string(64, '\2'); },
         "not a PNG, JPEG, BMP, GIF or TGA"},
        {"wide.bmp", "a whole 1-bit BMP of 100000000 x 1 pixels, its left half white: a side the image library cannot take",
         [] { return two_colour_bmp(100000000, 1, 12500000, 6250000); }, "side longer"},
        {"tall.bmp", "a 1-bit BMP of 1 x -100000000 pixels (top row first), its 400 MB of rows left off: its side is refused first",
         [] { return two_colour_bmp(1, -100000000, 64, 32); }, "side longer"},
        {"run-length.bmp", "a run-length BMP, a form not read",
         [] { return bmp_header(16, 16, 8, 1, 54 + 1024) + std::string(1024 + 64, '\1'); }, "compressed"},
        {"cut-short.png", "a valid 64 x 32 PNG cut at 60 %", [] { return cut(png(64, 32, ramp), 0.6); },
         "cut-short.png"},
        {"cut-short.jpg", "a valid 64 x 32 JPEG cut at 60 %", [] { return cut(jpeg(64, 32, ramp), 0.6); },
         "cut-short.jpg"},
        {"cut-short.gif", "a valid 64 x 32 GIF cut at 60 %",
         [] { return cut(gif(64, 32, {Colour{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}), 0.6); },
         "cut-short.gif"},
        {"progressive-without-data.jpg", "a progressive JPEG declaring 5656 x 5656 pixels with the data of 16 x 16",
         [] { return jpeg_declaring(5656, 5656, true); }, "progressive-without-data.jpg"},
        {"progressive.jpg", "a progressive JPEG declaring 6000 x 6000 pixels, which its decoder holds whole",
         [] { return jpeg_declaring(6000, 6000, true); }, "32 million"},
        {"interlaced.png", "an interlaced PNG of 6000 x 6000 pixels, which its decoder holds whole",
         [] { return png_of_zeros(6000, 6000, 1, PNG_COLOR_TYPE_GRAY, true); }, "32 million"},
        {"restoring.gif", "a GIF of 10000 x 10000 pixels in two images that each restore the screen",
         [] { return gif_header(10000, 10000, std::string(200, '\0'), true, 2, true); }, "32 million"},
        {"at-the-limit.png", "a valid PNG of 10000 x 10000 pixels, all black: at the limit, taken",
         [] { return png_of_zeros(10000, 10000, 1, PNG_COLOR_TYPE_GRAY); }, nullptr, 255, 255, {0, 0, 0}},
        {"at-the-limit-interlaced.png", "a valid interlaced 16-bit RGBA PNG of 5656 x 5656 pixels, all clear: taken",
         [] { return png_of_zeros(5656, 5656, 16, PNG_COLOR_TYPE_RGBA, true); }, nullptr, 255, 255, {0, 0, 0}},
        {"at-the-limit-restoring.gif", "a GIF of 5656 x 5656 pixels in two images that each restore the screen: taken",
         [] { return gif_header(5656, 5656, std::string(200, '\0'), true, 2, true); }, nullptr, 255, 255, {0, 0, 0}},
        {"at-the-limit-runs.tga", "a valid run-length TGA of 10000 x 10000 pixels in one colour: taken",
         [] { return tga_runs(10000, 10000, {255, 85, 0}); }, nullptr, 255, 255, {63, 21, 0}},
    };
}
