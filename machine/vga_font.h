// SPDX-License-Identifier: MIT
// vga_font.h - the VGA's 8 x 16 characters, the printable ASCII ones
// (space to tilde): character c is vga_font[c - vga_font_first], its rows
// from the top, the leftmost pixel of a row in its top bit.
#pragma once

#include <cstdint>

constexpr int vga_font_first = 0x20, vga_font_count = 0x7F - 0x20, vga_font_width = 8, vga_font_height = 16;
extern const uint8_t vga_font[vga_font_count][vga_font_height];
