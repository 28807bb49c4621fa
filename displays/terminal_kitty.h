// terminal_kitty.h - the picture in kitty's graphics protocol
// (terminal_kitty.cpp): the image of the cells the layout covers, at the
// terminal's own pixels, compressed.
#pragma once

#include "terminal_graphics.h"

#include <cstdint>
#include <string>

// Appends to `out` the image of the layout `at`, to be shown from the
// cursor placed at its top left cell, replacing the one sent before:
// `frame` through `colour` (its 256 colours as RGBA bytes), black outside
// the picture. False when it cannot be compressed.
bool terminal_kitty_image(const GraphicsLayout& at, const uint8_t* frame, const uint32_t* colour, std::string& out);
