// SPDX-License-Identifier: MIT
// picture_files.h - small picture files written for the tests, in memory:
// TGA and BMP by hand, PNG, JPEG and GIF through their reference encoders,
// so that what rawconv reads was not made by the code it uses to read it.
//
//   std::string f = png(64, 32, [](int x, int y) { return Colour{...}; });
//   write_file(dir + "/pic.png", f);
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

using Colour = std::array<uint8_t, 3>;
using ColourAt = std::function<Colour(int x, int y)>;
// Where a picture is fully transparent; null: nowhere.
using ClearAt = std::function<bool(int x, int y)>;

std::string le16(uint32_t v);
std::string le32(uint32_t v);

// An uncompressed 24-bit TGA, top row first.
std::string tga(int w, int h, const ColourAt& at);
// A 24-bit BMP, bottom row first, rows padded to 4 bytes.
std::string bmp(int w, int h, const ColourAt& at);
// A TGA of image type 1 (8-bit indices into a 24-bit colour map), 2 (16,
// 24 or 32 bits a pixel, 32 with alpha), 3 (8-bit grey, of the red channel)
// or one of those plus 8, run-length encoded; top row first unless
// `bottom_first`.
std::string tga_form(int w, int h, const ColourAt& at, int type, int bits, bool bottom_first, const ClearAt& clear = {});
// A BMP of 1, 4 or 8 bits a pixel through a palette of the picture's
// colours, 24, or 32 with bit masks and alpha (a 108-byte info header);
// bottom row first unless `top_first`. Rows are padded to 4 bytes.
std::string bmp_form(int w, int h, const ColourAt& at, int bits, bool top_first, const ClearAt& clear = {});
// An 8-bit RGB PNG.
std::string png(int w, int h, const ColourAt& at);
// A PNG of the given depth and colour type whose every sample is 0, written
// a row at a time, so that a huge one costs no memory to make.
std::string png_of_zeros(int w, int h, int bit_depth, int colour_type, bool interlaced = false);
// A PNG chunk: its length, type, data and CRC.
std::string png_chunk(const std::string& type, const std::string& data);
// A JPEG at quality 95, baseline or progressive; progressive ones keep
// full colour resolution (4:4:4), the most their decoder holds. With an EXIF
// orientation (1 to 8, as a camera writes it; 0 for none) the picture keeps
// full colour resolution too, so that its flat 8 x 8 blocks decode alike
// however they lie.
std::string jpeg(int w, int h, const ColourAt& at, bool progressive = false, int exif_orientation = 0);
// A GIF of one image whose pixel (x, y) takes entry (x / 4 + y / 4) % 4 of
// the given four colours.
std::string gif(int w, int h, const std::array<Colour, 4>& colours);
