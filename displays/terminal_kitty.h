// SPDX-License-Identifier: MIT
// terminal_kitty.h - the picture in kitty's graphics protocol
// (terminal_kitty.cpp): the 320 x 200 frame itself, compressed, which the
// terminal scales into the cells given.
#pragma once

#include <cstdint>
#include <string>

// Appends to `out` the image of `frame` through `colour` (its 256 colours as
// RGBA bytes), shown in `cols` x `rows` cells from the cursor, replacing
// the one sent before; false when it cannot be compressed.
bool terminal_kitty_image(const uint8_t* frame, const uint32_t* colour, int cols, int rows, std::string& out);
