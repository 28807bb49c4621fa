// SPDX-License-Identifier: MIT
// rawconv_picture.h - a picture file read and brought to the size it will
// have on the globe, in one pass whose memory stays bounded: PNG, JPEG and
// GIF through the image-processing library's own loaders (every other
// loader it has is blocked), BMP and TGA through rawconv_bmp_tga.h.
// Transparent parts are laid on black, as the globe's background is.
//
//   Picture p;  std::string error;
//   if (!load_picture("photo.jpg", nullptr, false, &p, &error)) ...  // why
//   load_picture_data(bytes, count, nullptr, false, max_picture_pixels, &p, &error);
//   // p is 320 wide in the photo's shape (default_size), or the size given
#pragma once

#include "tools/rawconv_size.h"

#include <cstdint>
#include <string>
#include <vector>

// Red, green, blue, alpha per pixel, row by row; alpha is always 255.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// Reads only regular files. `size` null means default_size of the
// picture's own; `nearest` gives each texel the colour of the nearest
// pixel, keeping hard edges, where the default resamples smoothly. Every
// refusal (of the file, its format, its size from the header, damaged or
// cut-short data) is one line in `error`, naming the file.
bool load_picture(const std::string& path, const Size* size, bool nearest, Picture* out, std::string* error);

// The same for a picture of `bytes` bytes at `data`, which stays unchanged
// and must outlive the call; `error` names no file. One of more than
// `max_pixels` is refused too, before it is decoded.
bool load_picture_data(const uint8_t* data, size_t bytes, const Size* size, bool nearest, long max_pixels,
                       Picture* out, std::string* error);

// The decoders' library and its version, such as "libvips 8.14.1", and
// "without its vector code" after it where that is off.
std::string picture_library_version();
