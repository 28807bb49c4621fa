// SPDX-License-Identifier: MIT
// rawconv_size.h - the sizes an image can have on the globe: as wide as the
// sphere mapper draws (sphere.h), at least 1 high, and no more texels than
// a .raw image holds (raw.h); and the sizes of pictures rawconv reads.
//
//   if (!picture_size_ok(w, h, false, &error)) ... // from the header, first
//   Size s = default_size(picture_w, picture_h);   // 320 wide, same shape
//   if (!parse_size("256x128", &s, &error)) ...    // --size, checked
#pragma once

#include <globe/raw.h>
#include <globe/sphere.h>

#include <string>

struct Size {
    int width = 0, height = 0;
};

constexpr int min_width = sphere_min_visible_width, max_width = sphere_max_width, max_texels = int(raw_max_pixels);

// A picture's size is checked as soon as its header is read, before a pixel
// is decoded. Most pictures are decoded a few rows at a time, and this many
// pixels are more than any globe of at most 65532 texels needs. A GIF, a
// progressive JPEG or an interlaced PNG is held whole while it is decoded,
// at up to 8 bytes a pixel, so fewer of them keep that within 256 MB.
constexpr long max_picture_pixels = 100'000'000, max_held_whole_pixels = 32'000'000;
// The image library takes no picture with a longer side than this.
constexpr long max_picture_side = 10'000'000;

// A limit of whole millions in words: "100 million".
std::string millions(long n);

// False, with the reason in `error`, for a picture of no pixels, of more
// than max_picture_pixels (or max_held_whole_pixels, when `held_whole`, or
// `cap` when fewer), or with a side longer than max_picture_side.
bool picture_size_ok(long width, long height, bool held_whole, std::string* error, long cap = max_picture_pixels);

// 320 wide and the picture's shape, made smaller (shape kept as far as the
// limits allow) when that would pass max_texels.
Size default_size(int picture_width, int picture_height);

// "WxH", both whole numbers within the limits above.
bool parse_size(const std::string& text, Size* out, std::string* error);
