// SPDX-License-Identifier: MIT
// rawconv_bmp_tga.h - BMP and TGA pictures in their plain forms, read here
// because no decoder made for untrusted files reads them. Only fixed-layout
// forms are taken, so that every length is known from the header and
// checked against the file before a pixel is read:
//   BMP: a 40- to 124-byte info header, 1, 4, 8, 24 or 32 bits a pixel,
//        uncompressed (32-bit also with the usual bit masks);
//   TGA: colour-mapped (8-bit), true-colour (15, 16, 24, 32-bit) or grey
//        (8-bit), uncompressed or run-length encoded.
// Transparent parts are laid on black here already.
//
//   FILE* f = ...;  RgbPicture picture;  std::string error;
//   if (!bmp_tga_read(f, BmpTga::bmp, &picture, &error)) ...
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum class BmpTga { bmp, tga };

// Red, green, blue per pixel, row by row from the top.
struct RgbPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// True when the first bytes look like a TGA header, which has no magic
// number: a known image type with a colour depth that fits it.
bool tga_sniff(const uint8_t* bytes, size_t size);

// Reads the whole picture from the start of `f`, a stream that can seek (a
// file, or memory through fmemopen). A picture of a size that
// picture_size_ok refuses, a form not listed above, or a file shorter
// than its header calls for is refused with a reason in `error` (no "cannot
// read" prefix), before any pixel memory is taken.
bool bmp_tga_read(FILE* f, BmpTga format, RgbPicture* out, std::string* error);
