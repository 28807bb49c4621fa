// SPDX-License-Identifier: MIT
// rawconv_png.h - an indexed image as an 8-bit palette PNG, each 6-bit
// intensity v widened to 8 bits as (v << 2) | (v >> 4), as a screenshot
// shows it. The file appears whole or not at all.
//
//   if (!write_png("earth.png", image, &error)) ...
#pragma once

#include "tools/rawconv_quantize.h"

#include <string>

bool write_png(const std::string& path, const IndexedImage& image, std::string* error);
