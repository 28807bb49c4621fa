// SPDX-License-Identifier: MIT
// buffer.cpp - the off-screen buffer, its row table and the drawing
// primitives, and the unchained set-up through the sequencer and the CRT
// controller. Every offset is a uint16_t into a 64 KiB block, which is what
// keeps out-of-frame coordinates inside the buffers without any check.
#include <globe/buffer.h>

#include <globe/pc.h>
#include <globe/vga.h>
#include <globe/facts.h>

#include <cstdlib>
#include <cstring>

uint8_t* back = nullptr;
uint16_t row_offset[256];

namespace {
constexpr size_t block_bytes = 65536;

// The offset of (x, y) in a block, through the table.
uint16_t table_offset(int16_t x, int16_t y)
{
    return static_cast<uint16_t>(x + row_offset[static_cast<uint8_t>(y)]);
}

// The offset of (x, y) in a block, 320 * y formed by two shifts.
uint16_t shifted_offset(int16_t x, int16_t y)
{
    return static_cast<uint16_t>(x + (y << 8) + (y << 6));
}

int sign(int v) { return (v > 0) - (v < 0); }
}

int vga_init_buffer()
{
    uint8_t* block = pc_segment_alloc();
    if (!block) return 0;
    if (back) pc_segment_free(back);
    back = block;
    for (uint16_t y = 0; y < pc_screen_height; ++y) row_offset[y] = static_cast<uint16_t>(pc_screen_width * y);
    screen = pc_vram();
    vga_set_mode13();
    vga_clear_buffer(0);
    return 1;
}

void vga_free_buffer()
{
    pc_segment_free(back);
    back = nullptr;
    vga_set_text_mode();
}

void vga_put_screen_pixel(int16_t x, int16_t y, uint8_t c) { screen[table_offset(x, y)] = c; }

void vga_put_buffer_pixel(int16_t x, int16_t y, uint8_t c) { back[table_offset(x, y)] = c; }

void vga_put_vram_pixel(int16_t x, int16_t y, uint8_t c) { pc_vram()[shifted_offset(x, y)] = c; }

void vga_put_buffer_pixel_direct(int16_t x, int16_t y, uint8_t c) { back[shifted_offset(x, y)] = c; }

uint8_t vga_get_pixel(int16_t x, int16_t y) { return back[static_cast<uint16_t>(x + pc_screen_width * y)]; }

void vga_clear_screen(uint8_t c) { std::memset(screen, c, pc_frame_bytes); }

void vga_clear_buffer(uint8_t c) { std::memset(back, c, pc_frame_bytes); }

void vga_show_buffer() { std::memcpy(screen, back, pc_frame_bytes); }

// Error-accumulating scan along the major axis. The arithmetic is done in
// int, so end points far apart cannot overflow it; every pixel still goes
// through the 16-bit offset of vga_put_buffer_pixel.
void vga_line(int16_t x1, int16_t x2, int16_t y1, int16_t y2, uint8_t c)
{
    int dx = x2 - x1, dy = y2 - y1;
    int sx = sign(dx), sy = sign(dy);
    int adx = std::abs(dx), ady = std::abs(dy);
    int x = x1, y = y1;
    if (adx >= ady) {
        int error = 0;
        for (int i = 0; i < adx; ++i) {
            error += ady;
            if (error >= adx) {
                error -= adx;
                y += sy;
            }
            vga_put_buffer_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y), c);
            x += sx;
        }
    } else {
        int error = 0;
        for (int i = 0; i <= ady; ++i) {
            error += adx;
            if (error >= ady) {
                error -= ady;
                x += sx;
            }
            vga_put_buffer_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y), c);
            y += sy;
        }
    }
}

// One fill, or two when the run crosses the end of the block: the part past
// it goes to the block's start, where a 16-bit offset would take it.
void vga_hline(int16_t x, int16_t y, int16_t length, uint8_t c)
{
    if (length <= 0) return;
    size_t start = table_offset(x, y);
    size_t n = static_cast<size_t>(length);
    size_t before_end = block_bytes - start;
    if (n <= before_end) {
        std::memset(back + start, c, n);
    } else {
        std::memset(back + start, c, before_end);
        std::memset(back, c, n - before_end);
    }
}

void vga_vline(int16_t x, int16_t y, uint16_t length, uint8_t c)
{
    uint16_t offset = table_offset(x, y);
    for (uint16_t i = 0; i < length; ++i) {
        back[offset] = c;
        offset = static_cast<uint16_t>(offset + pc_screen_width);
    }
}

void vga_set_unchained()
{
    pc_bios_set_mode(0x13);
    pc_disable();
    pc_outw(0x3C4, 0x0604);   // memory mode: chain-4 off
    pc_outw(0x3C4, 0x0F02);   // map mask: all four planes
    pc_outw(0x3D4, 0x0014);   // underline location: byte addressing
    pc_outw(0x3D4, 0xE317);   // mode control: byte mode
    pc_outb(0x3D4, 0x09);     // maximum scan line: 8 lines, bits 7-5 kept
    uint8_t max_scan = pc_inb(0x3D5);
    pc_outb(0x3D5, static_cast<uint8_t>((max_scan & 0xE0) | 0x07));
    pc_enable();
}
