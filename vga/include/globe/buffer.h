// SPDX-License-Identifier: MIT
// buffer.h - the off-screen 320 x 200 buffer and the drawing primitives:
// pixel writes and reads, fills, the copy to the screen, lines and runs, and
// the unchained (planar) set-up of mode 13h.
//
// Order of use: vga_init_buffer() once (it enters mode 13h); draw into the
// buffer; vga_show_buffer() to put the frame on the screen; vga_free_buffer()
// last (it returns to text mode). The library owns `back` and `row_offset`.
//
// Nothing is clipped: keep 0 <= x < 320, 0 <= y < 200 and runs inside the
// frame. Coordinates outside it are safe all the same, at no cost: `back` and
// display memory are 64 KiB blocks and every offset is formed as a 16-bit
// number, so a write wraps inside its block; row_offset is looked up by the
// low byte of y, and its rows 200 ... 255 are 0.
#pragma once

#include <cstdint>

// The off-screen buffer, one 64 KiB block whose first 64 000 bytes have the
// screen frame's layout. Null until vga_init_buffer succeeds and again after
// vga_free_buffer.
extern uint8_t* back;

// row_offset[y] = 320 * y for y = 0 ... 199, filled by vga_init_buffer and
// kept after vga_free_buffer; entries 200 ... 255 stay 0.
extern uint16_t row_offset[256];

// 1 with a cleared buffer, the row table filled and mode 13h entered; 0 with
// nothing changed when no memory is left. Called again while a buffer is
// present, it releases the old one once the new one is allocated.
int vga_init_buffer();
// Releases the buffer and returns to text mode.
void vga_free_buffer();

// Through row_offset.
void vga_put_screen_pixel(int16_t x, int16_t y, uint8_t c);
void vga_put_buffer_pixel(int16_t x, int16_t y, uint8_t c);
// Offset by shifts (256*y + 64*y), without the table; the first writes
// display memory itself, whatever `screen` holds.
void vga_put_vram_pixel(int16_t x, int16_t y, uint8_t c);
void vga_put_buffer_pixel_direct(int16_t x, int16_t y, uint8_t c);
// The buffer's pixel, offset by multiplication.
uint8_t vga_get_pixel(int16_t x, int16_t y);

// Each moves the whole 64 000 bytes of the frame in one block operation.
void vga_clear_screen(uint8_t c);
void vga_clear_buffer(uint8_t c);
void vga_show_buffer();

// A line into the buffer; note the order, both x first. The minor axis steps
// before each pixel, so a 45-degree line starts one row off (x1, y1); an
// x-major line stops one short of x2, a y-major line ends on y2, and a line
// whose end points coincide draws nothing.
void vga_line(int16_t x1, int16_t x2, int16_t y1, int16_t y2, uint8_t c);
// Runs in the buffer from (x, y): rightwards, and downwards one row apart.
// A length of 0 or less writes nothing.
void vga_hline(int16_t x, int16_t y, int16_t length, uint8_t c);
void vga_vline(int16_t x, int16_t y, uint16_t length, uint8_t c);

// Mode 13h with chain-4 off, all four planes writable, byte addressing and
// eight scan lines per pixel row, set through the sequencer and the CRT
// controller with interrupts disabled.
void vga_set_unchained();
