// SPDX-License-Identifier: MIT
// screenshot.h - the screen as an indexed-colour 320 x 200 PNG (see
// screenshot.cpp).
#pragma once

#include <cstdint>
#include <string>

// Writes `pixels` through the DAC palette `dac` to `path`, whole or not at
// all; prints its own message and returns false when it cannot.
bool screenshot_write(const std::string& path, const uint8_t* pixels, const uint8_t* dac);
