// SPDX-License-Identifier: MIT
// vga.h - display modes, the DAC colour registers and the retrace wait.
//
// Order of use: vga_set_mode13() before drawing into `screen`; load colours
// with vga_set_dac (after vga_wait_retrace to change them between frames);
// vga_set_text_mode() last, before printing to the console.
#pragma once

#include <cstdint>

// The screen frame: 320 x 200 colour indices, pixel (x, y) at 320*y + x.
// Null until vga_set_mode13 (or vga_init_buffer) points it at display memory.
extern uint8_t* screen;

void vga_set_mode13();
void vga_set_text_mode();

// One DAC entry; only the low 6 bits of each intensity reach the DAC.
void vga_set_dac(uint8_t index, uint8_t r, uint8_t g, uint8_t b);
void vga_get_dac(uint8_t index, uint8_t* r, uint8_t* g, uint8_t* b);

// Returns as a vertical retrace begins, never in the middle of one.
void vga_wait_retrace();
