// SPDX-License-Identifier: MIT
// terminal_sixel.h - the picture as a sixel image (terminal_sixel.cpp), of
// any rectangle of the cells it covers, so that only the cells over what
// changed need sending. Its colours are the DAC's own, as colour registers.
#pragma once

#include "terminal_graphics.h"

#include <cstdint>
#include <string>

// Appends to `out` the sixel image of the cells `cells` of the layout `at`
// (relative to its top left cell), to be drawn from the cursor placed at
// that rectangle's top left cell: `frame` shown through `dac` (256 red,
// green, blue triples of 6-bit intensities), black around the picture.
void terminal_sixel_image(const GraphicsLayout& at, ScaleRect cells, const uint8_t* frame, const uint8_t* dac,
                          std::string& out);

