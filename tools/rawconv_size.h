// rawconv_size.h - the sizes an image can have on the globe: as wide as the
// sphere mapper draws (sphere.h), at least 1 high, and no more texels than
// a .raw image holds (raw.h).
//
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

// 320 wide and the picture's shape, made smaller (shape kept as far as the
// limits allow) when that would pass max_texels.
Size default_size(int picture_width, int picture_height);

// "WxH", both whole numbers within the limits above.
bool parse_size(const std::string& text, Size* out, std::string* error);
