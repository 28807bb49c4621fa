// SPDX-License-Identifier: MIT
// vga.cpp - display modes through the BIOS, the DAC through its ports, and
// the retrace wait on input status register 1.
#include <globe/vga.h>

#include <globe/pc.h>

uint8_t* screen = nullptr;

void vga_set_mode13()
{
    screen = pc_vram();
    pc_bios_set_mode(0x13);
}

void vga_set_text_mode() { pc_bios_set_mode(0x03); }

void vga_set_dac(uint8_t index, uint8_t r, uint8_t g, uint8_t b)
{
    pc_disable();
    pc_outb(0x3C8, index);
    pc_outb(0x3C9, r);
    pc_outb(0x3C9, g);
    pc_outb(0x3C9, b);
    pc_enable();
}

void vga_get_dac(uint8_t index, uint8_t* r, uint8_t* g, uint8_t* b)
{
    pc_disable();
    pc_outb(0x3C7, index);
    *r = pc_inb(0x3C9);
    *g = pc_inb(0x3C9);
    *b = pc_inb(0x3C9);
    pc_enable();
}

void vga_wait_retrace()
{
    while (pc_inb(0x3DA) & 0x08) {
    }
    while (!(pc_inb(0x3DA) & 0x08)) {
    }
}
