// rawconv_size.h - the sizes an image can have on the globe: 7 to 1143
// texels wide (below 7 the globe has no pixel, above 1143 its radius passes
// what the mapper computes), at least 1 high, at most 65532 texels in all.
//
//   Size s = default_size(picture_w, picture_h);   // 320 wide, same shape
//   if (!parse_size("256x128", &s, &error)) ...    // --size, checked
#pragma once

#include <string>

struct Size {
    int width = 0, height = 0;
};

constexpr int min_width = 7, max_width = 1143, max_texels = 65532;

// 320 wide and the picture's shape, made smaller (shape kept as far as the
// limits allow) when that would pass max_texels.
Size default_size(int picture_width, int picture_height);

// "WxH", both whole numbers within the limits above.
bool parse_size(const std::string& text, Size* out, std::string* error);
