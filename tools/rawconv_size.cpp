// SPDX-License-Identifier: MIT
// rawconv_size.cpp - see rawconv_size.h.
#include "tools/rawconv_size.h"

#include <globe/facts.h>

#include <algorithm>
#include <cmath>

std::string millions(long n) { return std::to_string(n / 1'000'000) + " million"; }

bool picture_size_ok(long width, long height, bool held_whole, std::string* error, long cap)
{
    std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width < 1 || height < 1) {
        *error = "it is " + size + " pixels: a picture needs at least one of each";
        return false;
    }
    if (width > max_picture_side || height > max_picture_side) {
        *error = "it is " + size + " pixels, a side longer than the " + millions(max_picture_side) + " rawconv reads";
        return false;
    }
    long limit = std::min(cap, held_whole ? max_held_whole_pixels : max_picture_pixels);
    if (width > limit / height) {
        *error = "it is " + size + " pixels, more than the " +
                 (limit >= 1000000 ? millions(limit) : std::to_string(limit)) +
                 " rawconv reads" +
                 (held_whole && limit < cap ? " of a GIF, a progressive JPEG or an interlaced PNG, which is decoded whole" : "");
        return false;
    }
    return true;
}

Size default_size(int picture_width, int picture_height)
{
    double shape = double(picture_height) / picture_width;
    int w = pc_screen_width;
    if (w * std::max(1.0, std::round(w * shape)) > max_texels)
        w = int(std::floor(std::sqrt(max_texels / shape)));
    w = std::clamp(w, min_width, pc_screen_width);
    long h = std::lround(w * shape);
    h = std::clamp(h, 1L, long(max_texels / w));
    return {w, int(h)};
}

namespace {
// A whole number of 1 to 6 digits, all of `text`.
bool whole(const std::string& text, int* out)
{
    if (text.empty() || text.size() > 6 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    *out = std::stoi(text);
    return true;
}
}

bool parse_size(const std::string& text, Size* out, std::string* error)
{
    size_t x = text.find('x');
    Size s;
    if (x == std::string::npos || !whole(text.substr(0, x), &s.width) || !whole(text.substr(x + 1), &s.height)) {
        *error = "--size " + text + " is not WIDTHxHEIGHT, such as 320x160";
        return false;
    }
    if (!sphere_can_show(s.width, s.height) || s.width < min_width || long(s.width) * s.height > max_texels) {
        *error = "--size " + text + " cannot go on the globe: the width must be " + std::to_string(min_width) + " to " +
                 std::to_string(max_width) + ", the height at least 1, and width x height at most " +
                 std::to_string(max_texels);
        return false;
    }
    *out = s;
    return true;
}
