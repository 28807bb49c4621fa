// rawconv_picture.h - a picture in memory: read from a PNG, JPEG, BMP, GIF
// or TGA file, flattened onto black, and resized.
//
//   Picture p;  std::string error;
//   if (!load_picture("photo.jpg", &p, &error)) ...   // error says why
//   Picture small = resize_picture(p, 320, 160);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Red, green, blue, alpha per pixel, row by row; alpha is always 255.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

bool load_picture(const std::string& path, Picture* out, std::string* error);
Picture resize_picture(const Picture& picture, int width, int height);
